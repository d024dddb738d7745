/*
 * Builds a rectangle with TIVMakeRect, then sets its merge type.
 */
#include "RectFixtures.h"

TIVImgWindowDimension Rect(int x, int y, int width, int height, int mergedType) {
    TIVImgWindowDimension rect = TIVMakeRect(x, y, width, height);
    rect.mergedType = mergedType;
    return rect;
}

#include "RectFixtures.h"

TIVImgWindowDimension Rect(int x, int y, int width, int height, int mergedType) {
    TIVImgWindowDimension rect;
    rect.x_pos = x;
    rect.y_pos = y;
    rect.width = width;
    rect.height = height;
    rect.mergedType = mergedType;
    return rect;
}

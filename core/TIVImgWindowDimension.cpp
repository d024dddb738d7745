/*
 * Orders rectangles for list sorting, by shape or by place on the canvas, and builds them from
 * position and size.
 */
#include "core/TIVImgWindowDimension.h"

namespace {

const TIVImgWindowDimension* AsRect(Obj* o) { return static_cast<const TIVImgWindowDimension*>(o); }

}  // namespace

bool TIVImgWindowDimension::MergedRectComparator(Obj* a, Obj* b) {
    if (!a || !b) return false;
    // Divides as floats: 3x4 gives 0.75 and precedes 4x3 at 1.33, where integer division would
    // lose the fractions.
    const float ka = static_cast<float>(AsRect(a)->width) / static_cast<float>(AsRect(a)->height);
    const float kb = static_cast<float>(AsRect(b)->width) / static_cast<float>(AsRect(b)->height);
    return ka < kb;
}

bool TIVImgWindowDimension::TIVCellCoordinateComparator(Obj* a, Obj* b) {
    // Neither item may be null here. On a canvas 100 wide, x 5 and y 2 give key 205.
    const long long canvasWidth = AsRect(a)->canvas_width;
    const long long ka = AsRect(a)->y_pos * canvasWidth + AsRect(a)->x_pos;
    const long long kb = AsRect(b)->y_pos * canvasWidth + AsRect(b)->x_pos;
    return ka <= kb;
}

TIVImgWindowDimension TIVMakeRect(int x, int y, int width, int height) {
    TIVImgWindowDimension rect;
    rect.x_pos = x;
    rect.y_pos = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

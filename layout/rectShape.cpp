/*
 * Keeps a rectangle's position, size and flags in plain fields; area and perimeter are computed
 * once at construction, so later writes to width or height do not update them.
 */
#include "layout/rectShape.h"

#include "core/TIVLoggerUtility.h"

rectShape::rectShape()
    : x_pos(0), y_pos(0), width(0), height(0), area(0), perimeter(0), cellIndex(0),
      bIsPasted(false), id(-1), bIsAbsorbed(false), mergedType(TIV_CELL_SINGLE) {}

rectShape::rectShape(int width, int height, int id) : rectShape() {
    this->width = width;
    this->height = height;
    this->id = id;
    area = width * height;
    perimeter = 2 * (width + height);
}

void rectShape::setX(int x) { x_pos = x > 0 ? x : 0; }

void rectShape::setY(int y) { y_pos = y > 0 ? y : 0; }

// Stores both values as given, so unlike with setX and setY a negative coordinate stays negative.
void rectShape::setXY(int x, int y) {
    x_pos = x;
    y_pos = y;
}

void rectShape::setPasted() { bIsPasted = true; }

bool rectShape::IsPasted() const { return bIsPasted; }

void rectShape::display() const {
    TIVDebugMsgFlow("rectShape left = %d top = %d right = %d bottom = %d", x_pos, y_pos,
                    x_pos + width, y_pos + height);
}

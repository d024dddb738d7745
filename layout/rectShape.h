// One cell of the layout grid, and also the placement rect a cell is bound to.
// Plain public fields, owned by the grid (cells) or by the grid's rect list
// (rects). Worker thread only.
#pragma once

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"   // the merge types of mergedType

class rectShape : public Obj {
public:
    rectShape();
    rectShape(int width, int height, int id);

    void setX(int x);   // negative values become 0
    void setY(int y);   // negative values become 0
    void setXY(int x, int y);
    void setPasted();
    bool IsPasted() const;
    void display() const;   // the four edges, to the flow log

    int x_pos;
    int y_pos;
    int width;
    int height;
    int area;
    int perimeter;    // set only by the (width, height, id) constructor
    int cellIndex;    // grid cell this rect was bound to
    bool bIsPasted;
    int id;
    bool bIsAbsorbed;   // swallowed by a merge: yields no output cell
    int mergedType;
};

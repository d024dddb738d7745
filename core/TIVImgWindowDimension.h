// A rectangle in pixels, plus the canvas it lies on and its merge type when it
// describes a layout cell. Plain public fields set directly by their creators;
// used for faces, regions of interest and cells alike. Not locked.
#pragma once

#include "core/Obj.h"

// Merge types of a cell, kept in the mergedType of its records.
enum { TIV_CELL_MERGED_VERTICALLY = 0, TIV_CELL_MERGED_HORIZONTALLY = 1, TIV_CELL_SINGLE = 2 };

class TIVImgWindowDimension : public Obj {
public:
    // List orders (see TIVCollectionUtility::TIVSortList). By aspect ratio,
    // narrowest first; null items stay where they are.
    static bool MergedRectComparator(Obj* a, Obj* b);
    // Raster order of cells; both keys use the canvas width of the item being
    // placed, and equal keys place the later item first (<=).
    static bool TIVCellCoordinateComparator(Obj* a, Obj* b);

    int width = 0;
    int height = 0;
    int x_pos = 0;
    int y_pos = 0;
    int canvas_width = 0;    // cell records only
    int canvas_height = 0;   // cell records only
    int mergedType = 0;      // cell records: 0 tall, 1 wide, 2 single
};

// A rectangle from its position and size (the fields run in another order).
TIVImgWindowDimension TIVMakeRect(int x, int y, int width, int height);

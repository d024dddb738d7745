// One overlap between two cells of the collage, as the neighbourhood table
// records it: both cells, the overlap's corner relative to each cell and on the
// canvas, its size and direction. Plain record; one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVRoiNeighbourInfoNode : public Obj {
public:
    // List order: height-wise overlaps (dir 2) ahead of width-wise ones.
    static bool neightbourDirectionComparer(Obj* a, Obj* b);

    int nFirstImage = 0;   // always the smaller index
    int x1 = 0, y1 = 0, h1 = 0, w1 = 0;
    int nSecondImage = 0;
    int x2 = 0, y2 = 0, h2 = 0, w2 = 0;
    int ovX1 = 0, ovY1 = 0;   // overlap corner relative to the first cell
    int ovX2 = 0, ovY2 = 0;   // overlap corner relative to the second cell
    int ovX = 0, ovY = 0;     // overlap corner on the canvas
    int overlapW = 0, overlapH = 0;
    int dir = 0;              // 1 width-wise (cells one above the other), 2 height-wise (side by side)
    bool bDiagonal = false;   // at most half of each cell in both dimensions
};

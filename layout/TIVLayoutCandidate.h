// One candidate layout of the face-aware mode: cells that tile the canvas, and
// for the candidates taken from the grid the numbers of wide and tall cells the
// grid's own assignment fills first. Plain value; any thread.
#pragma once

#include <vector>

#include "core/TIVImgWindowDimension.h"

struct TIVLayoutCandidate {
    std::vector<TIVImgWindowDimension> cells;   // canvas fields and merge type set
    bool fromGrid = false;
    int wideCells = 0;   // cells merged horizontally
    int tallCells = 0;   // cells merged vertically
};

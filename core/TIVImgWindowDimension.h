// A rectangle in pixels, plus the canvas it lies on and its merge type when it
// describes a layout cell. Plain public fields set directly by their creators;
// used for faces, regions of interest and cells alike. Not locked.
#pragma once

#include "core/Obj.h"

class TIVImgWindowDimension : public Obj {
public:
    int width = 0;
    int height = 0;
    int x_pos = 0;
    int y_pos = 0;
    int canvas_width = 0;    // cell records only
    int canvas_height = 0;   // cell records only
    int mergedType = 0;      // cell records: 0 tall, 1 wide, 2 single
};

// A colour handed to the shape generators of the stitcher: one byte per
// channel. Plain record; one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVColor : public Obj {
public:
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
};

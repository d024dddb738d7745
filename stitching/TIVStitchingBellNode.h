// One face's bell for the blend strip being masked: how far the face pushes the
// ramp back from the seam, where its centre lies along the seam and how wide
// the bell spreads, all in strip pixels. Plain record; one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVStitchingBellNode : public Obj {
public:
    float amplitude = 0.0f;
    float centre = 0.0f;
    float sigma = 0.0f;
};

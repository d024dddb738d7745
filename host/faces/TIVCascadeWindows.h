// Eight neighbouring windows of one row of a cascade scale (TIVCascadeScale)
// evaluated at once with AVX2, in exactly the arithmetic of the scale's
// one-at-a-time evaluation: same operations in the same order, no fused
// multiply-adds. Reads only what it is given; any thread.
#pragma once

#include <vector>

#include "host/faces/TIVCascadeScale.h"
#include "host/faces/TIVFaceCascade.h"

class TIVCascadeWindows {
public:
    // Whether this processor runs AVX2.
    static bool Available();

    // A window is flat, and refused before the first stage, unless its grey
    // levels spread by more than 10 (standard deviation): the normalising
    // rectangle's area times the window's norm stays under 1 / 10.
    static constexpr double kFlatLimit = 0.1;
    static bool Varied(double areaTimesNorm) { return areaTimesNorm < kFlatLimit; }

    // `norm`: corners of the normalising rectangle, `normArea` its area; `step`
    // (1 or 2) between the windows of a row; `whole`: every probe has its
    // whole-number form (TIVCascadeScale::Whole), which is then used.
    TIVCascadeWindows(const std::vector<TIVFaceCascade::Stage>& stages,
                      const std::vector<TIVCascadeScale::Probe>& probes, const int norm[4], double normArea,
                      int step, bool whole);

    // Appends to `passed` the x of every window that passes all stages among
    // those of the row whose top left corners are at `sums` in the integral
    // image (x = 0, step, ... under `width`), `squares[x]` the square sum of
    // each one's normalising rectangle; skips the window after one the first
    // stage refuses, and with `skipFirst` the first. Reads up to 15 values
    // past the last window of both: the caller's rows must have them.
    void Row(const int* sums, const unsigned* squares, int width, bool skipFirst, std::vector<int>* passed) const;

private:
    const std::vector<TIVFaceCascade::Stage>& m_stages;
    const std::vector<TIVCascadeScale::Probe>& m_probes;
    const int* m_norm;
    double m_fNormArea;
    int m_nStep;
    bool m_bWhole;
};

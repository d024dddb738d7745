// Lookup tables of the blend masks: a Gaussian bell and two power curves, so
// that mask generation needs no exponential or power function per pixel.
// Filled once before main; read-only afterwards, so any thread may read them.
#pragma once

#include <array>

// Entry i = e^(-(i + 1) / 100), rounded to six decimals. Read at trunc(50 q)
// with q = (d / sigma)^2 it approximates the bell e^(-q / 2).
extern const std::array<double, 300> gExpLUT;
// Entry i = 255 x_i^1.3 and 255 x_i^1.36, rounded to six decimals, where x_0 = 0
// and x_(i+1) = x_i + 0.01 rounded to single precision at every step. Read at
// trunc(100 s) for a ramp position s in [0, 1).
extern const std::array<double, 101> gPowDefaultMaxAlphaLUT;
extern const std::array<double, 101> gPowTopMaxAlphaLUT;

// The mask byte of a power table at ramp position `s`: the entry at
// trunc(100 s), truncated to an integer and limited to 255. Positions past the
// end of the ramp (single-precision accumulation can overshoot) read the last entry.
unsigned char TIVPowerTableByte(const std::array<double, 101>& table, float s);

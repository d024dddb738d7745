/*
 * Forwards to the standard math functions and draws random numbers from a generator seeded anew
 * for each draw.
 */
#include "core/TIVMathUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/TIVTimeUtility.h"

namespace {
// Process-wide reseed counter: two calls in the same millisecond still differ.
uint32_t gRandomCounter = 1;
}  // namespace

int TIVMathUtility::TIVRandomGen() {
    const int64_t now = static_cast<int64_t>(TIVGetTime());
    ++gRandomCounter;
    // The clock is cut to 32 bits and the unsigned sum wraps harmlessly, so the seed stays in
    // range.
    srand48(static_cast<long>(static_cast<uint32_t>(now) + gRandomCounter));
    return static_cast<int>(lrand48());
}

double TIVMathUtility::TIVSqrt(double x) { return std::sqrt(x); }
double TIVMathUtility::TIVLog(double x) { return std::log(x); }
double TIVMathUtility::TIVExp(double x) { return std::exp(x); }
double TIVMathUtility::TIVCeiling(double x) { return std::ceil(x); }
double TIVMathUtility::TIVPow(double x, double y) { return std::pow(x, y); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double TIVMathUtility::TIVRound(double x) { return std::round(x); }
double TIVMathUtility::TIVSin(double x) { return std::sin(x); }
int TIVMathUtility::TIVMin(int a, int b) { return std::min(a, b); }
int TIVMathUtility::TIVMax(int a, int b) { return std::max(a, b); }
double TIVMathUtility::TIVMax(double a, double b) { return std::max(a, b); }
// INT32_MIN has no positive counterpart in int, so it comes back unchanged and still negative.
int TIVMathUtility::TIVAbs(int x) { return x == INT32_MIN ? x : std::abs(x); }

/*
 * Joins seconds and nanoseconds into fractional milliseconds: 2 s and 500000 ns give 2000.5.
 */
#include "core/TIVTimeUtility.h"

#include <ctime>

double TIVGetTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1000000.0;
}

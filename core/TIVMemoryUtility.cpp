/*
 * Returns the destination, or null with nothing touched when a pointer is null or the count is
 * below 1.
 */
#include "core/TIVMemoryUtility.h"

#include <cstring>

void* TIVMemoryUtility::TIVMemcpy(void* dst, const void* src, int n) {
    if (!dst || !src || n < 1) return nullptr;
    return std::memcpy(dst, src, static_cast<size_t>(n));
}

void* TIVMemoryUtility::TIVMemset(void* p, int value, int n) {
    if (!p || n < 1) return nullptr;
    return std::memset(p, value, static_cast<size_t>(n));
}

void TIVMemoryUtility::TIVMemAvailability(const char*) {}

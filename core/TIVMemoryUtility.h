// Null-safe memory copy and fill. Stateless; any thread.
#pragma once

class TIVMemoryUtility {
public:
    static void* TIVMemcpy(void* dst, const void* src, int n);
    static void* TIVMemset(void* p, int value, int n);
    static void TIVMemAvailability(const char* text);
};

/*
 * Tests pointers before calling libc; a refused call yields null, or -1 where the result is an
 * int.
 */
#include "core/TIVStringUtility.h"

#include <cstring>

int TIVStringUtility::TIVStrlen(const char* s) { return s ? static_cast<int>(std::strlen(s)) : -1; }

char* TIVStringUtility::TIVStrcpy(char* dst, const char* src) {
    return dst && src ? std::strcpy(dst, src) : nullptr;
}

char* TIVStringUtility::TIVStrncpy(char* dst, const char* src, int n) {
    if (!dst || !src || n < 1) return nullptr;
    // Copies at most n characters and no terminator past them, without padding.
    const size_t length = strnlen(src, static_cast<size_t>(n));
    std::memcpy(dst, src, length);
    // With n = 4, "abc" gets its terminator at dst[3], while "abcd" fills all four bytes and gets
    // none.
    if (length < static_cast<size_t>(n)) dst[length] = '\0';
    return dst;
}

// Two nulls give -1 as well, so they do not count as equal.
int TIVStringUtility::TIVStrcmp(const char* a, const char* b) { return a && b ? std::strcmp(a, b) : -1; }

const char* TIVStringUtility::TIVStrstr(const char* haystack, const char* needle) {
    return haystack && needle ? std::strstr(haystack, needle) : nullptr;
}

char* TIVStringUtility::TIVStrcat(char* dst, const char* src) {
    return dst && src ? std::strcat(dst, src) : nullptr;
}

char* TIVStringUtility::TIVStrsubStr(const char* src, int start, int len, char* dst) {
    if (!src || !dst || len < 1 || start < 0) return nullptr;
    // Copies exactly `len` bytes without looking for the end of `src` and adds no terminator; the
    // caller must ensure both buffers are long enough.
    std::memcpy(dst, src + start, static_cast<size_t>(len));
    return dst;
}

char* TIVStringUtility::TIVStrdup(const char* s) {
    if (!s) return nullptr;
    // The extra byte carries the terminator along in the copy.
    const size_t bytes = std::strlen(s) + 1;
    char* copy = new char[bytes];
    std::memcpy(copy, s, bytes);
    return copy;
}

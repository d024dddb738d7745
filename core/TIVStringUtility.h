// Null-safe wrappers of the libc text functions: a null argument never reaches
// libc and is reported through the result. Stateless; any thread.
#pragma once

class TIVStringUtility {
public:
    static int TIVStrlen(const char* s);
    static char* TIVStrcpy(char* dst, const char* src);
    static char* TIVStrncpy(char* dst, const char* src, int n);
    static int TIVStrcmp(const char* a, const char* b);
    static const char* TIVStrstr(const char* haystack, const char* needle);
    static char* TIVStrcat(char* dst, const char* src);
    static char* TIVStrsubStr(const char* src, int start, int len, char* dst);
    // A new[] copy of `s` (null for null); the caller releases it with delete[].
    static char* TIVStrdup(const char* s);
};

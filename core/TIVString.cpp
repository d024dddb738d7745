/*
 * Copies through new[], as the destructor's delete[] requires; null becomes empty text.
 */
#include "core/TIVString.h"

#include "core/TIVStringUtility.h"

TIVString* TIVString::Copy(const char* text) {
    char* copy = TIVStringUtility::TIVStrdup(text ? text : "");
    return new TIVString(copy);
}

// An owned NUL-terminated text, so paths can travel in engine lists and command
// payloads. Takes over a text allocated with new[] (or copies one) and frees it
// with delete[]; not locked.
#pragma once

#include "core/Obj.h"

class TIVString : public Obj {
public:
    // Takes ownership of `text`, which must come from new[] (or be null).
    explicit TIVString(char* text) : m_pString(text) {}
    ~TIVString() override { delete[] m_pString; }

    TIVString(const TIVString&) = delete;
    TIVString& operator=(const TIVString&) = delete;

    // A new string holding a copy of `text` (an empty text for null).
    static TIVString* Copy(const char* text);

    char* m_pString;
};

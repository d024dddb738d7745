// A boxed signed integer, so numbers can travel in engine lists and command
// payloads. Created with its value; not locked.
#pragma once

#include "core/Obj.h"

class TivInteger : public Obj {
public:
    explicit TivInteger(int value) : m_nValue(value) {}

    int m_nValue;
};

// The record a queued message carries: command, payload pointer and one spare
// word. Copied by value into and out of the queue; owns nothing. Any thread.
#pragma once

#include <cstdint>

struct MsgData {
    int32_t m_nCmd = 0;
    void* m_pData = nullptr;
    intptr_t m_nSpare = 0;   // always zero
};

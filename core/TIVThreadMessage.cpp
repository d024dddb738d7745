/*
 * Stores a command number and payload pointer unchecked; the setters return 1 whatever they are
 * given, and the debugging constructor drops its arguments.
 */
#include "core/TIVThreadMessage.h"

TIVThreadMessage::TIVThreadMessage() : m_nCmd(-1), m_pData(nullptr) {}

TIVThreadMessage::TIVThreadMessage(const char*, int) : TIVThreadMessage() {}

int TIVThreadMessage::TIVSetCmd(int cmd) {
    m_nCmd = cmd;
    return 1;
}

int TIVThreadMessage::TIVSetData(void* data) {
    m_pData = data;
    return 1;
}

int TIVThreadMessage::TIVGetCmd() const { return m_nCmd; }

void* TIVThreadMessage::TIVGetData() const { return m_pData; }

// One command for a worker: its number and an untyped payload pointer. The
// message does not own the payload; whoever handles the command releases it.
// Not locked: built by one thread, then handed over whole.
#pragma once

#include "core/Obj.h"

class TIVThreadMessage : public Obj {
public:
    TIVThreadMessage();
    TIVThreadMessage(const char* file, int line);   // debugging position, ignored

    int TIVSetCmd(int cmd);
    int TIVSetData(void* data);
    int TIVGetCmd() const;
    void* TIVGetData() const;

private:
    int m_nCmd;      // -1 until set
    void* m_pData;   // null until set
};

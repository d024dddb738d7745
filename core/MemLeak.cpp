/*
 * Follows one allocation per instance: insert fills the slot, remove empties it when the address
 * matches, and printReport names what is still held. The counters are shared by all instances, so
 * the totals mix them.
 */
#include "core/MemLeak.h"

#include <cstdint>

#include "core/TIVLoggerUtility.h"

namespace {
// Process-wide counters of tracked allocations.
int gInsertedCount = 0;
int gDeletedCount = 0;
}  // namespace

void MemLeak::insert(const char* location, int line, const void* pointer, int size) {
    // A filled slot keeps its first entry; the refused insertion is not counted.
    if (m_bInUse) {
        TIVDebugMsgFlow("MemAllocation All slot full at insertion");
        return;
    }
    m_pLocation = location;
    m_nLine = line;
    m_pPointer = pointer;
    m_nSize = size;
    m_bInUse = true;
    ++gInsertedCount;
}

void MemLeak::remove(const void* pointer) {
    if (!m_bInUse || m_pPointer != pointer) {
        TIVDebugMsgFlow("MemAllocation no match found in remove for %lx",
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
        return;
    }
    m_bInUse = false;
    ++gDeletedCount;
}

void MemLeak::printReport() {
    int leaked = 0;
    if (m_bInUse) {
        TIVDebugMsgFlow("MemoryLeakReport location = %s line = %d size = %d",
                        m_pLocation ? m_pLocation : "", m_nLine, m_nSize);
        leaked = m_nSize;
    }
    TIVDebugMsgFlow("MemoryLeakReport total leak = %d insertedItem = %d deletedItem = %d", leaked,
                    gInsertedCount, gDeletedCount);
    // Only the counters restart. A filled slot stays filled, so the next report lists it again,
    // with insertedItem = 0 if nothing was added since.
    gInsertedCount = 0;
    gDeletedCount = 0;
}

int MemLeak::InsertedCount() { return gInsertedCount; }
int MemLeak::DeletedCount() { return gDeletedCount; }

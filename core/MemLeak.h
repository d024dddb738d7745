// A minimal allocation tracker: one slot per instance and two process-wide
// counters (inserted, deleted). The worker prints its report when it ends.
// Unlocked: one thread at a time.
#pragma once

class MemLeak {
public:
    void insert(const char* location, int line, const void* pointer, int size);
    void remove(const void* pointer);
    void printReport();

    static int InsertedCount();
    static int DeletedCount();

private:
    const char* m_pLocation = nullptr;
    const void* m_pPointer = nullptr;
    int m_nLine = 0;
    bool m_bInUse = false;
    int m_nSize = 0;
};

/*
 * Maps integer ids to response objects under one process-wide lock. The table stores bare pointers
 * and deletes none of them, so whoever calls Remove decides what becomes of the object.
 */
#include "bridge/TIVHandleTable.h"

#include <map>
#include <mutex>

namespace {
// Recursive, so that a callback run by With can call Add or Remove on the same thread without
// deadlock.
std::recursive_mutex gMutex;
std::map<int, TIVResponseImpl*> gHandles;
int gLastId = 0;   // ids grow and are never handed out twice
}  // namespace

int TIVHandleTable::Add(TIVResponseImpl* impl) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gLastId == 0x7fffffff) return 0;   // ids exhausted: refuse rather than reuse
    gHandles[++gLastId] = impl;
    return gLastId;
}

TIVResponseImpl* TIVHandleTable::Remove(int id) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = gHandles.find(id);
    if (it == gHandles.end()) return nullptr;
    TIVResponseImpl* impl = it->second;
    gHandles.erase(it);
    return impl;
}

bool TIVHandleTable::With(int id, const std::function<void(TIVResponseImpl*)>& use) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = gHandles.find(id);
    if (it == gHandles.end()) return false;
    // The lock is held throughout the callback, so a slow one delays every other handle call.
    use(it->second);
    return true;
}

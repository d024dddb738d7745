// Collage handles as the Java host sees them: 32-bit ids for the bridge's
// response objects, 0 meaning failure. Ids are never reused within a process,
// so a stale handle is always recognised. Thread-safe: entry points run on host
// threads, the de-init response on the engine's worker.
#pragma once

#include <functional>

class TIVResponseImpl;

class TIVHandleTable {
public:
    // Registers `impl` and returns its new id (never 0).
    static int Add(TIVResponseImpl* impl);
    // Forgets `id`; later lookups of it fail. Returns the object it named, or null.
    static TIVResponseImpl* Remove(int id);
    // Runs `use` with the object of `id` while no other thread can remove it;
    // returns false without calling `use` for 0, an unknown or a removed id.
    static bool With(int id, const std::function<void(TIVResponseImpl*)>& use);
};

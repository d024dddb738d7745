// Pixel memory a host hands to the engine through TIVHostServices: one block per
// decoded image under a key unique for the store's lifetime. The store owns every
// block until Release or ReleaseAll (the engine never frees host memory); the
// wrappers it returns belong to the caller. Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "core/TIVBuffer.h"
#include "core/TIVPixelMemory.h"

class TIVHostImageStore {
public:
    TIVHostImageStore();

    TIVHostImageStore(const TIVHostImageStore&) = delete;
    TIVHostImageStore& operator=(const TIVHostImageStore&) = delete;

    // A new wrapper over a fresh block for width x height pixels of `format`
    // (RGB565, ARGB8888 or YUV420P), with width, height, byte size, format and
    // key set as a decode delivers them; content undefined. Null for a size
    // below 1, another format, or exhausted memory.
    TIVBuffer* NewImage(int width, int height, e_TIVBufferPixelFormat format);
    // Frees the block of `key`; wrappers over it must no longer be used.
    void Release(int key);
    // Frees every block: the end of a collage.
    void ReleaseAll();
    int Count() const;

private:
    mutable std::mutex m_mutex;
    std::map<int, TIVPixelMemory> m_blocks;
    int m_nNextKey;
};

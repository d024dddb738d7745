/*
 * Keeps one pixel block per image in a map by key and returns wrappers that merely point at the
 * block. A mutex guards the map and the key counter.
 */
#include "pixel/TIVHostImageStore.h"

namespace {

bool IsHostFormat(e_TIVBufferPixelFormat format) {
    return format == TIV_PIXEL_FORMAT_RGB565 || format == TIV_PIXEL_FORMAT_ARGB8888 ||
           format == TIV_PIXEL_FORMAT_YUV420P;
}

}  // namespace

TIVHostImageStore::TIVHostImageStore() : m_nNextKey(1) {}

TIVBuffer* TIVHostImageStore::NewImage(int width, int height, e_TIVBufferPixelFormat format) {
    if (width < 1 || height < 1 || !IsHostFormat(format)) return nullptr;
    const int size = TIVBufferByteSize(width, height, format);
    if (size < 1) return nullptr;
    // The decoder overwrites every byte: a zero fill of a photo would cost a pass over it.
    TIVPixelMemory block(static_cast<size_t>(size), TIVPixelMemory::kOverwritten);
    if (!block.Data()) return nullptr;

    TIVBuffer* image = new TIVBuffer(size);
    image->SetBufferWidth(width);
    image->SetBufferHeight(height);
    image->SetBufferPixelFormat(format);
    image->SetBufferPointer(block.Data());
    // Locked only now, so that allocating a large block does not hold up other threads.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counter is not reset by ReleaseAll, so an old key cannot match a newer image.
    const int key = m_nNextKey++;
    image->SetKey(key);
    // Relies on the move keeping the block's address, which the wrapper already holds.
    m_blocks[key] = std::move(block);
    return image;
}

// An unknown or already released key is ignored.
void TIVHostImageStore::Release(int key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.erase(key);
}

void TIVHostImageStore::ReleaseAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
}

int TIVHostImageStore::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_blocks.size());
}

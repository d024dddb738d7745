// Zeroed memory for large pixel buffers (canvases, decoded photos, per-pixel
// maps), whose first touch would otherwise fault them in 4 KiB at a time.
//
// A block of at least one transparent huge page (2 MiB on x86-64 and on arm64
// with 4 KiB pages) is a mapping of its own that starts on a huge-page boundary
// and is advised for huge pages, so the kernel can fault every whole 2 MiB of
// it at once; its last partial huge page, if any, stays in small pages, so the
// block takes no more memory than its size rounded up to a small page.
// Smaller blocks, and every block where huge pages do not pay, come from
// calloc: a kernel without transparent huge pages (not built, turned off, a
// size that cannot be read), or a virtual machine that hands free 2 MiB blocks
// back to its host (a fresh huge page there costs the host's faults: 10-40 ms
// for 8 MiB after the system was idle, against 5 ms in small pages). A kernel
// that refuses the advice leaves the mapping in small pages. In every case
// each byte reads zero at first, and a block is released with the size it was
// allocated with. Stateless; any thread. A caller that overwrites every byte
// may ask for kOverwritten: a small block then skips calloc's clearing.
#pragma once

#include <cstddef>
#include <new>

class TIVPixelMemory {
public:
    enum Content { kZeroed, kOverwritten };

    TIVPixelMemory() = default;
    // Data() null when memory is exhausted.
    explicit TIVPixelMemory(size_t bytes, Content content = kZeroed);
    ~TIVPixelMemory();
    TIVPixelMemory(TIVPixelMemory&& other) noexcept;
    TIVPixelMemory& operator=(TIVPixelMemory&& other) noexcept;
    TIVPixelMemory(const TIVPixelMemory&) = delete;
    TIVPixelMemory& operator=(const TIVPixelMemory&) = delete;

    unsigned char* Data() const { return m_pData; }
    size_t Size() const { return m_nBytes; }

    // The system's transparent huge page size, 0 where it has none to give.
    static size_t HugePageBytes();
    // Bytes as `content` asks, null when exhausted or `bytes` is 0;
    // `hugePageBytes` is the page size to align and advise for (0: none).
    static void* Allocate(size_t bytes, size_t hugePageBytes = HugePageBytes(), Content content = kZeroed);
    static void Release(void* block, size_t bytes, size_t hugePageBytes = HugePageBytes());
    // Whether a block of `bytes` is a mapping of its own.
    static bool Mapped(size_t bytes, size_t hugePageBytes = HugePageBytes());

private:
    unsigned char* m_pData = nullptr;
    size_t m_nBytes = 0;
};

// A std::vector allocator over TIVPixelMemory, for per-pixel maps.
template <typename T>
struct TIVPixelAllocator {
    using value_type = T;
    TIVPixelAllocator() = default;
    template <typename U>
    TIVPixelAllocator(const TIVPixelAllocator<U>&) {}
    T* allocate(size_t n) {
        void* block = n > static_cast<size_t>(-1) / sizeof(T) ? nullptr : TIVPixelMemory::Allocate(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t n) { TIVPixelMemory::Release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TIVPixelAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const TIVPixelAllocator<U>&) const { return false; }
};

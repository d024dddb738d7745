#include "core/TIVPixelMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

constexpr const char* kThpFolder = "/sys/kernel/mm/transparent_hugepage/";

size_t SmallPageBytes() {
    static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return bytes;
}

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Whether this system is a virtual machine whose balloon device reports free
// pages: the hypervisor then takes back every free 2 MiB block, so a huge page
// made of one is faulted in again by the host, 4 KiB at a time. Measured on
// such a guest: 8 MiB in huge pages 0.4 ms while freed blocks were recent, but
// 10-40 ms after two seconds idle, against 5 ms in small pages at any time.
bool FreeBlocksReturnToHost() {
    constexpr size_t kReportingFeature = 5;   // VIRTIO_BALLOON_F_REPORTING
    std::error_code error;
    std::filesystem::directory_iterator device("/sys/bus/virtio/drivers/virtio_balloon", error), end;
    for (; !error && device != end; device.increment(error)) {
        std::ifstream features(device->path() / "features");
        std::string bits;
        if (std::getline(features, bits) && bits.size() > kReportingFeature && bits[kReportingFeature] == '1')
            return true;
    }
    return false;
}

// The huge page size when the kernel has transparent huge pages, grants them
// at least to mappings that ask ("always" or "madvise") and keeps the memory
// they are made of; else 0.
size_t ReadHugePageBytes() {
    if (FreeBlocksReturnToHost()) return 0;
    std::ifstream enabled(std::string(kThpFolder) + "enabled");
    std::string modes;
    if (!std::getline(enabled, modes) || modes.find("[never]") != std::string::npos) return 0;
    std::ifstream size(std::string(kThpFolder) + "hpage_pmd_size");
    unsigned long long bytes = 0;
    if (!(size >> bytes)) return 0;
    return bytes > SmallPageBytes() ? static_cast<size_t>(bytes) : 0;
}

// A mapping of RoundUp(bytes, small page) starting on a `huge` boundary: a
// larger range is mapped and its ends cut off.
void* MapAligned(size_t bytes, size_t huge) {
    const size_t length = RoundUp(bytes, SmallPageBytes());
    if (length < bytes || length + huge < length) return nullptr;
    void* raw = mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = RoundUp(first, huge);
    const size_t head = start - first, tail = huge - head;
    if (head) munmap(raw, head);
    if (tail) munmap(reinterpret_cast<void*>(start + length), tail);
    void* block = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel that refuses it keeps the mapping in small pages.
    madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace

TIVPixelMemory::TIVPixelMemory(size_t bytes, Content content)
    : m_pData(static_cast<unsigned char*>(Allocate(bytes, HugePageBytes(), content))),
      m_nBytes(m_pData ? bytes : 0) {}

TIVPixelMemory::~TIVPixelMemory() { Release(m_pData, m_nBytes); }

TIVPixelMemory::TIVPixelMemory(TIVPixelMemory&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)) {}

TIVPixelMemory& TIVPixelMemory::operator=(TIVPixelMemory&& other) noexcept {
    if (this != &other) {
        Release(m_pData, m_nBytes);
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

size_t TIVPixelMemory::HugePageBytes() {
    static const size_t bytes = ReadHugePageBytes();
    return bytes;
}

bool TIVPixelMemory::Mapped(size_t bytes, size_t hugePageBytes) {
    return hugePageBytes > 0 && hugePageBytes % SmallPageBytes() == 0 && bytes >= hugePageBytes;
}

void* TIVPixelMemory::Allocate(size_t bytes, size_t hugePageBytes, Content content) {
    if (bytes == 0) return nullptr;
    // Fresh anonymous pages read zero: nothing to clear.
    if (Mapped(bytes, hugePageBytes)) return MapAligned(bytes, hugePageBytes);
    return content == kZeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void TIVPixelMemory::Release(void* block, size_t bytes, size_t hugePageBytes) {
    if (!block) return;
    if (Mapped(bytes, hugePageBytes))
        munmap(block, RoundUp(bytes, SmallPageBytes()));
    else
        std::free(block);
}

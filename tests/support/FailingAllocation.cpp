#include "FailingAllocation.h"

#include <atomic>
#include <new>

namespace {
// 0: no failure scripted.
std::atomic<std::size_t> gFailingSize{0};
}  // namespace

void FailNextNothrowAllocationOfSize(std::size_t size) { gFailingSize = size; }

// The program's non-throwing allocation, with the scripted failure above;
// otherwise it allocates as the standard one does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    std::size_t expected = size;
    if (size != 0 && gFailingSize.compare_exchange_strong(expected, 0)) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

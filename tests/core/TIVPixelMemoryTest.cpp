/*
 * Checks pixel memory at three levels: raw blocks, a movable owner and a standard allocator for
 * vectors. A block's size and the huge page size together decide whether it gets a mapping of its
 * own, so Release is handed the same pair that Allocate had. The tests walk sizes on both sides of
 * that threshold, then sizes that must fail, and finally moves of ownership and vector growth.
 */
#include "core/TIVPixelMemory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr size_t kTwoMiB = size_t{2} << 20;

bool AllZero(const unsigned char* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

}  // namespace

// Every size, on the huge page size of x86-64, of no huge pages, of one that
// is no multiple of a small page and of this system: zeroed, writable to its
// last byte, a huge-page aligned mapping of its own from one huge page up.
TEST(PixelMemory, BlocksArriveZeroedAndLargeOnesAlignedToTheHugePage) {
    const size_t small = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte small pages the third value is 6144, which is not a multiple of 4096 and so
    // rules out mapping, just as 0 does.
    const size_t pageSizes[] = {kTwoMiB, 0, small * 3 / 2, TIVPixelMemory::HugePageBytes()};
    const size_t sizes[] = {1, 4095, 64 << 10, kTwoMiB - 1, kTwoMiB, 1080 * 1920 * 4, 3 * kTwoMiB + 5};
    for (size_t huge : pageSizes) {
        for (size_t bytes : sizes) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, huge pages of " << huge);
            auto* block = static_cast<unsigned char*>(TIVPixelMemory::Allocate(bytes, huge));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(AllZero(block, bytes));
            // The test on huge > 0 is needed because 0 passes the other two conditions, and the
            // alignment check below would then divide by zero.
            const bool mapped = huge > 0 && huge % small == 0 && bytes >= huge;
            EXPECT_EQ(TIVPixelMemory::Mapped(bytes, huge), mapped);
            if (mapped) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % huge, 0u);
            }
            block[0] = 1;
            block[bytes - 1] = 2;
            TIVPixelMemory::Release(block, bytes, huge);
        }
    }
}

// A block its caller overwrites whole: any content when small, still a zeroed
// mapping of its own when large; released like any other.
TEST(PixelMemory, OverwrittenBlocksAreWholeAndLargeOnesStillMappedZeroed) {
    // 1,228,800 bytes stay below the 2,097,152 of a huge page; 48,000,000 go above it.
    for (size_t bytes : {size_t{640 * 480 * 4}, size_t{4000 * 3000 * 4}}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(
            TIVPixelMemory::Allocate(bytes, kTwoMiB, TIVPixelMemory::kOverwritten));
        ASSERT_NE(block, nullptr);
        // A small block's content is unspecified here, so it is not read before the fill.
        if (TIVPixelMemory::Mapped(bytes, kTwoMiB)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kTwoMiB, 0u);
            EXPECT_TRUE(AllZero(block, bytes));
        }
        std::fill(block, block + bytes, static_cast<unsigned char>(0x5a));
        EXPECT_EQ(block[bytes - 1], 0x5a);
        TIVPixelMemory::Release(block, bytes, kTwoMiB);
    }
    TIVPixelMemory photo(3 * kTwoMiB, TIVPixelMemory::kOverwritten);
    ASSERT_NE(photo.Data(), nullptr);
    EXPECT_EQ(photo.Size(), 3 * kTwoMiB);
}

TEST(PixelMemory, NothingOrTooMuchGivesNull) {
    const size_t max = std::numeric_limits<size_t>::max();
    EXPECT_EQ(TIVPixelMemory::Allocate(0, kTwoMiB), nullptr);
    EXPECT_EQ(TIVPixelMemory::Allocate(0, 0), nullptr);
    // Rounding max - 1 up to whole 2 MiB pages in size_t wraps to 0, so a huge request could pass
    // for a tiny one; max / 2 does not wrap but exceeds what can be mapped.
    for (size_t bytes : {max / 2, max - 1, max})
        EXPECT_EQ(TIVPixelMemory::Allocate(bytes, kTwoMiB), nullptr) << bytes;
    TIVPixelMemory::Release(nullptr, kTwoMiB, kTwoMiB);
    TIVPixelMemory none(0);
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Size(), 0u);
}

TEST(PixelMemory, SystemHugePageIsNoneOrWholeSmallPages) {
    const size_t small = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t huge = TIVPixelMemory::HugePageBytes();
    if (huge != 0) {
        EXPECT_GT(huge, small);
        EXPECT_EQ(huge % small, 0u);
    }
    // One byte under a huge page stays unmapped; where the system has no huge pages, even 1 GiB
    // does.
    EXPECT_FALSE(TIVPixelMemory::Mapped(huge > 0 ? huge - 1 : size_t{1} << 30, huge));
}

TEST(PixelMemory, OwnerMovesItsBlockAndKeepsItsSize) {
    TIVPixelMemory first(3 * kTwoMiB);
    ASSERT_NE(first.Data(), nullptr);
    EXPECT_EQ(first.Size(), 3 * kTwoMiB);
    unsigned char* bytes = first.Data();
    bytes[5] = 7;
    TIVPixelMemory second(std::move(first));
    // The source must give up its pointer, or both destructors would release the same block.
    EXPECT_EQ(first.Data(), nullptr);
    EXPECT_EQ(first.Size(), 0u);
    EXPECT_EQ(second.Data(), bytes);
    EXPECT_EQ(second.Data()[5], 7);
    TIVPixelMemory third(100);
    third = std::move(second);   // the small block is released, the large one taken
    EXPECT_EQ(third.Data(), bytes);
    EXPECT_EQ(third.Size(), 3 * kTwoMiB);
    EXPECT_EQ(second.Data(), nullptr);
}

TEST(PixelMemory, VectorsOverItStartZeroedAndRefuseImpossibleCounts) {
    std::vector<uint16_t, TIVPixelAllocator<uint16_t>> owners(1080 * 1920);
    EXPECT_TRUE(AllZero(reinterpret_cast<const unsigned char*>(owners.data()), owners.size() * 2));
    owners.assign(owners.size(), 3);
    owners.assign(2 * owners.size(), 0);   // grows into a fresh block
    EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](uint16_t v) { return v == 0; }));
    TIVPixelAllocator<uint32_t> allocator;
    // The byte count, max / 2 times 4, would wrap to max - 3. Failure must come as bad_alloc,
    // since a container does not check an allocator's result for null.
    EXPECT_THROW(allocator.allocate(std::numeric_limits<size_t>::max() / 2), std::bad_alloc);
}

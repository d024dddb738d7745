/*
 * Checks the store that allocates pixel blocks for a host and tracks them by key. NewImage returns
 * a wrapper over a block that stays with the store, so deleting the wrapper does not change the
 * count; only Release with the key, or ReleaseAll, does. Keys rise from above zero and are not
 * reused.
 */
#include <memory>

#include <gtest/gtest.h>

#include "pixel/TIVHostImageStore.h"

namespace {
// The engine's way of dropping a wrapper over host memory.
void Drop(TIVBuffer* image) {
    image->SetBufferPointer(nullptr);
    delete image;
}
}  // namespace

TEST(HostImageStore, HandsOutKeyedBlocksSizedForTheFormat) {
    TIVHostImageStore store;
    struct Case {
        e_TIVBufferPixelFormat format;
        // For 15 pixels: 2 bytes each, 4 bytes each, and 15 * 3 / 2 rounded down to 22.
        int size;
    } cases[] = {{TIV_PIXEL_FORMAT_RGB565, 30},
                 {TIV_PIXEL_FORMAT_ARGB8888, 60},
                 {TIV_PIXEL_FORMAT_YUV420P, 22}};
    int lastKey = 0;
    for (const Case& c : cases) {
        TIVBuffer* image = store.NewImage(5, 3, c.format);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->GetBuffer(), nullptr);
        EXPECT_EQ(image->GetBufferWidth(), 5);
        EXPECT_EQ(image->GetBufferHeight(), 3);
        EXPECT_EQ(image->GetBufferSize(), c.size);
        EXPECT_EQ(image->GetBufferPixelFormat(), c.format);
        EXPECT_GT(image->GetKey(), lastKey);
        lastKey = image->GetKey();
        image->GetBuffer()[c.size - 1] = 1;   // the whole block is writable
        Drop(image);
    }
    // All three wrappers are gone, but their blocks remain.
    EXPECT_EQ(store.Count(), 3);
}

TEST(HostImageStore, RefusesImagesItCannotServe) {
    TIVHostImageStore store;
    EXPECT_EQ(store.NewImage(0, 3, TIV_PIXEL_FORMAT_RGB565), nullptr);
    EXPECT_EQ(store.NewImage(3, -1, TIV_PIXEL_FORMAT_RGB565), nullptr);
    EXPECT_EQ(store.NewImage(3, 3, TIV_PIXEL_FORMAT_RGB888), nullptr);
    EXPECT_EQ(store.NewImage(3, 3, TIV_PIXEL_FORMAT_GREY8), nullptr);
    // 40,000,000,000 bytes, more than an int size can hold, so the size must be refused before it
    // wraps.
    EXPECT_EQ(store.NewImage(100000, 100000, TIV_PIXEL_FORMAT_ARGB8888),
              nullptr);   // past 2^31 bytes
    EXPECT_EQ(store.Count(), 0);
}

TEST(HostImageStore, ReleasesOneBlockOrAllAndNeverReusesAKey) {
    TIVHostImageStore store;
    TIVBuffer* first = store.NewImage(2, 2, TIV_PIXEL_FORMAT_RGB565);
    TIVBuffer* second = store.NewImage(2, 2, TIV_PIXEL_FORMAT_RGB565);
    // Keys are read before the wrappers are deleted, as they are the only handle left to the
    // blocks.
    const int firstKey = first->GetKey(), secondKey = second->GetKey();
    Drop(first);
    Drop(second);
    store.Release(firstKey);
    EXPECT_EQ(store.Count(), 1);
    store.ReleaseAll();
    EXPECT_EQ(store.Count(), 0);
    TIVBuffer* third = store.NewImage(2, 2, TIV_PIXEL_FORMAT_RGB565);
    // The store is empty by now, yet numbering continues past the second key.
    EXPECT_GT(third->GetKey(), secondKey);
    Drop(third);
}

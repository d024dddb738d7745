/*
 * Checks the pixel buffer on its own: how its size follows from geometry and format, what the
 * setters refuse, and where its memory comes from. The memory is allocated by the constructor, by
 * a copy or by a fill, or it is lent through SetBufferPointer and detached again before the
 * wrapper is deleted.
 */
#include "core/TIVBuffer.h"

#include <vector>

#include <gtest/gtest.h>

TEST(Buffer, SizeFollowsTheFormat) {
    // Bytes per pixel are 1.5, 2, 3, 4 and 1 for the first five rows, so 100 x 50 in YUV420P takes
    // 5000 * 3 / 2 = 7500.
    struct Case { int w, h; e_TIVBufferPixelFormat format; int size; } cases[] = {
        {100, 50, TIV_PIXEL_FORMAT_YUV420P, 7500},
        {100, 50, TIV_PIXEL_FORMAT_RGB565, 10000},
        {100, 50, TIV_PIXEL_FORMAT_RGB888, 15000},
        {100, 50, TIV_PIXEL_FORMAT_ARGB8888, 20000},
        {100, 50, TIV_PIXEL_FORMAT_GREY8, 5000},
        {3, 3, TIV_PIXEL_FORMAT_YUV420P, 13},   // 27 / 2 rounded down
    };
    for (const Case& c : cases) {
        TIVBuffer buffer(c.w, c.h, c.format);
        EXPECT_EQ(buffer.GetBufferSize(), c.size) << "format " << c.format;
        EXPECT_NE(buffer.GetBuffer(), nullptr);
        EXPECT_EQ(buffer.GetBufferWidth(), c.w);
        EXPECT_EQ(buffer.GetBufferPixelFormat(), c.format);
    }
}

TEST(Buffer, FormatsWithoutStorageAllocateNothing) {
    for (int format : {-1, 5, 9}) {
        TIVBuffer buffer(10, 10, static_cast<e_TIVBufferPixelFormat>(format));
        EXPECT_EQ(buffer.GetBufferSize(), -1);
        EXPECT_EQ(buffer.GetBuffer(), nullptr);
    }
    TIVBuffer empty;
    EXPECT_EQ(empty.GetBufferWidth(), -1);
    EXPECT_EQ(empty.GetBufferPixelFormat(), TIV_PIXEL_FORMAT_NONE);
}

TEST(Buffer, SettersRefuseOutOfRangeValuesAndKeepTheOld) {
    TIVBuffer buffer(4, 2, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_EQ(buffer.SetBufferWidth(0), -1);
    EXPECT_EQ(buffer.SetBufferHeight(-3), -1);
    EXPECT_EQ(buffer.SetBufferSize(0), -1);
    // MAX and NONE only bound the range and are refused like any value outside it. The size
    // checked below stays at 4 * 2 * 2 = 16.
    EXPECT_EQ(buffer.SetBufferPixelFormat(TIV_PIXEL_FORMAT_MAX), -1);
    EXPECT_EQ(buffer.SetBufferPixelFormat(TIV_PIXEL_FORMAT_NONE), -1);
    EXPECT_EQ(buffer.GetBufferWidth(), 4);
    EXPECT_EQ(buffer.GetBufferHeight(), 2);
    EXPECT_EQ(buffer.GetBufferSize(), 16);
    EXPECT_EQ(buffer.GetBufferPixelFormat(), TIV_PIXEL_FORMAT_RGB565);
    EXPECT_EQ(buffer.SetBufferPixelFormat(TIV_PIXEL_FORMAT_GREY8), 1);
    buffer.SetKey(77);
    EXPECT_EQ(buffer.GetKey(), 77);
}

TEST(Buffer, CopyAndFillDeriveTheSizeOrUseTheOneSet) {
    TIVBuffer derived;
    derived.SetBufferWidth(3);
    derived.SetBufferHeight(2);
    EXPECT_EQ(derived.SetBufferWithValue(1), -2);   // no format yet
    derived.SetBufferPixelFormat(TIV_PIXEL_FORMAT_RGB888);
    // Only the low byte of the value is stored, so 0x1AB fills with 0xAB. The size is derived as 3
    // * 2 * 3 = 18, which makes index 17 the last byte.
    ASSERT_EQ(derived.SetBufferWithValue(0x1AB), 1);
    EXPECT_EQ(derived.GetBufferSize(), 18);
    EXPECT_EQ(derived.GetBuffer()[17], 0xAB);

    TIVBuffer sized(5);   // a positive size decides, whatever the geometry
    const std::vector<unsigned char> source = {1, 2, 3, 4, 5};
    EXPECT_EQ(sized.SetBuffer(nullptr), -1);
    ASSERT_EQ(sized.SetBuffer(source.data()), 1);
    EXPECT_EQ(std::vector<unsigned char>(sized.GetBuffer(), sized.GetBuffer() + 5), source);

    TIVBuffer noGeometry;
    // With neither a size nor a geometry the copy is refused and nothing is allocated.
    EXPECT_EQ(noGeometry.SetBuffer(source.data()), -2);
    EXPECT_EQ(noGeometry.GetBuffer(), nullptr);
}

TEST(Buffer, DetachedHostMemoryOutlivesTheWrapper) {
    std::vector<unsigned char> host(8, 0x5A);
    TIVBuffer* wrapper = new TIVBuffer(8);
    wrapper->SetBufferPointer(host.data());
    EXPECT_EQ(wrapper->GetBuffer(), host.data());
    // The vector owns the memory, so the wrapper has to let go of it before being deleted.
    wrapper->SetBufferPointer(nullptr);
    delete wrapper;
    EXPECT_EQ(host[7], 0x5A);
}

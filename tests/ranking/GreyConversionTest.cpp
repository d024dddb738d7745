/*
 * Checks how colour images become 8-bit grey, at full size and reduced. Every converter returns a
 * new grey buffer, or null for a source it can't read, and reports the average grey through its
 * last argument. Expected bytes are worked out from the channel weights, and the reductions use
 * patterns in which a wrongly sampled row or column shows up as a different value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RankingTestSupport.h"
#include "core/TIVBuffer.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

using Filter = TIVImgRankerEdgeFilter;

std::vector<unsigned char> Bytes(const TIVBuffer& image) {
    // Takes the full buffer size rather than width x height, so surplus bytes in a result would
    // fail the comparison as well.
    return std::vector<unsigned char>(image.GetBuffer(), image.GetBuffer() + image.GetBufferSize());
}

std::unique_ptr<TIVBuffer> Rgb565Row(const std::vector<unsigned short>& units) {
    auto image = std::make_unique<TIVBuffer>(static_cast<int>(units.size()), 1, TIV_PIXEL_FORMAT_RGB565);
    // Two bytes for each pixel, copied in the machine's own byte order.
    std::memcpy(image->GetBuffer(), units.data(), units.size() * 2);
    return image;
}

TEST(GreyConversion, Rgb565UsesBt601LumaOfTheExpandedChannels) {
    // White, black, pure red, green and blue; red 1 and green 1 weigh 2392 and 2348 thousandths.
    auto image = Rgb565Row({65535, 0, 63488, 2016, 31, 1 << 11, 1 << 5});
    int avg = -1;
    std::unique_ptr<TIVBuffer> grey(Filter::GetGrayScaleImageN(image.get(), 7, 1, avg));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_GREY8);
    // The weights are 299, 587 and 114 thousandths and the result is truncated: full red is 255 x
    // 299 / 1000 = 76, full green 149, full blue 29. The lowest step of red expands to 8 and that
    // of green to 4, and both end up as 2.
    EXPECT_EQ(Bytes(*grey), (std::vector<unsigned char>{255, 0, 76, 149, 29, 2, 2}));
    // Black adds nothing to the sum but still counts as a pixel: 513 / 7 truncates to 73.
    EXPECT_EQ(avg, (255 + 76 + 149 + 29 + 2 + 2) / 7);
}

TEST(GreyConversion, Argb8888WeighsTheMiddleByteTwice) {
    auto image = std::make_unique<TIVBuffer>(3, 1, TIV_PIXEL_FORMAT_ARGB8888);
    const unsigned char pixels[] = {10, 20, 30, 99, 255, 255, 255, 0, 1, 1, 1, 7};
    std::memcpy(image->GetBuffer(), pixels, sizeof pixels);
    int avg = -1;
    std::unique_ptr<TIVBuffer> grey(Filter::GetGrayScaleImageARGB8888(image.get(), 3, 1, avg));
    ASSERT_NE(grey, nullptr);
    // The first pixel is (10 + 2 x 20 + 30) / 4 = 20. The fourth byte has no influence: 99, 0 and
    // 7 leave no trace in the results.
    EXPECT_EQ(Bytes(*grey), (std::vector<unsigned char>{20, 255, 1}));
    EXPECT_EQ(avg, 92);   // 276 / 3
}

TEST(GreyConversion, Yuv420pCopiesTheLumaPlane) {
    auto image = std::make_unique<TIVBuffer>(4, 2, TIV_PIXEL_FORMAT_YUV420P);
    // The fill runs past the 8 luma bytes into the chroma planes, so values from 80 up would
    // betray a copy that went too far.
    for (int i = 0; i < image->GetBufferSize(); ++i) image->GetBuffer()[i] = static_cast<unsigned char>(10 * i);
    int avg = -1;
    std::unique_ptr<TIVBuffer> grey(Filter::GetGrayScaleImageYUV420P(image.get(), 4, 2, avg));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(Bytes(*grey), (std::vector<unsigned char>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(avg, 35);
}

TEST(GreyConversion, ReducingHalvesSampleEverySecondRowAndColumnFromTheOrigin) {
    const int w = 1280, h = 960;
    auto image = std::make_unique<TIVBuffer>(w, h, TIV_PIXEL_FORMAT_YUV420P);
    // Neighbouring columns differ by 1 and neighbouring rows by 7, modulo 256, so a sample taken
    // one place off is noticed.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->GetBuffer()[y * w + x] = static_cast<unsigned char>(x + 7 * y);
    int avg = -1;
    std::unique_ptr<TIVBuffer> grey(Filter::TIVResizeIntoGrayScaleYUV420N(image.get(), 640, 480, avg));
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->GetBufferWidth(), 640);
    ASSERT_EQ(grey->GetBufferHeight(), 480);
    // Mismatches are counted, so that a wrong step gives one failure instead of up to 307200.
    int mismatches = 0;
    for (int k = 0; k < 480; ++k)
        for (int j = 0; j < 640; ++j)
            mismatches += grey->GetBuffer()[k * 640 + j] != static_cast<unsigned char>(2 * j + 14 * k);
    EXPECT_EQ(mismatches, 0);
}

TEST(GreyConversion, ReducingSamplesIn24Point8FixedPointForEveryFormat) {
    // 5 -> 2 columns: step 640, so columns 0 and 2; 3 -> 2 rows: step 384, so rows 0 and 1.
    const int w = 5, h = 3;
    // The column step is 5 x 256 / 2 = 640, and 640 / 256 truncates to column 2; the row step is 3
    // x 256 / 2 = 384, which truncates to row 1. In a row of 5 pixels the samples are therefore 0,
    // 2, 5 and 7.
    auto rgb = std::make_unique<TIVBuffer>(w, h, TIV_PIXEL_FORMAT_RGB565);
    auto argb = std::make_unique<TIVBuffer>(w, h, TIV_PIXEL_FORMAT_ARGB8888);
    for (int i = 0; i < w * h; ++i) {
        const unsigned short blue = static_cast<unsigned short>(i + 1);   // grey = 114 * round(8.2 * b) / 1000
        std::memcpy(rgb->GetBuffer() + 2 * i, &blue, 2);
        // All four bytes of a pixel are equal, so the weighted mean returns that same value; the
        // largest, 140, still fits a byte.
        std::memset(argb->GetBuffer() + 4 * i, 10 * i, 4);
    }
    int avg = -1;
    std::unique_ptr<TIVBuffer> fromRgb(Filter::TIVResizeIntoGrayScaleRGB565N(rgb.get(), 2, 2, avg));
    ASSERT_NE(fromRgb, nullptr);
    // Source pixels 0, 2, 5, 7 hold blue 1, 3, 6, 8: 114 x {8, 25, 49, 66} / 1000.
    EXPECT_EQ(Bytes(*fromRgb), (std::vector<unsigned char>{0, 2, 5, 7}));
    std::unique_ptr<TIVBuffer> fromArgb(Filter::TIVResizeIntoGrayScaleARGB8888N(argb.get(), 2, 2, avg));
    ASSERT_NE(fromArgb, nullptr);
    EXPECT_EQ(Bytes(*fromArgb), (std::vector<unsigned char>{0, 20, 50, 70}));
    EXPECT_EQ(avg, 35);
}

TEST(GreyConversion, RefusesSourcesThatDoNotHoldTheirPixels) {
    // 4 x 4 pixels of 2 bytes make 32 bytes, while the case of 4 x 5 would need 40.
    auto small = std::make_unique<TIVBuffer>(4, 4, TIV_PIXEL_FORMAT_RGB565);
    auto wrapped = std::make_unique<TIVBuffer>(8);   // a wrapper without memory
    struct Case {
        const char* what;
        TIVBuffer* source;
        int width, height;
    };
    const Case cases[] = {
        {"null source", nullptr, 4, 4},
        {"larger than its bytes", small.get(), 4, 5},
        {"zero width", small.get(), 0, 4},
        {"no memory", wrapped.get(), 2, 2},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the 0 expected after a refusal must have been written by the
        // converter.
        int avg = -1;
        EXPECT_EQ(Filter::GetGrayScaleImageN(c.source, c.width, c.height, avg), nullptr) << c.what;
        EXPECT_EQ(avg, 0) << c.what;
    }
    int avg = -1;
    EXPECT_EQ(Filter::TIVResizeIntoGrayScaleRGB565N(small.get(), 640, 0, avg), nullptr);
    EXPECT_EQ(avg, 0);
    // The check concerns the source and not the small result: 4 x 4 ARGB pixels need 64 bytes, and
    // this buffer has 32.
    EXPECT_EQ(Filter::TIVResizeIntoGrayScaleARGB8888N(small.get(), 2, 2, avg), nullptr) << "fewer bytes than ARGB";
}

}  // namespace

/*
 * Checks what TIVNativeHost::DecodeFile returns, with OpenCV's conversions as the reference. The
 * rows of kFormats pair a pixel format with a conversion and a shape, and SameAsOpenCv compares
 * the decoded bytes in that shape. Other tests pin down single packed values, odd sizes,
 * orientation and input that must give null. LiveImages serves as the measure of ownership: a
 * decoded image counts until ReleaseAll, even once its Decoded wrapper is gone.
 */
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "NonRegularFiles.h"
#include "host/TIVNativeHost.h"

namespace {

struct FormatCase {
    e_TIVBufferPixelFormat format;
    int conversion;     // OpenCV's own conversion from BGR
    int type;           // element type of one row of the result
    int rowsTimesTwo;   // rows of the result per two image rows
};
const FormatCase kFormats[] = {
    {TIV_PIXEL_FORMAT_RGB565, cv::COLOR_BGR2BGR565, CV_8UC2, 2},
    {TIV_PIXEL_FORMAT_ARGB8888, cv::COLOR_BGR2RGBA, CV_8UC4, 2},
    {TIV_PIXEL_FORMAT_YUV420P, cv::COLOR_BGR2YUV_I420, CV_8UC1, 3},
};

// True when the decoded bytes equal OpenCV's conversion of `bgr`.
bool SameAsOpenCv(const TIVBuffer& image, const cv::Mat& bgr, const FormatCase& c) {
    cv::Mat expected;
    cv::cvtColor(bgr, expected, c.conversion);
    // YUV420P adds half as many rows again for its two chroma planes: 342 image rows give 342 * 3
    // / 2 = 513. Multiplying before dividing keeps the result whole for even heights.
    const cv::Mat actual = View(image, image.GetBufferHeight() * c.rowsTimesTwo / 2, c.type);
    return expected.size() == actual.size() && cv::norm(expected, actual, cv::NORM_INF) == 0;
}

}  // namespace

TEST(NativeHostDecode, GivesOpenCvsOwnConversionInEveryFormat) {
    const std::string path = SamplePhoto("messi5.jpg");
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    TIVNativeHost host;
    int lastKey = 0;
    for (const FormatCase& c : kFormats) {
        Decoded image(host.DecodeFile(path.c_str(), nullptr, c.format));
        ASSERT_NE(image, nullptr) << c.format;
        EXPECT_EQ(image->GetBufferWidth(), 548);
        EXPECT_EQ(image->GetBufferHeight(), 342);
        EXPECT_EQ(image->GetBufferPixelFormat(), c.format);
        EXPECT_EQ(image->GetBufferSize(), TIVBufferByteSize(548, 342, c.format));
        // Keys start above 0 and grow with each decode, so no two of these images share one.
        EXPECT_GT(image->GetKey(), lastKey);
        lastKey = image->GetKey();
        EXPECT_TRUE(SameAsOpenCv(*image, bgr, c)) << c.format;
    }
    // The three wrappers were deleted at the end of each round, yet their pixels remain with the
    // host until ReleaseAll.
    EXPECT_EQ(host.LiveImages(), 3);
    host.ReleaseAll();
    EXPECT_EQ(host.LiveImages(), 0);
}

TEST(NativeHostDecode, PacksPixelsAsTheEngineReadsThem) {
    TempFile file("layout.png");
    // Written as a PNG, since a lossy format could alter the very values that are checked below.
    const cv::Mat bgr(1, 1, CV_8UC3, cv::Scalar(40, 120, 200));   // B, G, R
    ASSERT_TRUE(cv::imwrite(file.path(), bgr));
    TIVNativeHost host;
    Decoded rgb(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565));
    Decoded argb(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(argb, nullptr);
    uint16_t unit;
    // Copied out because the byte buffer need not be aligned for a 16-bit read. The fields are 25,
    // 30 and 5, which makes the unit 0xCBC5.
    std::memcpy(&unit, rgb->GetBuffer(), 2);
    EXPECT_EQ(unit >> 11, 200 >> 3);
    EXPECT_EQ((unit >> 5) & 0x3F, 120 >> 2);
    EXPECT_EQ(unit & 0x1F, 40 >> 3);
    // In memory the order is red, green, blue, alpha, whatever the format's name suggests, and a
    // source without alpha gets 255.
    EXPECT_EQ(std::vector<int>(argb->GetBuffer(), argb->GetBuffer() + 4),
              (std::vector<int>{200, 120, 40, 255}));
}

TEST(NativeHostDecode, YuvDropsAnOddLastColumnAndRow) {
    TempFile file("odd.png");
    cv::Mat bgr(5, 7, CV_8UC3);
    cv::randu(bgr, 0, 256);
    ASSERT_TRUE(cv::imwrite(file.path(), bgr));
    TIVNativeHost host;
    Decoded yuv(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_YUV420P));
    ASSERT_NE(yuv, nullptr);
    EXPECT_EQ(yuv->GetBufferWidth(), 6);
    EXPECT_EQ(yuv->GetBufferHeight(), 4);
    // 6 x 4 luma bytes and two chroma planes of 3 x 2 make 24 + 12 = 36.
    EXPECT_EQ(yuv->GetBufferSize(), 36);
    // The expected pixels are the top left 6 x 4, so the last column and row are cut off and the
    // image is not scaled.
    EXPECT_TRUE(SameAsOpenCv(*yuv, bgr(cv::Rect(0, 0, 6, 4)), kFormats[2]));
    Decoded rgb(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetBufferWidth(), 7);
    EXPECT_EQ(rgb->GetBufferHeight(), 5);

    TempFile thin("thin.png");
    ASSERT_TRUE(cv::imwrite(thin.path(), cv::Mat(5, 1, CV_8UC3, cv::Scalar(1, 2, 3))));
    // One column rounds down to none, which leaves no image to return.
    EXPECT_EQ(host.DecodeFile(thin.path().c_str(), nullptr, TIV_PIXEL_FORMAT_YUV420P), nullptr);
    // Only the YUV and RGB565 images of odd.png count; the refused one left nothing behind.
    EXPECT_EQ(host.LiveImages(), 2);
}

TEST(NativeHostDecode, IgnoresTheFilesOwnOrientation) {
    TempFile file("turned.jpg");
    ASSERT_TRUE(
        WriteJpegWithOrientation(file.path(), cv::Mat(4, 8, CV_8UC3, cv::Scalar(9, 9, 9)), 6));
    TIVNativeHost host;
    Decoded image(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetBufferWidth(), 8);
    EXPECT_EQ(image->GetBufferHeight(), 4);
    EXPECT_EQ(host.GetImageOrientation(file.path().c_str(), image->GetKey(), nullptr), 90);
}

TEST(NativeHostDecode, UnreadableFilesAndOtherFormatsGiveNull) {
    TempFile garbage("garbage.jpg");
    std::ofstream(garbage.path()) << "not a picture at all";
    const std::string photo = SamplePhoto("messi5.jpg");
    struct Case {
        const char* path;
        e_TIVBufferPixelFormat format;
    } cases[] = {
        {"/nonexistent/photo.jpg", TIV_PIXEL_FORMAT_RGB565},
        {garbage.path().c_str(), TIV_PIXEL_FORMAT_ARGB8888},
        {nullptr, TIV_PIXEL_FORMAT_RGB565},
        {photo.c_str(), TIV_PIXEL_FORMAT_RGB888},
        {photo.c_str(), TIV_PIXEL_FORMAT_GREY8},
        {photo.c_str(), TIV_PIXEL_FORMAT_NONE},
        {photo.c_str(), TIV_PIXEL_FORMAT_MAX},
    };
    TIVNativeHost host;
    for (const Case& c : cases)
        EXPECT_EQ(host.DecodeFile(c.path, nullptr, c.format), nullptr)
            << (c.path ? c.path : "null") << " " << c.format;
    EXPECT_EQ(host.LiveImages(), 0);
}

// Reading a FIFO nobody writes to would wait forever; a folder or a device is
// no photo. Each is refused at once, the prefetch path and the orientation
// query included.
TEST(NativeHostDecode, FilesThatAreNotRegularAreRefusedAtOnce) {
    const NonRegularFiles special;
    TIVNativeHost host;
    for (const std::string& path : special.All()) {
        SCOPED_TRACE(path);
        // A non-null marker that is never dereferenced: finding null afterwards proves that
        // DecodeFile returned it.
        TIVBuffer* image = reinterpret_cast<TIVBuffer*>(1);
        EXPECT_TRUE(special.FinishesWithin(5, [&] {
            image = host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        }));
        EXPECT_EQ(image, nullptr);
        int degrees = -1;
        EXPECT_TRUE(special.FinishesWithin(5, [&] { degrees = host.GetImageOrientation(path.c_str(), 0, nullptr); }));
        EXPECT_EQ(degrees, 0);
    }
    // The decode below asks for the same path, and it is timed together with ReleaseAll, so a
    // prefetch stuck on the FIFO that held up either call would exceed the limit.
    host.Prefetch({{special.Fifo(), 0}}, TIV_PIXEL_FORMAT_ARGB8888, false);
    TIVBuffer* image = reinterpret_cast<TIVBuffer*>(1);
    EXPECT_TRUE(special.FinishesWithin(5, [&] {
        image = host.DecodeFile(special.Fifo().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        host.ReleaseAll();
    }));
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(host.LiveImages(), 0);
}

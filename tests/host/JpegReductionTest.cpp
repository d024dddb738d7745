// Reduced decoding of JPEG photos far larger than the canvas: the choice of
// divisor and what the native host hands the engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "host/codecs/TIVJpegReduction.h"
#include "host/TIVNativeHost.h"

namespace {

// A photo-like image of the given size: the messi sample enlarged.
cv::Mat Photo(int width, int height) {
    cv::Mat photo;
    cv::resize(cv::imread(SamplePhoto("messi5.jpg")), photo, cv::Size(width, height), 0, 0,
               cv::INTER_LINEAR);
    return photo;
}

}  // namespace

TEST(JpegReduction, DivisorKeepsThePhotoAtLeastAsLargeAsTheCanvas) {
    const struct Case {
        int photoWidth, photoHeight, canvasWidth, canvasHeight, divisor;
    } cases[] = {
        {4000, 3000, 1080, 1920, 2},    // long against long: 2000 >= 1920, 1500 >= 1080
        {3000, 4000, 1080, 1920, 2},    // the same photo upright
        {2000, 1500, 1080, 1920, 1},    // halving would fall below the canvas
        {8000, 6000, 1080, 1920, 4},
        {16000, 12000, 1080, 1920, 8},
        {40000, 30000, 1080, 1920, 8},  // never more than the decoder offers
        {3839, 2159, 1080, 1920, 2},    // rounded up as libjpeg does: 1920 x 1080
        {3838, 2160, 1080, 1920, 1},    // 1919 is one short
        {4000, 3000, 0, 0, 1},          // no canvas set: nothing reduced
        {4000, 3000, 1080, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TIVJpegReduction::Divisor(c.photoWidth, c.photoHeight, c.canvasWidth, c.canvasHeight),
                  c.divisor)
            << c.photoWidth << "x" << c.photoHeight << " into " << c.canvasWidth << "x" << c.canvasHeight;
}

TEST(JpegReduction, NativeHostDecodesLargeJpegsReducedForItsCanvas) {
    const cv::Mat large = Photo(4000, 3000);
    TempFile largeJpeg("large.jpg"), mediumJpeg("medium.jpg"), largePng("large.png");
    ASSERT_TRUE(cv::imwrite(largeJpeg.path(), large));
    ASSERT_TRUE(cv::imwrite(mediumJpeg.path(), Photo(2000, 1500)));
    ASSERT_TRUE(cv::imwrite(largePng.path(), large, {cv::IMWRITE_PNG_COMPRESSION, 1}));

    const struct Case {
        std::string path;
        int canvasWidth, canvasHeight, width, height;
    } cases[] = {
        {largeJpeg.path(), 1080, 1920, 2000, 1500},
        {largeJpeg.path(), 0, 0, 4000, 3000},       // canvas never set
        {mediumJpeg.path(), 1080, 1920, 2000, 1500},
        {largePng.path(), 1080, 1920, 4000, 3000},  // only JPEGs are reduced
    };
    for (const Case& c : cases) {
        TIVNativeHost host;
        if (c.canvasWidth) host.SetCanvasSize(c.canvasWidth, c.canvasHeight);
        Decoded image(host.DecodeFile(c.path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
        ASSERT_NE(image, nullptr) << c.path;
        EXPECT_EQ(image->GetBufferWidth(), c.width) << c.path << " canvas " << c.canvasWidth;
        EXPECT_EQ(image->GetBufferHeight(), c.height) << c.path << " canvas " << c.canvasWidth;
    }
}

TEST(JpegReduction, ReducedPixelsAreTheDecodersOwnInEveryFormat) {
    TempFile file("large.jpg");
    ASSERT_TRUE(cv::imwrite(file.path(), Photo(4000, 3000)));
    const cv::Mat reduced = cv::imread(file.path(), cv::IMREAD_REDUCED_COLOR_2);
    ASSERT_EQ(reduced.cols, 2000);
    const struct Case {
        e_TIVBufferPixelFormat format;
        int code, rows, type;
    } cases[] = {
        {TIV_PIXEL_FORMAT_ARGB8888, cv::COLOR_BGR2RGBA, 1500, CV_8UC4},
        {TIV_PIXEL_FORMAT_RGB565, cv::COLOR_BGR2BGR565, 1500, CV_8UC2},
        {TIV_PIXEL_FORMAT_YUV420P, cv::COLOR_BGR2YUV_I420, 2250, CV_8UC1},
    };
    TIVNativeHost host;
    host.SetCanvasSize(1080, 1920);
    for (const Case& c : cases) {
        Decoded image(host.DecodeFile(file.path().c_str(), nullptr, c.format));
        ASSERT_NE(image, nullptr) << "format " << c.format;
        cv::Mat expected;
        cv::cvtColor(reduced, expected, c.code);
        EXPECT_EQ(cv::norm(View(*image, c.rows, c.type), expected, cv::NORM_INF), 0.0)
            << "format " << c.format;
    }
}

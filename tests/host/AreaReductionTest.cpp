// The face search's own area reduction gives cv::resize's INTER_AREA result
// byte for byte wherever it claims to, and the search image made while
// converting a decoded photo is the one the full-size grey copy gave.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "host/faces/TIVAreaReduction.h"
#include "host/faces/TIVFaceSearch.h"

namespace {

cv::Mat OpenCvReduction(const cv::Mat& grey, double scale) {
    cv::Mat reduced;
    cv::resize(grey, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
    return reduced;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

// Grey noise, smooth where `smooth`: both every grey level and the long runs
// of near-equal ones that round halfway cases.
cv::Mat Grey(cv::Size size, unsigned seed, bool smooth) {
    cv::Mat grey(size, CV_8UC1);
    cv::RNG(seed).fill(grey, cv::RNG::UNIFORM, 0, 256);
    if (smooth) cv::GaussianBlur(grey, grey, cv::Size(0, 0), 9);
    return grey;
}

}  // namespace

TEST(AreaReduction, GivesOpenCvsReductionByteForByte) {
    const struct {
        cv::Size size;
        double scale;
    } cases[] = {
        {{641, 480}, 640. / 641},   {{1000, 750}, 0.64},        {{1155, 866}, 640. / 1155},
        {{1919, 1080}, 640. / 1919}, {{4000, 3000}, 0.16},       {{5490, 4372}, 640. / 5490},
        {{1283, 1283}, 640. / 1283}, {{2000, 7}, 0.32},          {{9, 1500}, 640. / 1500},
        {{700, 500}, 0.999},         {{3000, 2000}, 1. / 2.5},   {{1080, 1920}, 1. / 3},
    };
    for (const auto& c : cases)
        for (const bool smooth : {false, true}) {
            const cv::Mat grey = Grey(c.size, static_cast<unsigned>(c.size.area()), smooth);
            const TIVAreaReduction reduction(c.size, c.scale);
            const cv::Mat expected = OpenCvReduction(grey, c.scale);
            EXPECT_EQ(reduction.Size(), expected.size()) << c.size << " by " << c.scale;
            if (!reduction.Exact()) continue;
            int asked = 0;
            const cv::Mat reduced = reduction.Reduce([&](int y) {
                EXPECT_EQ(y, asked++) << "each row once, in order";
                return grey.ptr<unsigned char>(y);
            });
            EXPECT_EQ(asked, grey.rows) << c.size;
            EXPECT_TRUE(Same(reduced, expected)) << c.size << " by " << c.scale << (smooth ? ", smooth" : "");
        }
    // Random sizes and ratios, as photos come.
    std::mt19937 random(11);
    int exact = 0;
    for (int round = 0; round < 60; ++round) {
        const cv::Size size(std::uniform_int_distribution<int>(641, 3000)(random),
                            std::uniform_int_distribution<int>(200, 3000)(random));
        const double scale = 640. / std::max(size.width, size.height);
        const cv::Mat grey = Grey(size, static_cast<unsigned>(round), round % 2 == 0);
        const TIVAreaReduction reduction(size, scale);
        if (!reduction.Exact()) continue;
        ++exact;
        EXPECT_TRUE(Same(reduction.Reduce([&](int y) { return grey.ptr<unsigned char>(y); }),
                         OpenCvReduction(grey, scale)))
            << size;
    }
#if defined(__x86_64__)
    EXPECT_GE(exact, 55);
#endif
}

// Whole-number ratios are OpenCV's other path, and enlargements are no
// reduction: cv::resize stays in charge of those, as of every ratio where a
// compiler may fuse the arithmetic.
TEST(AreaReduction, LeavesWholeRatiosAndEnlargementsToOpenCv) {
    EXPECT_FALSE(TIVAreaReduction(cv::Size(1920, 1080), 1. / 3).Exact());
    EXPECT_FALSE(TIVAreaReduction(cv::Size(1280, 960), 0.5).Exact());
    EXPECT_FALSE(TIVAreaReduction(cv::Size(320, 240), 2.0).Exact());
    EXPECT_FALSE(TIVAreaReduction(cv::Size(320, 240), 1.0).Exact());
#if defined(__x86_64__)
    EXPECT_TRUE(TIVAreaReduction(cv::Size(1000, 750), 0.64).Exact());
#else
    EXPECT_FALSE(TIVAreaReduction(cv::Size(1000, 750), 0.64).Exact());
#endif
}

// The search image of a decoded photo in every format equals the one made from
// the full-size grey copy: converted whole, reduced by cv::resize, equalised.
TEST(AreaReduction, SearchImageIsTheFullSizeGreyCopysReduction) {
    const cv::Mat photo = cv::imread(SamplePhoto("messi5.jpg"));
    ASSERT_FALSE(photo.empty());
    for (const cv::Size size : {cv::Size(1155, 866), cv::Size(2001, 1333), cv::Size(866, 1155), cv::Size(1920, 1080),
                                cv::Size(600, 400)}) {
        cv::Mat bgr;
        cv::resize(photo, bgr, size, 0, 0, cv::INTER_CUBIC);
        const struct {
            e_TIVBufferPixelFormat format;
            int type;
            int toPixels;
            int toGrey;
        } formats[] = {
            {TIV_PIXEL_FORMAT_ARGB8888, CV_8UC4, cv::COLOR_BGR2RGBA, cv::COLOR_RGBA2GRAY},
            {TIV_PIXEL_FORMAT_RGB565, CV_8UC2, cv::COLOR_BGR2BGR565, cv::COLOR_BGR5652GRAY},
            {TIV_PIXEL_FORMAT_YUV420P, CV_8UC1, cv::COLOR_BGR2GRAY, -1},
        };
        for (const auto& f : formats) {
            TIVBuffer image(size.width, size.height, f.format);
            cv::Mat pixels(size.height, size.width, f.type, image.GetBuffer());
            cv::cvtColor(bgr, pixels, f.toPixels);   // for YUV420P: its luma plane
            cv::Mat grey = pixels;
            if (f.toGrey >= 0) cv::cvtColor(pixels, grey, f.toGrey);
            const double scale = 640. / std::max(size.width, size.height);
            cv::Mat reduced = grey, expected;
            if (scale < 1) reduced = OpenCvReduction(grey, scale);
            cv::equalizeHist(reduced, expected);
            EXPECT_TRUE(Same(TIVFaceSearch(image).Grey(), expected)) << size << " format " << f.format;
        }
    }
}

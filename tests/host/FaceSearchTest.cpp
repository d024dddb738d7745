// The face search split into bands of window sizes: the bands together search
// every size once, so they find exactly what one whole search finds, and the
// faces come out in one order whoever found which window first.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/faces/TIVFaceDetector.h"
#include "host/faces/TIVFaceSearch.h"

namespace {

using Faces = std::vector<std::array<int, 4>>;

Faces Rects(const std::vector<TIVImgWindowDimension>& faces) {
    Faces rects;
    for (const TIVImgWindowDimension& f : faces) rects.push_back({f.x_pos, f.y_pos, f.width, f.height});
    return rects;
}

// `bgr` as the ARGB8888 buffer a decode hands the engine.
std::unique_ptr<TIVBuffer> Argb(const cv::Mat& bgr) {
    auto image = std::make_unique<TIVBuffer>(bgr.cols, bgr.rows, TIV_PIXEL_FORMAT_ARGB8888);
    cv::Mat pixels(bgr.rows, bgr.cols, CV_8UC4, image->GetBuffer());
    cv::cvtColor(bgr, pixels, cv::COLOR_BGR2RGBA);
    return image;
}

std::vector<cv::Rect> BandWindows(const TIVFaceSearch& search, const TIVFaceCascade& cascade, int count) {
    std::vector<cv::Rect> windows;
    for (const TIVFaceBand& band : search.Bands(count, cascade)) search.Search(cascade, band, &windows);
    return windows;
}

std::unique_ptr<TIVFaceCascade> DefaultCascade() { return TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade); }

// messi5.jpg above its mirror image: two faces.
cv::Mat TwoFaces() {
    const cv::Mat messi = cv::imread(SamplePhoto("messi5.jpg"));
    cv::Mat mirrored, both;
    cv::flip(messi, mirrored, 1);
    cv::vconcat(messi, mirrored, both);
    return both;
}

}  // namespace

TEST(FaceSearch, BandsHoldEveryScaleOnceInOrder) {
    const std::unique_ptr<TIVFaceCascade> cascade = DefaultCascade();
    ASSERT_NE(cascade, nullptr);
    // The smallest face searched: the first window size of at least a 24th
    // of the search image's long side, and of at least 24 pixels.
    const struct {
        cv::Size size;
        int smallest;
    } cases[] = {{{640, 480}, 29}, {{480, 640}, 29}, {{4000, 3000}, 29}, {{560, 300}, 24}, {{100, 30}, 24}};
    for (const auto& c : cases) {
        const cv::Size size = c.size;
        const TIVBuffer image(size.width, size.height, TIV_PIXEL_FORMAT_YUV420P);
        const TIVFaceSearch search(image);
        ASSERT_TRUE(search.Searchable());
        const std::vector<TIVFaceBand> all = search.Bands(1, *cascade);
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(all[0].count, all[0].scales.size());
        EXPECT_EQ(cvRound(20 * all[0].scales.front()), c.smallest) << size;
        for (int count : {2, 3, 8, 100}) {
            const std::vector<TIVFaceBand> bands = search.Bands(count, *cascade);
            ASSERT_FALSE(bands.empty());
            EXPECT_LE(static_cast<int>(bands.size()), count);
            size_t next = 0;
            double work = 0;
            for (const TIVFaceBand& band : bands) {
                EXPECT_EQ(band.scales, all[0].scales);
                EXPECT_EQ(band.first, next);
                EXPECT_GT(band.count, 0u);
                next += band.count;
                work += band.work;
            }
            EXPECT_EQ(next, all[0].count) << size << " in " << count;
            EXPECT_DOUBLE_EQ(work, all[0].work);
        }
    }
    const TIVBuffer tiny(30, 23, TIV_PIXEL_FORMAT_YUV420P);   // no 24-pixel window fits 23 rows
    EXPECT_TRUE(TIVFaceSearch(tiny).Bands(8, *cascade).empty());
}

TEST(FaceSearch, BandsFindWhatTheWholeSearchFinds) {
    const std::unique_ptr<TIVFaceCascade> cascade = DefaultCascade();
    ASSERT_NE(cascade, nullptr);
    std::vector<cv::Mat> photos = {TwoFaces()};
    for (const char* name : {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg",
                             "squirrel_cls.jpg", "leuvenA.jpg"})
        photos.push_back(cv::imread(SamplePhoto(name)));
    size_t found = 0;
    for (const cv::Mat& photo : photos) {
        const std::unique_ptr<TIVBuffer> image = Argb(photo);
        const TIVFaceSearch search(*image);
        const Faces expected = Rects(search.Faces(BandWindows(search, *cascade, 1)));
        found += expected.size();
        for (int count : {3, 8})
            EXPECT_EQ(Rects(search.Faces(BandWindows(search, *cascade, count))), expected)
                << photo.cols << "x" << photo.rows << " in " << count << " bands";
    }
    EXPECT_EQ(found, 4u);   // messi twice, messi and the basketball player
}

TEST(FaceSearch, FacesComeInOneOrderWhateverTheOrderOfTheWindows) {
    const std::unique_ptr<TIVFaceCascade> cascade = DefaultCascade();
    ASSERT_NE(cascade, nullptr);
    const std::unique_ptr<TIVBuffer> image = Argb(TwoFaces());
    const TIVFaceSearch search(*image);
    std::vector<cv::Rect> windows = BandWindows(search, *cascade, 1);
    const Faces expected = Rects(search.Faces(windows));
    ASSERT_EQ(expected.size(), 2u);
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(windows.begin(), windows.end(), random);
        EXPECT_EQ(Rects(search.Faces(windows)), expected);
    }
}

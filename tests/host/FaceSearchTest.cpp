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
#include "host/TIVFaceCascade.h"
#include "host/TIVFaceDetector.h"
#include "host/TIVFaceSearch.h"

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

std::vector<cv::Rect> BandWindows(const TIVFaceSearch& search, TIVFaceCascade& cascade, int count) {
    std::vector<cv::Rect> windows;
    for (const TIVFaceBand& band : search.Bands(count, cascade.Window()))
        search.Search(cascade, band, &windows);
    return windows;
}

// messi5.jpg above its mirror image: two faces.
cv::Mat TwoFaces() {
    const cv::Mat messi = cv::imread(SamplePhoto("messi5.jpg"));
    cv::Mat mirrored, both;
    cv::flip(messi, mirrored, 1);
    cv::vconcat(messi, mirrored, both);
    return both;
}

}  // namespace

TEST(FaceSearch, BandsHoldEveryWindowSizeOnceInOrder) {
    const TIVBuffer image(640, 480, TIV_PIXEL_FORMAT_YUV420P);
    const TIVFaceSearch search(image);
    ASSERT_TRUE(search.Searchable());
    for (const cv::Size window : {cv::Size(20, 20), cv::Size(24, 24), cv::Size(24, 12)}) {
        const std::vector<TIVFaceBand> all = search.Bands(1, window);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_GE(std::min(all[0].smallest.width, all[0].smallest.height), 24);
        EXPECT_LE(all[0].largest.height, 480);
        for (int count : {2, 3, 8, 100}) {
            const std::vector<TIVFaceBand> bands = search.Bands(count, window);
            ASSERT_FALSE(bands.empty());
            EXPECT_LE(static_cast<int>(bands.size()), count);
            EXPECT_EQ(bands.front().smallest, all[0].smallest);
            EXPECT_EQ(bands.back().largest, all[0].largest);
            double work = 0;
            for (size_t i = 0; i < bands.size(); ++i) {
                work += bands[i].work;
                EXPECT_LE(bands[i].smallest.width, bands[i].largest.width);
                if (i == 0) continue;
                EXPECT_GT(bands[i].smallest.width, bands[i - 1].largest.width);
                EXPECT_GT(bands[i].smallest.height, bands[i - 1].largest.height);
            }
            EXPECT_DOUBLE_EQ(work, all[0].work);
        }
    }
    EXPECT_TRUE(search.Bands(8, cv::Size(640, 640)).empty());   // no window fits
}

TEST(FaceSearch, BandsFindWhatTheWholeSearchFinds) {
    std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(cascade, nullptr);
    std::vector<cv::Mat> photos = {TwoFaces()};
    for (const char* name : {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg",
                             "squirrel_cls.jpg", "leuvenA.jpg"})
        photos.push_back(cv::imread(SamplePhoto(name)));
    size_t found = 0;
    for (const cv::Mat& photo : photos) {
        const std::unique_ptr<TIVBuffer> image = Argb(photo);
        const TIVFaceSearch search(*image);
        std::vector<cv::Rect> whole;
        search.Search(*cascade, TIVFaceSearch::Whole(), &whole);
        const Faces expected = Rects(search.Faces(whole));
        found += expected.size();
        for (int count : {3, 8})
            EXPECT_EQ(Rects(search.Faces(BandWindows(search, *cascade, count))), expected)
                << photo.cols << "x" << photo.rows << " in " << count << " bands";
    }
    EXPECT_EQ(found, 4u);   // messi twice, messi and the basketball player
}

TEST(FaceSearch, FacesComeInOneOrderWhateverTheOrderOfTheWindows) {
    std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(cascade, nullptr);
    const std::unique_ptr<TIVBuffer> image = Argb(TwoFaces());
    const TIVFaceSearch search(*image);
    std::vector<cv::Rect> windows;
    search.Search(*cascade, TIVFaceSearch::Whole(), &windows);
    const Faces expected = Rects(search.Faces(windows));
    ASSERT_EQ(expected.size(), 2u);
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(windows.begin(), windows.end(), random);
        EXPECT_EQ(Rects(search.Faces(windows)), expected);
    }
}

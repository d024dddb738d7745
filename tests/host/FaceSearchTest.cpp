// The face search: every other window size split into bands, the others
// searched around the bands' windows, gives exactly the faces of the whole
// search (every size over the whole image), however the bands are split; and
// the faces come out in one order whoever found which window first.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <tuple>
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

// The windows of the search in `count` bands and around them.
std::vector<cv::Rect> BandWindows(const TIVFaceSearch& search, const TIVFaceCascade& cascade, int count) {
    std::vector<cv::Rect> windows;
    for (const TIVFaceBand& band : search.Bands(count, cascade)) search.Search(cascade, band, &windows);
    search.SearchAround(cascade, &windows);
    return windows;
}

// The windows of the whole search: every size over the whole grey copy.
std::vector<cv::Rect> WholeWindows(const TIVFaceSearch& search, const TIVFaceCascade& cascade) {
    const std::vector<float> scales = search.Scales(cascade);
    std::vector<cv::Rect> windows;
    cascade.Candidates(search.Grey(), scales, 0, scales.size(), &windows);
    return windows;
}

std::vector<cv::Rect> Sorted(std::vector<cv::Rect> windows) {
    std::sort(windows.begin(), windows.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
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

TEST(FaceSearch, BandsHoldEveryOddScaleOnceInOrder) {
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
        const std::vector<float> scales = search.Scales(*cascade);
        ASSERT_GE(scales.size(), 2u) << size;
        EXPECT_EQ(cvRound(20 * scales.front()), c.smallest) << size;
        std::vector<size_t> odd;
        for (size_t i = 1; i < scales.size(); i += 2) odd.push_back(i);
        const std::vector<TIVFaceBand> all = search.Bands(1, *cascade);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].levels, odd) << size;
        for (int count : {2, 3, 8, 100}) {
            const std::vector<TIVFaceBand> bands = search.Bands(count, *cascade);
            ASSERT_FALSE(bands.empty());
            EXPECT_LE(static_cast<int>(bands.size()), count);
            std::vector<size_t> levels;
            double work = 0;
            for (const TIVFaceBand& band : bands) {
                EXPECT_EQ(band.scales, scales);
                EXPECT_FALSE(band.levels.empty());
                levels.insert(levels.end(), band.levels.begin(), band.levels.end());
                work += band.work;
            }
            EXPECT_EQ(levels, odd) << size << " in " << count;
            EXPECT_DOUBLE_EQ(work, all[0].work);
        }
    }
    const TIVBuffer tiny(30, 23, TIV_PIXEL_FORMAT_YUV420P);   // no 24-pixel window fits 23 rows
    EXPECT_TRUE(TIVFaceSearch(tiny).Bands(8, *cascade).empty());
    // Only the 24-pixel window fits: with no other size to propose regions,
    // that one is searched whole.
    const TIVBuffer single(28, 28, TIV_PIXEL_FORMAT_YUV420P);
    const TIVFaceSearch one(single);
    ASSERT_EQ(one.Scales(*cascade).size(), 1u);
    const std::vector<TIVFaceBand> alone = one.Bands(8, *cascade);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].levels, std::vector<size_t>{0});
}

TEST(FaceSearch, FindsTheWholeSearchsFacesInAnyBands) {
    const std::unique_ptr<TIVFaceCascade> cascade = DefaultCascade();
    ASSERT_NE(cascade, nullptr);
    const std::string set = PLEXA_FACE_SET, html = "/usr/share/doc/opencv-doc/opencv4/html/";
    const cv::Mat messi = cv::imread(SamplePhoto("messi5.jpg"));
    const cv::Mat hopper = cv::imread(set + "/grace_hopper.jpg");
    cv::Mat enlarged, noise(300, 400, CV_8UC3);
    cv::resize(messi, enlarged, cv::Size(), 3, 3, cv::INTER_LINEAR);
    cv::RNG(5).fill(noise, cv::RNG::UNIFORM, 0, 256);
    std::vector<std::pair<std::string, cv::Mat>> photos = {
        {"messi above its mirror", TwoFaces()},
        {"messi enlarged 3x", enlarged},
        {"messi cropped oddly", messi(cv::Rect(101, 37, 333, 211))},
        {"grace hopper's face at the edge", hopper(cv::Rect(150, 60, 230, 190))},
        {"noise", noise},
    };
    for (const char* name : {"messi5.jpg", "basketball1.png", "basketball2.png", "building.jpg", "fruits.jpg",
                             "squirrel_cls.jpg", "leuvenA.jpg"})
        photos.push_back({name, cv::imread(SamplePhoto(name))});
    for (const std::string& path : {set + "/astronaut.png", set + "/camera.png", set + "/grace_hopper.jpg",
                                    html + "230501201_1.jpg", html + "227943776_1.jpg"})
        photos.push_back({path, cv::imread(path)});
    size_t found = 0;
    for (const auto& photo : photos) {
        ASSERT_FALSE(photo.second.empty()) << photo.first;
        const std::unique_ptr<TIVBuffer> image = Argb(photo.second);
        const TIVFaceSearch search(*image);
        const std::vector<cv::Rect> whole = Sorted(WholeWindows(search, *cascade));
        const Faces expected = Rects(search.Faces(whole));
        found += expected.size();
        for (int count : {1, 3, 8}) {
            const std::vector<cv::Rect> windows = Sorted(BandWindows(search, *cascade, count));
            // Each window once, each one the whole search's, and no face lost or added.
            EXPECT_EQ(std::adjacent_find(windows.begin(), windows.end()), windows.end()) << photo.first;
            EXPECT_TRUE(std::includes(whole.begin(), whole.end(), windows.begin(), windows.end(),
                                      [](const cv::Rect& a, const cv::Rect& b) {
                                          return std::tie(a.x, a.y, a.width, a.height) <
                                                 std::tie(b.x, b.y, b.width, b.height);
                                      }))
                << photo.first;
            EXPECT_EQ(Rects(search.Faces(windows)), expected) << photo.first << " in " << count << " bands";
        }
    }
    EXPECT_GE(found, 9u);   // the faces of the photos that hold them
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

/*
 * Runs the native host's face search on real photos and checks how many faces come back, where
 * they lie and how wide they are. The Faces helper decodes a file, hands the image to the same
 * host's FaceDetect and returns copies of the rectangles, which stay valid once the list is
 * released. Other cases call FaceDetect directly with images that must give null, or run decode
 * and search from several threads sharing one host.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "core/TIVImgWindowDimension.h"
#include "host/TIVNativeHost.h"

namespace {

struct ListDeleter {
    void operator()(TIVCollectionUtility* list) const {
        list->TIVRemoveAll();
        delete list;
    }
};
using FaceList = std::unique_ptr<TIVCollectionUtility, ListDeleter>;

std::vector<TIVImgWindowDimension> Faces(TIVNativeHost& host, const std::string& path,
                                         e_TIVBufferPixelFormat format) {
    Decoded image(host.DecodeFile(path.c_str(), nullptr, format));
    EXPECT_NE(image, nullptr) << path;
    // EXPECT_NE records a failure but carries on, so null has to be caught here before the image
    // is used.
    if (!image) return {};
    FaceList list(host.FaceDetect(image.get(), path.c_str(), nullptr));
    EXPECT_NE(list, nullptr) << path;
    std::vector<TIVImgWindowDimension> faces;
    for (int k = 0; list && k < list->TIVGetCount(); ++k)
        faces.push_back(*static_cast<TIVImgWindowDimension*>(list->TIVGetAtPosition(k)));
    return faces;
}

// Right and bottom edges are exclusive: with x_pos 200 and width 50, x = 249 is inside and 250 is
// not.
bool Contains(const TIVImgWindowDimension& r, int x, int y) {
    return x >= r.x_pos && x < r.x_pos + r.width && y >= r.y_pos && y < r.y_pos + r.height;
}

// Messi's face in messi5.jpg (548 x 342) is centred near this point.
constexpr int kFaceX = 245, kFaceY = 112;

}  // namespace

TEST(NativeHostFaces, FindsTheFaceOfARealPhotoInEveryFormat) {
    TIVNativeHost host;
    for (e_TIVBufferPixelFormat format :
         {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P}) {
        const std::vector<TIVImgWindowDimension> faces =
            Faces(host, SamplePhoto("messi5.jpg"), format);
        ASSERT_EQ(faces.size(), 1u) << "format " << format;
        EXPECT_TRUE(Contains(faces[0], kFaceX, kFaceY));
        EXPECT_GT(faces[0].width, 25);
        EXPECT_LT(faces[0].width, 60);
    }
    EXPECT_EQ(Faces(host, SamplePhoto("basketball1.png"), TIV_PIXEL_FORMAT_ARGB8888).size(), 1u);
    // Faces also returns an empty vector when the decode fails, but it has then already failed the
    // test.
    EXPECT_TRUE(Faces(host, SamplePhoto("fruits.jpg"), TIV_PIXEL_FORMAT_RGB565).empty());
}

TEST(NativeHostFaces, RectanglesAreInDecodedPixelsOfLargePhotos) {
    // Three times the sample: searched at 640 pixels wide, reported at 1644.
    cv::Mat large;
    // The empty size makes resize use the two factors: 548 x 342 becomes 1644 x 1026.
    cv::resize(cv::imread(SamplePhoto("messi5.jpg")), large, cv::Size(), 3, 3, cv::INTER_CUBIC);
    TempFile file("large.png");
    ASSERT_TRUE(cv::imwrite(file.path(), large));
    TIVNativeHost host;
    const std::vector<TIVImgWindowDimension> faces =
        Faces(host, file.path(), TIV_PIXEL_FORMAT_ARGB8888);
    ASSERT_EQ(faces.size(), 1u);
    // The expected point scales with the photo, to (735, 336), so a rectangle left in the
    // coordinates of the 640-pixel search would miss it.
    EXPECT_TRUE(Contains(faces[0], 3 * kFaceX, 3 * kFaceY));
    EXPECT_GT(faces[0].width, 3 * 25);
    EXPECT_LT(faces[0].width, 3 * 60);
    EXPECT_LE(faces[0].x_pos + faces[0].width, large.cols);
}

TEST(NativeHostFaces, ImagesItCannotSearchGiveNull) {
    TIVNativeHost host;
    EXPECT_EQ(host.FaceDetect(nullptr, "a.jpg", nullptr), nullptr);
    TIVBuffer empty(16);
    empty.SetBufferWidth(4);
    empty.SetBufferHeight(2);
    empty.SetBufferPixelFormat(TIV_PIXEL_FORMAT_RGB565);
    EXPECT_EQ(host.FaceDetect(&empty, "a.jpg", nullptr), nullptr);   // no pixels
    TIVBuffer grey(8, 8, TIV_PIXEL_FORMAT_GREY8);
    EXPECT_EQ(host.FaceDetect(&grey, "a.jpg", nullptr), nullptr);
    TIVBuffer shortOfBytes(30);   // 8 x 8 RGB565 needs 128
    shortOfBytes.SetBufferWidth(8);
    shortOfBytes.SetBufferHeight(8);
    shortOfBytes.SetBufferPixelFormat(TIV_PIXEL_FORMAT_RGB565);
    shortOfBytes.SetBufferWithValue(0);
    EXPECT_EQ(host.FaceDetect(&shortOfBytes, "a.jpg", nullptr), nullptr);

    TIVNativeHost withoutCascade("/nonexistent/cascade.xml");
    // Uses a format the other tests search successfully, so that null here points to the cascade
    // path.
    TIVBuffer image(64, 64, TIV_PIXEL_FORMAT_ARGB8888);
    image.SetBufferWithValue(128);
    EXPECT_EQ(withoutCascade.FaceDetect(&image, "a.jpg", nullptr), nullptr);
}

TEST(NativeHostFaces, DetectionsRacingTheBackgroundCascadeLoadAllFindTheFace) {
    TIVNativeHost host;
    const std::string path = SamplePhoto("messi5.jpg");
    // Sized before the threads start and not resized after: each thread writes only its own
    // element, so no lock is needed, and the joins come before the counts are read.
    std::vector<size_t> found(4, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = Faces(host, path, TIV_PIXEL_FORMAT_YUV420P).size(); });
    for (std::thread& t : threads) t.join();
    for (size_t count : found) EXPECT_EQ(count, 1u);
}

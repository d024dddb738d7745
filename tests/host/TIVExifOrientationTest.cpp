#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "HostFixtures.h"
#include "host/codecs/TIVExifOrientation.h"
#include "host/TIVNativeHost.h"
#include "pixel/TIVHostServices.h"
#include "pixel/TIVMediaUtility.h"

TEST(ExifOrientation, MapsTheTagToClockwiseDegrees) {
    const cv::Mat image(8, 8, CV_8UC3, cv::Scalar(50, 100, 150));
    const int degreesOfTag[][2] = {{1, 0},   {6, 90},  {3, 180}, {8, 270}, {2, 0},
                                   {4, 180}, {5, 270}, {7, 90},  {0, 0},   {9, 0}};
    for (const auto& c : degreesOfTag) {
        TempFile file("orientation.jpg");
        ASSERT_TRUE(WriteJpegWithOrientation(file.path(), image, c[0]));
        EXPECT_EQ(TIVExifOrientation::Degrees(file.path().c_str()), c[1]) << "tag " << c[0];
    }
}

TEST(ExifOrientation, FilesWithoutTheTagAreUpright) {
    TempFile png("plain.png");
    ASSERT_TRUE(cv::imwrite(png.path(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    EXPECT_EQ(TIVExifOrientation::Degrees(SamplePhoto("messi5.jpg").c_str()), 0);   // JFIF, no EXIF
    EXPECT_EQ(TIVExifOrientation::Degrees(png.path().c_str()), 0);
    EXPECT_EQ(TIVExifOrientation::Degrees("/nonexistent/photo.jpg"), 0);
    EXPECT_EQ(TIVExifOrientation::Degrees(nullptr), 0);
}

namespace {

// The picture as stored for Orientation `tag` when `upright` is what it shows:
// the inverse of the tag's display transform (mirrors and transposes are their
// own inverses).
cv::Mat StoredFor(const cv::Mat& upright, int tag) {
    cv::Mat stored;
    switch (tag) {
        case 2: cv::flip(upright, stored, 1); break;
        case 3: cv::rotate(upright, stored, cv::ROTATE_180); break;
        case 4: cv::flip(upright, stored, 0); break;
        case 5: cv::transpose(upright, stored); break;
        case 6: cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        case 7: cv::transpose(upright, stored); cv::rotate(stored, stored, cv::ROTATE_180); break;
        case 8: cv::rotate(upright, stored, cv::ROTATE_90_CLOCKWISE); break;
        default: stored = upright.clone(); break;
    }
    return stored;
}

// The red, green and blue of the decoded ARGB8888 pixel at (x, y).
cv::Vec3i RgbAt(const TIVBuffer& image, int x, int y) {
    const unsigned char* p = image.GetBuffer() + 4 * (static_cast<size_t>(y) * image.GetBufferWidth() + x);
    return {p[0], p[1], p[2]};
}

}  // namespace

// Every Orientation value, the mirrored ones included, decodes through the
// engine's decode front to the upright picture: four quadrants of different
// colours tell each of the eight turns and mirrors apart.
TEST(ExifOrientation, EveryValueDecodesUprightAndUnmirroredThroughTheEngine) {
    cv::Mat upright(32, 48, CV_8UC3);
    const cv::Scalar quadrants[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};   // BGR
    for (int q = 0; q < 4; ++q)
        upright(cv::Rect((q % 2) * 24, (q / 2) * 16, 24, 16)).setTo(quadrants[q]);
    TIVNativeHost host;
    TIVSetHostServices(&host);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        TempFile file("mirrored.jpg");
        ASSERT_TRUE(WriteJpegWithOrientation(file.path(), StoredFor(upright, tag), tag));
        TIVMediaUtility media;
        Decoded image(media.TIVDecode(file.path().c_str(), TIV_PIXEL_FORMAT_ARGB8888, true, nullptr));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetBufferWidth(), 48);
        ASSERT_EQ(image->GetBufferHeight(), 32);
        for (int q = 0; q < 4; ++q) {
            const cv::Vec3i rgb = RgbAt(*image, (q % 2) * 24 + 12, (q / 2) * 16 + 8);
            const cv::Scalar& bgr = quadrants[q];
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], bgr[2 - c], 40) << "quadrant " << q << " channel " << c;
        }
    }
    TIVSetHostServices(nullptr);
    host.ReleaseAll();
}

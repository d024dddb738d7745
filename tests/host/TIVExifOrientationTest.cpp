#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "HostFixtures.h"
#include "host/TIVExifOrientation.h"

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

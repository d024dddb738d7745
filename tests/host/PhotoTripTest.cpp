// A photo's path makes one trip: the decoder opens it once and every reader
// that looks at the file (the choice of reader, the reader, a fallback
// reader, the EXIF orientation) reads that one open file.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "HostFixtures.h"
#include "PathOpens.h"
#include "host/TIVNativeHost.h"

namespace {

const e_TIVBufferPixelFormat kFormats[] = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888,
                                           TIV_PIXEL_FORMAT_YUV420P};

// Each channel grows along a different direction, so a mirrored or turned copy has different
// bytes. At the sizes used here nothing wraps past 255: the largest value is 19 * 13 = 247.
cv::Mat Gradient(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 9), static_cast<uchar>(y * 13),
                                                  static_cast<uchar>((x + y) * 5));
    return image;
}

// The byte count is worked out from `a` alone; it holds for `b` because size and format are
// compared first and && stops at the first difference. A count of zero or less is never equal.
bool SameBytes(const TIVBuffer& a, const TIVBuffer& b) {
    const int size = TIVBufferByteSize(a.GetBufferWidth(), a.GetBufferHeight(), a.GetBufferPixelFormat());
    return a.GetBufferWidth() == b.GetBufferWidth() && a.GetBufferHeight() == b.GetBufferHeight() &&
           a.GetBufferPixelFormat() == b.GetBufferPixelFormat() && size > 0 &&
           std::equal(a.GetBuffer(), a.GetBuffer() + size, b.GetBuffer());
}

}  // namespace

TEST(PhotoTrip, EachDecodeOpensThePathOnceWhateverReadsTheFile) {
    const cv::Mat image = Gradient(20, 14);
    TempFile mirrored("mirrored.jpg"), turned("turned.jpg"), png("plain.png"), bmp("other.bmp"),
        cut("cut.jpg"), garbage("garbage.jpg");
    ASSERT_TRUE(WriteJpegWithOrientation(mirrored.path(), image, 2));
    ASSERT_TRUE(WriteJpegWithOrientation(turned.path(), image, 6));
    ASSERT_TRUE(cv::imwrite(png.path(), image));
    ASSERT_TRUE(cv::imwrite(bmp.path(), image));
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", image, jpeg));
    jpeg.resize(40);   // libjpeg refuses the header, imgcodecs is asked next
    // This fopen goes through the counting wrapper as well, but no watch exists yet, so writing
    // the samples adds nothing to the counts.
    FILE* file = std::fopen(cut.path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(jpeg.data(), 1, jpeg.size(), file), jpeg.size());
    std::fclose(file);
    file = std::fopen(garbage.path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture at all", file);
    std::fclose(file);
    const std::string absent = TempPath("absent.jpg");
    const struct Case {
        const std::string& path;
        bool decodes;
    } cases[] = {
        {mirrored.path(), true}, {turned.path(), true}, {png.path(), true}, {bmp.path(), true},
        {cut.path(), false},     {garbage.path(), false}, {absent, false},
    };
    TIVNativeHost host;
    for (const Case& c : cases)
        for (e_TIVBufferPixelFormat format : kFormats) {
            // A new watch for each decode starts again from 0, and it must exist before DecodeFile
            // is called.
            const PathOpens opens(c.path);
            const Decoded decoded(host.DecodeFile(c.path.c_str(), nullptr, format));
            EXPECT_EQ(decoded != nullptr, c.decodes) << c.path << " format " << format;
            // The absent file gives 1 too, as its failed open is counted; 2 would mean that some
            // reader went back to the path.
            EXPECT_EQ(opens.Count(), 1) << c.path << " format " << format;
        }
    // Four decodable files in three formats make 12. They still count although each Decoded has
    // gone out of scope, until ReleaseAll.
    EXPECT_EQ(host.LiveImages(), 4 * 3);   // the decodes that succeeded, nothing of the failed ones
    host.ReleaseAll();
}

// What is decoded, mirror included, is the file the path named when it was
// opened: a file moved over the path right after the open changes nothing.
TEST(PhotoTrip, AFileReplacedRightAfterTheOpenDecodesAsTheOpenedOne) {
    TempFile original("original.jpg"), copy("copy.jpg"), other("other.jpg"), photo("photo.jpg");
    // The original stays in place as the reference, while its identical copy is the one moved to
    // the watched path.
    ASSERT_TRUE(WriteJpegWithOrientation(original.path(), Gradient(20, 14), 2));
    ASSERT_TRUE(WriteJpegWithOrientation(copy.path(), Gradient(20, 14), 2));
    TIVNativeHost host;
    for (e_TIVBufferPixelFormat format : kFormats) {
        ASSERT_EQ(std::rename(copy.path().c_str(), photo.path().c_str()), 0);
        // The replacement is 14 wide instead of 20 and has no mirroring, so the result shows which
        // file was read.
        ASSERT_TRUE(WriteJpegWithOrientation(other.path(), Gradient(14, 20), 1));
        Decoded decoded;
        {
            // The rename runs inside the decoder's own open call, before it gets the descriptor
            // back. An open descriptor stays with the old file, so only a reader that opens the
            // path again would see the new one.
            const PathOpens opens(photo.path(), [&] { std::rename(other.path().c_str(), photo.path().c_str()); });
            decoded.reset(host.DecodeFile(photo.path().c_str(), nullptr, format));
        }
        const Decoded expected(host.DecodeFile(original.path().c_str(), nullptr, format));
        const Decoded replacement(host.DecodeFile(photo.path().c_str(), nullptr, format));
        ASSERT_NE(decoded, nullptr) << "format " << format;
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(replacement, nullptr);
        EXPECT_TRUE(SameBytes(*decoded, *expected)) << "format " << format;
        // Proves that the rename took place; without it the comparison above would pass even if
        // nothing had been replaced.
        EXPECT_EQ(replacement->GetBufferWidth(), 14) << "the path now names the other file";
        // The rename at the top of the loop used up the copy, so the next format needs a new one.
        ASSERT_TRUE(WriteJpegWithOrientation(copy.path(), Gradient(20, 14), 2));
        host.ReleaseAll();
    }
}

/*
 * Checks image writing by round trip, against OpenCV's own encoder, and on input or targets that
 * must fail. Generated canvases are written to temporary files, decoded again and compared as
 * 8-bit BGR, so one measure serves all three writable formats. The tests expect 1 for success, -1
 * for input that is refused and -2 for a file that cannot be put in place.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "host/codecs/TIVImageWriter.h"
#include "host/TIVNativeHost.h"

namespace {

// A canvas of smooth gradients (JPEG keeps them well), opaque where it has alpha.
std::unique_ptr<TIVBuffer> GradientCanvas(int width, int height, e_TIVBufferPixelFormat format) {
    cv::Mat bgr(height, width, CV_8UC3);
    // At 48 x 32 the channels peak at 188, 93 and 156, so nothing wraps. Larger canvases wrap in
    // the cast to uchar: from x = 64 on, 4 * x starts again at 0, which puts sharp edges in the
    // picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(4 * x), static_cast<uchar>(3 * y),
                          static_cast<uchar>(2 * (x + y)));
    // Indexed by the format's enum value. The -1 entries have no conversion, so a caller may pass
    // only RGB565, ARGB8888 or YUV420P.
    const int codes[] = {cv::COLOR_BGR2BGR565, -1, cv::COLOR_BGR2RGBA, -1, cv::COLOR_BGR2YUV_I420};
    cv::Mat converted;
    cv::cvtColor(bgr, converted, codes[format]);
    auto canvas = std::make_unique<TIVBuffer>(width, height, format);
    // The length comes from the canvas, so its buffer must be laid out as OpenCV's result is,
    // without row padding: 48 x 32 in RGB565 is 3072 bytes on both sides.
    std::memcpy(canvas->GetBuffer(), converted.data, static_cast<size_t>(canvas->GetBufferSize()));
    return canvas;
}

// The buffer as 8-bit BGR, through OpenCV's conversions.
cv::Mat AsBgr(const TIVBuffer& image) {
    const int w = image.GetBufferWidth(), h = image.GetBufferHeight();
    cv::Mat bgr;
    switch (image.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_RGB565:
            cv::cvtColor(cv::Mat(h, w, CV_8UC2, image.GetBuffer()), bgr, cv::COLOR_BGR5652BGR);
            break;
        case TIV_PIXEL_FORMAT_ARGB8888:
            cv::cvtColor(cv::Mat(h, w, CV_8UC4, image.GetBuffer()), bgr, cv::COLOR_RGBA2BGR);
            break;
        default:
            // I420 is one 8-bit plane to OpenCV, with the quarter-size U and V below the luma: 32
            // picture rows make a Mat of 48 rows.
            cv::cvtColor(cv::Mat(h * 3 / 2, w, CV_8UC1, image.GetBuffer()), bgr,
                         cv::COLOR_YUV2BGR_I420);
    }
    return bgr;
}

// Largest and mean absolute colour difference between a canvas and its file
// decoded back through the native host in the canvas's format; -1 when it does
// not decode back at the canvas's size.
struct Difference {
    // No real difference is negative, so -1 cannot be taken for a perfect match.
    double largest = -1, mean = -1;
};
Difference ReadBackDifference(const TIVBuffer& canvas, const std::string& path) {
    TIVNativeHost host;
    // Decoding into the canvas's own format sends both pictures through the same AsBgr conversion,
    // so its rounding applies to both sides.
    Decoded back(host.DecodeFile(path.c_str(), nullptr, canvas.GetBufferPixelFormat()));
    if (!back || back->GetBufferWidth() != canvas.GetBufferWidth() ||
        back->GetBufferHeight() != canvas.GetBufferHeight())
        return {};
    const cv::Mat a = AsBgr(canvas), b = AsBgr(*back);
    // NORM_L1 sums over the channels as well, hence the division by samples and not pixels: 48 x
    // 32 x 3 = 4608.
    return {cv::norm(a, b, cv::NORM_INF), cv::norm(a, b, cv::NORM_L1) / (a.total() * 3)};
}

}  // namespace

TEST(ImageWriter, WritesFilesThatDecodeBackToTheCanvas) {
    struct Case {
        e_TIVBufferPixelFormat format;
        const char* name;
        double largest, mean;   // tolerated differences
    } cases[] = {
        {TIV_PIXEL_FORMAT_RGB565, "canvas565.png", 0, 0},
        {TIV_PIXEL_FORMAT_ARGB8888, "canvas8888.png", 0, 0},
        {TIV_PIXEL_FORMAT_YUV420P, "canvas420.png", 3, 1},   // I420 -> BGR -> I420 rounding
        {TIV_PIXEL_FORMAT_RGB565, "canvas565.jpg", 16, 4},   // plus 5- and 6-bit truncation
        {TIV_PIXEL_FORMAT_ARGB8888, "canvas8888.JPEG", 12, 2},
        {TIV_PIXEL_FORMAT_YUV420P, "canvas420.jpg", 12, 2},
    };
    // The tolerances are 0 where PNG stores the colours exactly and grow with each lossy step. The
    // upper-case JPEG name also checks that the extension's case does not matter.
    for (const Case& c : cases) {
        auto canvas = GradientCanvas(48, 32, c.format);
        TempFile file(c.name);
        ASSERT_EQ(TIVImageWriter::Write(canvas.get(), file.path().c_str()), 1) << c.name;
        const Difference d = ReadBackDifference(*canvas, file.path());
        // Needed beside the upper bounds, because the -1 of a failed decode would satisfy both of
        // them.
        EXPECT_GE(d.largest, 0) << c.name << " did not decode back at the canvas size";
        EXPECT_LE(d.largest, c.largest) << c.name;
        EXPECT_LE(d.mean, c.mean) << c.name;
        struct stat info;
        ASSERT_EQ(stat(file.path().c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: the owner may write,
        // others may read.
        EXPECT_EQ(info.st_mode & 0777, 0644u);
    }
}

TEST(ImageWriter, JpegsDecodeToThePixelsOfOpenCvsFileOfTheCanvas) {
    for (e_TIVBufferPixelFormat format :
         {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P}) {
        // 418 rows: even, as I420's halved chroma needs, while neither 90 nor 418 is a multiple of
        // 8, so the blocks at the right and bottom edges are partly filled.
        auto canvas = GradientCanvas(90, 3 * 128 + 34, format);   // three strips and a short one
        TempFile file("strips.jpg");
        ASSERT_EQ(TIVImageWriter::Write(canvas.get(), file.path().c_str()), 1) << format;
        std::vector<unsigned char> single;
        ASSERT_TRUE(cv::imencode(".jpg", AsBgr(*canvas), single,
                                 {cv::IMWRITE_JPEG_QUALITY, TIVImageWriter::kDefaultJpegQuality}));
        const cv::Mat expected = cv::imdecode(single, cv::IMREAD_COLOR);
        const cv::Mat written = cv::imread(file.path());
        ASSERT_EQ(written.size(), expected.size()) << format;
        // Decoded pixels are compared, not file bytes, so the two files may differ in how they are
        // coded. No pixel may differ at all, which would show up a seam between strips.
        EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0.0) << format;
    }
}

TEST(ImageWriter, RefusesWhatItCannotWriteAndLeavesNoFile) {
    auto rgb = GradientCanvas(8, 8, TIV_PIXEL_FORMAT_RGB565);
    // An odd width cannot be halved for the chroma planes.
    TIVBuffer oddYuv(7, 4, TIV_PIXEL_FORMAT_YUV420P);
    oddYuv.SetBufferWithValue(0);
    TIVBuffer grey(8, 8, TIV_PIXEL_FORMAT_GREY8);
    grey.SetBufferWithValue(0);
    // Made with a size of 10 and then described as 8 x 8 RGB565, which takes 128 bytes.
    TIVBuffer shortOfBytes(10);
    shortOfBytes.SetBufferWidth(8);
    shortOfBytes.SetBufferHeight(8);
    shortOfBytes.SetBufferPixelFormat(TIV_PIXEL_FORMAT_RGB565);
    shortOfBytes.SetBufferWithValue(0);
    struct Case {
        const TIVBuffer* canvas;
        // Each case has one thing wrong: an unsupported extension, no extension, an odd width, a
        // grey format, too few bytes, no canvas.
        const char* name;
    } cases[] = {{rgb.get(), "canvas.bmp"}, {rgb.get(), "canvas"},        {&oddYuv, "odd.png"},
                 {&grey, "grey.png"},       {&shortOfBytes, "short.png"}, {nullptr, "none.png"}};
    for (const Case& c : cases) {
        TempFile file(c.name);
        EXPECT_EQ(TIVImageWriter::Write(c.canvas, file.path().c_str()), -1) << c.name;
        EXPECT_FALSE(std::ifstream(file.path()).good()) << c.name;
    }
    EXPECT_EQ(TIVImageWriter::Write(rgb.get(), nullptr), -1);
}

TEST(ImageWriter, AFailedWriteKeepsWhatWasThere) {
    auto canvas = GradientCanvas(8, 8, TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_EQ(TIVImageWriter::Write(canvas.get(), "/nonexistent/folder/out.png"), -2);

    // The target is a folder: the finished temporary file cannot replace it.
    const std::string folder = TempPath("taken.png");
    // mkdir fails on an existing folder, so one left by an aborted run stops the test here.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(TIVImageWriter::Write(canvas.get(), folder.c_str()), -2);
    struct stat info;
    EXPECT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(rmdir(folder.c_str()), 0);   // empty: no temporary file left inside or beside it
}

// Encoding makes in memory the bytes Write puts in the file, and creates no
// file; writing them directly makes the file, and refuses what it cannot write.
TEST(ImageWriter, EncodedBytesAreWhatWriteWritesAndOnlyTheDirectWriteMakesTheFile) {
    auto canvas = GradientCanvas(40, 30, TIV_PIXEL_FORMAT_ARGB8888);
    for (const char* name : {"split.jpg", "split.png"}) {
        // The names differ in their prefix but share the extension, since that is what picks the
        // encoding.
        TempFile written(std::string("whole-") + name), direct(name);
        ASSERT_EQ(TIVImageWriter::Write(canvas.get(), written.path().c_str()), 1) << name;
        std::vector<unsigned char> bytes;
        ASSERT_EQ(TIVImageWriter::Encode(canvas.get(), direct.path().c_str(), bytes), 1) << name;
        // Must come before WriteDirectly, which creates this very file.
        EXPECT_FALSE(std::ifstream(direct.path()).good()) << name;
        ASSERT_EQ(TIVImageWriter::WriteDirectly(bytes, direct.path().c_str()), 1) << name;
        std::ifstream in(direct.path(), std::ios::binary), whole(written.path(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  std::string(std::istreambuf_iterator<char>(whole), {})) << name;
    }
    std::vector<unsigned char> bytes;
    // Encode is given the path for its extension alone, so a bare name is enough to be refused.
    EXPECT_EQ(TIVImageWriter::Encode(canvas.get(), "canvas.bmp", bytes), -1);
    EXPECT_EQ(TIVImageWriter::WriteDirectly(bytes, nullptr), -1);
    EXPECT_EQ(TIVImageWriter::WriteDirectly(bytes, "/nonexistent/folder/out.png"), -2);
}

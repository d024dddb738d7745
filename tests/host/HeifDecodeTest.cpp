// HEIC and AVIF photos through the native host: which files go to libheif,
// pixels as the PNG path gives them, the orientation query, damaged files, and
// the plexa tool on them, with its HEIF module and without.
// Fixtures are encoded at test time, with heif-enc or, where a file must carry
// rotation and mirroring boxes heif-enc cannot write, with libheif's encoder;
// the orientation parser's corner cases use containers built byte by byte.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "MiniJson.h"
#include "PathOpens.h"
#include "ProcessRunner.h"
#include "host/codecs/TIVHeifDecoder.h"
#include "host/codecs/TIVPhotoFile.h"
#include "host/TIVNativeHost.h"

namespace {

// The format loops below run over these three. MirroredDecode knows their layouts: two bytes per
// pixel, four bytes per pixel, and three separate planes. A format added here needs its pixel size
// and planes described there as well.
const e_TIVBufferPixelFormat kFormats[] = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888,
                                           TIV_PIXEL_FORMAT_YUV420P};

// Uniform noise: any misplaced or altered pixel shows.
cv::Mat Noise(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    // The fixed seed makes two calls with the same size return the same pixels. The upper bound is
    // exclusive, so bytes run from 0 to 255.
    cv::RNG(7).fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// Smooth ramps with an off-centre block: what lossy coding keeps well, and
// different under every turn and mirror.
cv::Mat Ramps(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    // Blue rises with y from 60 and green with x from 40, while red stays at 128. Both ramps end
    // below 200, so the casts to uchar cannot wrap: at 24x16 the last pixel has blue 60 + 1800 /
    // 16 = 172 and green 40 + 3680 / 24 = 193.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(60 + 120 * y / height),
                                                  static_cast<uchar>(40 + 160 * x / width), 128);
    // At 24x16 the block covers columns 3 to 8 and rows 2 to 5, away from both centre lines, so a
    // turn or a mirror moves it somewhere else.
    cv::rectangle(image, cv::Rect(width / 8, height / 8, width / 4, height / 4), cv::Scalar(20, 30, 230),
                  cv::FILLED);
    return image;
}

// Runs heif-enc on `source` with `options`; true when it wrote `out`.
bool HeifEnc(const std::string& source, const std::string& out, std::vector<std::string> options) {
    // `options` is taken by value, so the output and source arguments are appended to a copy and
    // the caller's list can be used again.
    options.insert(options.end(), {"-o", out, source});
    const ProcessResult run = RunProcess(PLEXA_HEIF_ENC, options);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void;
    // callers turn the false result into a fatal failure themselves.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.exitCode == 0 && std::ifstream(out).good();
}

// `image` written as a PNG, then encoded by heif-enc into `out`.
bool EncodeWithHeifEnc(const cv::Mat& image, const std::string& out,
                       const std::vector<std::string>& options) {
    // The PNG is named after the target's last path component, so "odd.heic" goes through
    // "odd.heic.png"; imwrite needs the .png ending to choose its encoder. A path without a slash
    // also works, since npos + 1 is 0.
    TempFile png(out.substr(out.rfind('/') + 1) + ".png");
    return cv::imwrite(png.path(), image) && HeifEnc(png.path(), out, options);
}

// Full chroma resolution matters for Noise, whose neighbouring pixels have nothing in common that
// a shared chroma sample could keep. The list selects no codec; the AVIF case puts "-A" in front
// of its own copy.
const std::vector<std::string> kLossless = {"-L", "-p", "chroma=444", "--matrix_coefficients=0"};

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before indexing.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

// Replaces whatever the path held, which lets the truncation test write one path again for each
// length. An empty vector leaves an empty file.
bool WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

// The EXIF block ("Exif\0\0" and TIFF data) of a JPEG carrying Orientation
// `tag`, taken from the APP1 segment WriteJpegWithOrientation puts after SOI.
std::vector<unsigned char> ExifBlock(int tag) {
    TempFile jpeg("exif.jpg");
    if (!WriteJpegWithOrientation(jpeg.path(), cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(0)), tag)) return {};
    const std::vector<unsigned char> bytes = ReadAll(jpeg.path());
    // Bytes 0 and 1 are the SOI marker, so the first segment's marker sits at 2 and 3 and its
    // big-endian length at 4 and 5. Anything but APP1 there gives an empty block.
    if (bytes.size() < 6 || bytes[2] != 0xFF || bytes[3] != 0xE1) return {};
    const size_t length = static_cast<size_t>(bytes[4] << 8 | bytes[5]);   // counts itself
    // The length covers its own two bytes, so the segment ends at 4 + length and the payload
    // starts at 6. A length of 34 gives bytes 6 to 37, a payload of 32. Below 2, the end would
    // come before the start.
    if (length < 2 || bytes.size() < 4 + length) return {};
    return std::vector<unsigned char>(bytes.begin() + 6, bytes.begin() + 4 + static_cast<long>(length));
}

// One deleter with an overload per libheif type, so the pointer's type picks the matching release
// call. unique_ptr skips its deleter for null, so a pointer that a failed libheif call left null
// can be wrapped as it is.
struct HeifFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifFree>;

// The caller owns the returned image and must release it with heif_image_release, which HeifPtr
// does. The pixels are copied, so `bgr` may go away afterwards.
heif_image* HeifImageOf(const cv::Mat& bgr) {
    heif_image* image = nullptr;
    heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, bgr.cols, bgr.rows, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // A Mat header over libheif's own plane, using libheif's stride because rows may be padded
    // beyond 3 * width. Its size and type already match the conversion's result, so cvtColor
    // writes into the plane and does not allocate another buffer.
    cv::Mat rgb(bgr.rows, bgr.cols, CV_8UC3, plane, static_cast<size_t>(stride));
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return image;
}

bool Ok(heif_error error) { return error.code == heif_error_Ok; }

// Writes `bgr` as an AVIF whose primary image carries the irot/imir boxes
// libheif's encoder writes for EXIF Orientation `tag`, and an EXIF block with
// Orientation `exifTag` unless that is -1. One encoder thread: the test
// process stays free of threads it did not start.
bool WriteOrientedAvif(const std::string& path, const cv::Mat& bgr, int tag, int exifTag = -1) {
    // Each heif_init needs its heif_deinit, so this function has no early return: failures travel
    // through `written` to the end.
    heif_init(nullptr);
    bool written = false;
    {
        // Locals are destroyed in reverse order, so the image handle, options, encoder and image
        // go before the context declared first.
        HeifPtr<heif_context> context(heif_context_alloc());
        HeifPtr<heif_image> image(HeifImageOf(bgr));
        heif_encoder* rawEncoder = nullptr;
        heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder);
        // The raw pointer stays null if libheif has no AV1 encoder; the test of `encoder` below
        // then stops the chain and the function returns false.
        HeifPtr<heif_encoder> encoder(rawEncoder);
        HeifPtr<heif_encoding_options> options(heif_encoding_options_alloc());
        // heif_orientation numbers its values as EXIF does, 1 to 8, so the tag converts by a plain
        // cast.
        options->image_orientation = static_cast<heif_orientation>(tag);
        heif_image_handle* rawHandle = nullptr;
        written = encoder && Ok(heif_encoder_set_parameter_integer(encoder.get(), "threads", 1)) &&
                  Ok(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                               &rawHandle));
        // Wrapped whether or not encoding succeeded, so a handle that was handed out is released
        // on both paths.
        HeifPtr<heif_image_handle> handle(rawHandle);
        const std::vector<unsigned char> exif =
            exifTag >= 0 ? ExifBlock(exifTag) : std::vector<unsigned char>();
        // EXIF is attached to an encoded image through its handle, so this step has to come after
        // encoding and before the file is written.
        written = written &&
                  (exif.empty() || Ok(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(),
                                                                     static_cast<int>(exif.size()))));
        written = written && Ok(heif_context_write_to_file(context.get(), path.c_str()));
    }   // every libheif object is freed before the library is released
    heif_deinit();
    return written;
}

// True when two decodes hold the same geometry, format and bytes.
bool SameDecode(const TIVBuffer& a, const TIVBuffer& b) {
    // The sizes are compared before memcmp runs, which keeps the comparison within both buffers.
    return a.GetBufferWidth() == b.GetBufferWidth() && a.GetBufferHeight() == b.GetBufferHeight() &&
           a.GetBufferPixelFormat() == b.GetBufferPixelFormat() && a.GetBufferSize() == b.GetBufferSize() &&
           std::memcmp(a.GetBuffer(), b.GetBuffer(), static_cast<size_t>(a.GetBufferSize())) == 0;
}

// True when `a` is `b` mirrored left to right: each row of each plane reversed,
// pixels of 2 or 4 bytes moved whole.
bool MirroredDecode(const TIVBuffer& a, const TIVBuffer& b) {
    const int w = a.GetBufferWidth(), h = a.GetBufferHeight();
    if (w != b.GetBufferWidth() || h != b.GetBufferHeight() || a.GetBufferPixelFormat() != b.GetBufferPixelFormat())
        return false;
    // `offset` is in bytes from the start of the buffer, `width` and `height` count samples, and
    // `unit` is the number of bytes moved together as one sample.
    struct Plane {
        size_t offset;
        int width, height, unit;
    };
    const size_t luma = static_cast<size_t>(w) * h;
    const e_TIVBufferPixelFormat format = a.GetBufferPixelFormat();
    const int unit = format == TIV_PIXEL_FORMAT_RGB565 ? 2 : format == TIV_PIXEL_FORMAT_ARGB8888 ? 4 : 1;
    // For YUV420P, luma is followed by two chroma planes of a quarter of its size. At 24x16 luma
    // takes 384 bytes and the 12x8 chroma planes start at 384 and 480. The halving and the quarter
    // are exact for even sizes, which the callers use. Packed formats need just the first entry.
    const Plane planes[3] = {{0, w, h, unit}, {luma, w / 2, h / 2, 1}, {luma + luma / 4, w / 2, h / 2, 1}};
    const int count = format == TIV_PIXEL_FORMAT_YUV420P ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        const Plane& p = planes[i];
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Rows follow each other without padding, so a row starts at y * width * unit past
                // the plane's offset.
                const size_t row = p.offset + static_cast<size_t>(y) * p.width * p.unit;
                // Column x of `a` is held against column width - 1 - x of `b`: 0 against 23 in a
                // plane 24 wide. Comparing whole units keeps the byte order inside a pixel
                // unchanged, where reversing single bytes would mix up the channels.
                if (std::memcmp(a.GetBuffer() + row + static_cast<size_t>(x) * p.unit,
                                b.GetBuffer() + row + static_cast<size_t>(p.width - 1 - x) * p.unit, p.unit) != 0)
                    return false;
            }
    }
    return true;
}

// Mean absolute difference per byte of two ARGB8888 decodes of equal size.
double MeanDifference(const TIVBuffer& a, const TIVBuffer& b) {
    const int rows = a.GetBufferHeight();
    // NORM_L1 sums over the four channels, hence the 4.0 in the divisor. Alpha counts too: colours
    // off by 4 in each channel with equal alpha give (4 + 4 + 4 + 0) / 4 = 3.0, which is just too
    // much for the limit used below.
    return cv::norm(View(a, rows, CV_8UC4), View(b, rows, CV_8UC4), cv::NORM_L1) /
           (4.0 * rows * a.GetBufferWidth());
}

}  // namespace

// Compares bytes although the encoding is lossy: the reference PNG is made from the pixels the
// HEIF decode returned, not from the source picture. What remains to differ is how the two paths
// lay out and convert those pixels. The size is odd both ways, so the rounding of halved chroma
// planes is covered.
TEST(HeifDecode, GivesThePngPathsLayoutInEveryFormat) {
    const std::pair<const char*, std::vector<std::string>> files[] = {{"odd.heic", {}}, {"odd.avif", {"-A"}}};
    TIVNativeHost host;
    for (const auto& [name, options] : files) {
        TempFile heif(name), png(std::string(name) + ".png");
        ASSERT_TRUE(EncodeWithHeifEnc(Ramps(37, 25), heif.path(), options));
        // The same pixels as a PNG, through the OpenCV path.
        Decoded argb(host.DecodeFile(heif.path().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
        ASSERT_NE(argb, nullptr) << name;
        cv::Mat bgr;
        // The conversion reads the ARGB8888 buffer as bytes in the order R, G, B, A. Alpha is
        // dropped and the order turned to BGR, which imwrite expects.
        cv::cvtColor(View(*argb, argb->GetBufferHeight(), CV_8UC4), bgr, cv::COLOR_RGBA2BGR);
        ASSERT_TRUE(cv::imwrite(png.path(), bgr));
        for (e_TIVBufferPixelFormat format : kFormats) {
            Decoded expected(host.DecodeFile(png.path().c_str(), nullptr, format));
            Decoded actual(host.DecodeFile(heif.path().c_str(), nullptr, format));
            ASSERT_NE(expected, nullptr);
            ASSERT_NE(actual, nullptr) << name << " " << format;
            EXPECT_TRUE(SameDecode(*actual, *expected)) << name << " " << format;
        }
    }
    host.ReleaseAll();
}

// Encodes each source PNG to HEIF and decodes both through the same host, so the difference
// measured comes from the encoding and the HEIF path. Lossless cases are held to their worst byte,
// lossy ones to the average.
TEST(HeifDecode, StaysCloseToTheSourceWithOpaqueAlpha) {
    cv::Mat withAlpha;
    cv::cvtColor(Ramps(64, 48), withAlpha, cv::COLOR_BGR2BGRA);
    withAlpha(cv::Rect(0, 0, 32, 48)).setTo(cv::Scalar(200, 100, 50, 0));   // left half transparent
    cv::Mat deep;
    // The factor 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128 becomes
    // 0x8080. The top byte keeps the original value, so cutting back to 8 bits loses nothing.
    Ramps(64, 48).convertTo(deep, CV_16UC3, 257);
    std::vector<std::string> losslessAvif = kLossless;
    // "-A" switches heif-enc from its default HEVC to AV1; it goes into the copy, and kLossless
    // stays usable for HEIC.
    losslessAvif.insert(losslessAvif.begin(), "-A");
    struct Case {
        const char* name;
        cv::Mat source;   // what the PNG holds
        std::vector<std::string> options;
        bool lossless;   // heif-enc's lossless mode still rounds through YCbCr: off by one at most
    } cases[] = {
        {"lossless.heic", Noise(40, 30), kLossless, true},
        {"lossless.avif", Noise(40, 30), losslessAvif, true},
        {"photo.heic", Ramps(64, 48), {}, false},
        {"photo.avif", Ramps(64, 48), {"-A"}, false},
        {"odd.heic", Ramps(45, 29), {}, false},   // odd sizes are kept whole
        {"ten-bit.heic", deep, {"-b", "10"}, false},
        {"alpha.heic", withAlpha, {}, false},   // colour kept, transparency dropped
    };
    TIVNativeHost host;
    for (const Case& c : cases) {
        TempFile png(std::string(c.name) + ".png"), heif(c.name);
        ASSERT_TRUE(cv::imwrite(png.path(), c.source));
        ASSERT_TRUE(HeifEnc(png.path(), heif.path(), c.options)) << c.name;
        Decoded expected(host.DecodeFile(png.path().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
        Decoded actual(host.DecodeFile(heif.path().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(actual, nullptr) << c.name;
        // The dimensions must be settled before cv::norm, which throws on two matrices of
        // different size.
        ASSERT_EQ(actual->GetBufferWidth(), c.source.cols) << c.name;
        ASSERT_EQ(actual->GetBufferHeight(), c.source.rows) << c.name;
        const int rows = actual->GetBufferHeight();
        const double largest =
            cv::norm(View(*actual, rows, CV_8UC4), View(*expected, rows, CV_8UC4), cv::NORM_INF);
        // A lossy coder may miss single pixels by a lot, for instance along the block's edges, so
        // only the mean is bounded for those cases.
        if (c.lossless)
            EXPECT_LE(largest, 1) << c.name;
        else
            EXPECT_LT(MeanDifference(*actual, *expected), 3.0) << c.name;
        cv::Mat alpha;
        // Channel 3 is alpha. The comparison on the next line yields a mask of pixels that are not
        // fully opaque, and its count has to be zero even for the source with a transparent left
        // half.
        cv::extractChannel(View(*actual, rows, CV_8UC4), alpha, 3);
        EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << c.name;
    }
    host.ReleaseAll();
}

// Each file's name claims a format its bytes do not have. Choosing a decoder by extension would
// send it to the wrong one, so a decode of the right size is proof enough and pixels are not
// compared.
TEST(HeifDecode, RecognisesTheFormatByContentNotByName) {
    const cv::Mat image = Noise(16, 12);
    TempFile heicAsJpeg("photo.jpg"), avifAsPng("photo.png"), pngAsHeic("photo.heic");
    ASSERT_TRUE(EncodeWithHeifEnc(image, heicAsJpeg.path(), kLossless));
    ASSERT_TRUE(EncodeWithHeifEnc(image, avifAsPng.path(), {"-A"}));
    TempFile png("real.png");   // imwrite picks its encoder by name: write, then rename
    ASSERT_TRUE(cv::imwrite(png.path(), image));
    ASSERT_EQ(std::rename(png.path().c_str(), pngAsHeic.path().c_str()), 0);
    TIVNativeHost host;
    for (const TempFile* file : {&heicAsJpeg, &avifAsPng, &pngAsHeic}) {
        Decoded decoded(host.DecodeFile(file->path().c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565));
        ASSERT_NE(decoded, nullptr) << file->path();
        EXPECT_EQ(decoded->GetBufferWidth(), 16);
        EXPECT_EQ(decoded->GetBufferHeight(), 12);
    }
    host.ReleaseAll();
}

// The turn is left to the engine; a mirror (tags 2, 4, 5, 7) is undone by the decode.
TEST(HeifDecode, KeepsThePixelsAsStoredWhateverTheFileTurnsButUndoesAMirror) {
    // Wider than high, so a turn of 90 or 270 degrees applied to the pixels would show in the
    // width as well as in the content.
    const cv::Mat image = Ramps(24, 16);
    TempFile upright("upright.avif");
    ASSERT_TRUE(WriteOrientedAvif(upright.path(), image, 1));
    TIVNativeHost host;
    // Starts at 2 because tag 1 is the upright reference itself. Reference and turned file come
    // from the same picture and encoder settings, so their stored pixels can be compared byte for
    // byte.
    for (int tag = 2; tag <= 8; ++tag) {
        TempFile turned("turned.avif");
        ASSERT_TRUE(WriteOrientedAvif(turned.path(), image, tag));
        // All four mirroring tags expect the same left-to-right mirror of the reference. What then
        // remains of the orientation is a pure turn: tag 4, a top-bottom mirror, equals a
        // left-right mirror and a half turn, and the half turn is for the orientation query to
        // report.
        const bool mirrors = tag == 2 || tag == 4 || tag == 5 || tag == 7;
        for (e_TIVBufferPixelFormat format : kFormats) {
            Decoded expected(host.DecodeFile(upright.path().c_str(), nullptr, format));
            Decoded actual(host.DecodeFile(turned.path().c_str(), nullptr, format));
            ASSERT_NE(expected, nullptr);
            ASSERT_NE(actual, nullptr) << "tag " << tag;
            // Still 24 for tags 5 to 8, which would make the upright picture 16 wide.
            EXPECT_EQ(actual->GetBufferWidth(), 24);
            EXPECT_TRUE(mirrors ? MirroredDecode(*actual, *expected) : SameDecode(*actual, *expected))
                << "tag " << tag << " format " << format;
        }
        host.ReleaseAll();
    }
}

// The pixels, the boxes that turn them and the EXIF block libheif finds are
// all read from the one open of the path.
TEST(HeifDecode, OpensThePathOnceForThePixelsAndTheMirror) {
    const cv::Mat image = Ramps(24, 16);
    // `tag` sets the boxes and `exifTag` the EXIF block. In the second case tag 1 asks for no turn
    // or mirror, so the mirror can be learnt from EXIF alone.
    const struct Case {
        const char* name;
        int tag, exifTag;
    } cases[] = {{"mirrored by its boxes", 2, -1}, {"mirrored by its EXIF tag", 1, 2}};
    TIVNativeHost host;
    for (const Case& c : cases) {
        TempFile upright("upright.avif"), mirrored("mirrored.avif");
        ASSERT_TRUE(WriteOrientedAvif(upright.path(), image, 1));
        ASSERT_TRUE(WriteOrientedAvif(mirrored.path(), image, c.tag, c.exifTag));
        for (e_TIVBufferPixelFormat format : kFormats) {
            Decoded expected(host.DecodeFile(upright.path().c_str(), nullptr, format));
            // Set up after the reference decode and just before the one under test, and new for
            // each format, so the count belongs to a single decode.
            const PathOpens opens(mirrored.path());
            Decoded actual(host.DecodeFile(mirrored.path().c_str(), nullptr, format));
            ASSERT_NE(expected, nullptr);
            ASSERT_NE(actual, nullptr) << c.name;
            EXPECT_TRUE(MirroredDecode(*actual, *expected)) << c.name << " format " << format;
            EXPECT_EQ(opens.Count(), 1) << c.name << " format " << format;
        }
        host.ReleaseAll();
    }
}

TEST(HeifDecode, DecodesAndAnswersOnSeveralThreadsAtOnce) {
    TempFile heic("shared.heic"), avif("shared.avif");
    ASSERT_TRUE(EncodeWithHeifEnc(Ramps(32, 24), heic.path(), {}));
    ASSERT_TRUE(WriteOrientedAvif(avif.path(), Ramps(32, 24), 6));
    const std::pair<std::string, int> files[] = {{heic.path(), 0}, {avif.path(), 90}};
    TIVNativeHost host;
    // The threads make no gtest assertions; a correct answer raises this counter, and a failed
    // decode or wrong angle shows as a total below 8, from four threads with two files each.
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (const auto& [path, degrees] : files) {
                Decoded image(host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_YUV420P));
                // The null check comes first, so a failed decode is not dereferenced and merely
                // goes uncounted. The query gets the key of the image just decoded.
                if (image && image->GetBufferWidth() == 32 &&
                    host.GetImageOrientation(path.c_str(), image->GetKey(), nullptr) == degrees)
                    ++answered;
            }
        });
    // The lambdas hold references to the locals above, so the threads must end before the counter
    // is read, the host releases its images and those locals go out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, 8);
    host.ReleaseAll();
}

TEST(HeifOrientation, ReportsTheFilesTurnAsTheExifTagWouldBe) {
    // Pairs of EXIF tag and clockwise degrees. For mirrored tags the angle is what is left once
    // the decode has undone a left-right mirror: tag 2 leaves nothing, 4 a half turn, 5 leaves 270
    // and 7 leaves 90.
    const int degreesOfTag[][2] = {{1, 0}, {6, 90}, {3, 180}, {8, 270}, {2, 0}, {4, 180}, {5, 270}, {7, 90}};
    TIVNativeHost host;
    for (const auto& c : degreesOfTag) {
        TempFile file("oriented.avif");
        ASSERT_TRUE(WriteOrientedAvif(file.path(), Ramps(8, 8), c[0]));
        EXPECT_EQ(host.GetImageOrientation(file.path().c_str(), 1, nullptr), c[1]) << "tag " << c[0];
    }
}

// The tag reaches the HEIC by way of a JPEG, whose EXIF block heif-enc carries over. The angles
// match those for boxes. Tag 0 is no valid orientation and has to read as upright.
TEST(HeifOrientation, ReadsTheExifTagOfAFileWithoutTransformation) {
    const int degreesOfTag[][2] = {{6, 90}, {3, 180}, {8, 270}, {5, 270}, {7, 90}, {1, 0}, {0, 0}};
    TIVNativeHost host;
    for (const auto& c : degreesOfTag) {
        TempFile jpeg("exif.jpg"), heic("exif.heic");
        ASSERT_TRUE(WriteJpegWithOrientation(jpeg.path(), Ramps(16, 16), c[0]));
        ASSERT_TRUE(HeifEnc(jpeg.path(), heic.path(), {}));
        EXPECT_EQ(host.GetImageOrientation(heic.path().c_str(), 1, nullptr), c[1]) << "tag " << c[0];
    }
}

TEST(HeifOrientation, TheFilesTransformationOverridesItsExifTag) {
    // The two sources in a case would give different angles, so the result tells which one was
    // used: 6 over 3 must give 90 and not 180, 2 over 6 must give 0 and not 90.
    struct Case {
        int transformation, exif, degrees;
    } cases[] = {
        {6, 3, 90},    // both present: the boxes win
        {2, 6, 0},     // a mirror alone still decides, and carries no turn
        {1, 8, 270},   // no boxes: the EXIF tag decides
    };
    TIVNativeHost host;
    for (const Case& c : cases) {
        TempFile file("both.avif");
        ASSERT_TRUE(WriteOrientedAvif(file.path(), Ramps(8, 8), c.transformation, c.exif));
        EXPECT_EQ(host.GetImageOrientation(file.path().c_str(), 1, nullptr), c.degrees)
            << c.transformation << " over " << c.exif;
    }
}

namespace {

// Byte-level HEIF containers for the orientation parser: a 'ftyp' and a
// 'meta' holding 'pitm' and 'iprp' (properties and their associations), no
// image data.
std::string Be(uint64_t value, int bytes) {
    // Most significant byte first, as the container format stores its numbers: Be(0x200, 4) is 00
    // 00 02 00. Bits beyond `bytes` are dropped.
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}
// The size field counts the 8-byte header too: an empty box says 8 and an irot with its single
// byte says 9. `type` must be exactly four characters for that to hold.
std::string BoxOf(const std::string& type, const std::string& body) {
    return Be(8 + body.size(), 4) + type + body;
}
// A version byte and 24 bits of flags come before the body, so even an empty full box is 12 bytes
// long.
std::string FullBoxOf(const std::string& type, int version, int flags, const std::string& body) {
    return BoxOf(type, Be(version, 1) + Be(flags, 3) + body);
}

// One item's entry in 'ipma'. The order of `indexes` is the order in which the properties apply,
// which the transpose and transverse cases depend on.
struct Association {
    uint32_t item;
    std::vector<int> indexes;   // 1-based into the property list
    int missingIndexes = 0;     // indexes the count claims beyond those written
};

// The test table fills this by position, in the order primary, the two versions, flags,
// properties, associations and missing entries. Moving a field would change the meaning of the
// rows, so a new one belongs at the end.
struct Container {
    uint32_t primary = 1;
    int pitmVersion = 0;
    int ipmaVersion = 0;
    int ipmaFlags = 0;   // 1: 16-bit property indexes
    std::vector<std::string> properties;
    std::vector<Association> associations;
    int missingEntries = 0;   // entries the count claims beyond those written
};

// The box counts quarter turns anticlockwise while the query answers in clockwise degrees: Irot(1)
// is reported as 270 and Irot(3) as 90.
std::string Irot(int quartersAnticlockwise) { return BoxOf("irot", Be(quartersAnticlockwise, 1)); }
// Axis 0 swaps top and bottom, axis 1 left and right.
std::string Imir(int axis) { return BoxOf("imir", Be(axis, 1)); }

std::string ContainerBytes(const Container& c) {
    std::string ipco;
    // Each property is a complete box already, so joining them is enough; a property's position in
    // this list, counted from 1, is the index associations use.
    for (const std::string& p : c.properties) ipco += p;
    // `missingEntries` raises the count without writing anything: one association and 3 missing
    // entries claim 4 and supply 1.
    std::string entries = Be(c.associations.size() + c.missingEntries, 4);
    for (const Association& a : c.associations) {
        // Item numbers take two bytes in version 0 and four from version 1 on, while the number of
        // indexes is one byte in both.
        entries += Be(a.item, c.ipmaVersion < 1 ? 2 : 4) + Be(a.indexes.size() + a.missingIndexes, 1);
        // The top bit of each index marks the property as essential, and the rest is the index: 1
        // is written as 0x81, and 200 in the 16-bit form as 0x80C8. The 8-bit form therefore has
        // room for indexes up to 127.
        for (int index : a.indexes)
            entries += Be(0x80u << (c.ipmaFlags & 1 ? 8 : 0) | index, c.ipmaFlags & 1 ? 2 : 1);
    }
    // After "pict" the handler box has twelve reserved bytes and an empty name's terminating zero,
    // which makes the 13 zeros.
    const std::string meta =
        FullBoxOf("hdlr", 0, 0, std::string(4, '\0') + "pict" + std::string(13, '\0')) +
        FullBoxOf("pitm", c.pitmVersion, 0, Be(c.primary, c.pitmVersion == 0 ? 2 : 4)) +
        BoxOf("iprp", BoxOf("ipco", ipco) + FullBoxOf("ipma", c.ipmaVersion, c.ipmaFlags, entries));
    return BoxOf("ftyp", "heic" + Be(0, 4) + "mif1heic") + FullBoxOf("meta", 0, 0, meta);
}

}  // namespace

TEST(HeifOrientation, ComposesTheBoxesInTheirOrderForThePrimaryImageOnly) {
    // Irot(3) is 90 degrees clockwise. The query describes a mirror followed by a turn, and moving
    // a mirror ahead of a turn reverses the turn. So turn then mirror is reported as 270, and
    // mirror then turn as 90.
    const std::vector<std::string> turnAndMirror = {Irot(3), Imir(1)};
    std::vector<std::string> manyThenTurn(199, BoxOf("free", ""));   // an index beyond 8 bits
    manyThenTurn.push_back(Irot(3));
    // In the faulty rows, what can still be read counts. With indexes 0, 5 and 1 on a single
    // property, 0 and 5 name nothing and 1 still turns by 90. With four entries claimed, the one
    // present is used. An entry claiming three indexes but holding one is given up, and the answer
    // is 0. An irot without its byte is passed over for the next property.
    struct Case {
        const char* name;
        Container container;
        int degrees;
    } cases[] = {
        {"quarter turn anticlockwise", {1, 0, 0, 0, {Irot(1)}, {{1, {1}}}}, 270},
        {"half turn", {1, 0, 0, 0, {Irot(2)}, {{1, {1}}}}, 180},
        {"top-bottom mirror", {1, 0, 0, 0, {Imir(0)}, {{1, {1}}}}, 180},
        {"left-right mirror", {1, 0, 0, 0, {Imir(1)}, {{1, {1}}}}, 0},
        {"turn, then mirror: transpose", {1, 0, 0, 0, turnAndMirror, {{1, {1, 2}}}}, 270},
        {"mirror, then turn: transverse", {1, 0, 0, 0, turnAndMirror, {{1, {2, 1}}}}, 90},
        {"another item's boxes", {1, 0, 0, 0, {Irot(2), Irot(1)}, {{2, {2}}, {1, {1}}}}, 180},
        {"16-bit indexes, 32-bit items", {70000, 1, 1, 1, manyThenTurn, {{70000, {200}}}}, 90},
        {"index 0 and past the list", {1, 0, 0, 0, {Irot(3)}, {{1, {0, 5, 1}}}}, 90},
        {"count beyond the entries", {1, 0, 0, 0, {Irot(3)}, {{1, {1}}}, 3}, 90},
        {"associations cut short", {1, 0, 0, 0, {Irot(3)}, {{1, {1}, 2}}}, 0},
        {"empty irot", {1, 0, 0, 0, {BoxOf("irot", ""), Irot(2)}, {{1, {1, 2}}}}, 180},
        {"no association", {1, 0, 0, 0, {Irot(3)}, {{2, {1}}}}, 0},
    };
    TIVNativeHost host;
    for (const Case& c : cases) {
        TempFile file("boxes.heic");
        const std::string bytes = ContainerBytes(c.container);
        ASSERT_TRUE(WriteAll(file.path(), std::vector<unsigned char>(bytes.begin(), bytes.end())));
        EXPECT_EQ(host.GetImageOrientation(file.path().c_str(), 1, nullptr), c.degrees) << c.name;
        // The containers hold no image data, so the decode must fail although the orientation
        // could be read: the query does not depend on a decodable picture.
        EXPECT_EQ(host.DecodeFile(file.path().c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565), nullptr) << c.name;
    }
}

TEST(HeifDecode, DamagedOrTruncatedFilesGiveNullAndAnUprightOrKnownTurn) {
    TempFile heic("whole.heic"), avif("whole.avif");
    ASSERT_TRUE(EncodeWithHeifEnc(Ramps(32, 24), heic.path(), {}));
    ASSERT_TRUE(WriteOrientedAvif(avif.path(), Ramps(32, 24), 6));
    TIVNativeHost host;
    for (const TempFile* whole : {&heic, &avif}) {
        const std::vector<unsigned char> bytes = ReadAll(whole->path());
        ASSERT_GT(bytes.size(), 40u);
        ASSERT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
        // A box starts with its big-endian size, so the size of 'ftyp' at byte 0 is also the
        // offset of the next box, which the assertion below requires to be 'meta'.
        const size_t metaAt = static_cast<size_t>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
        ASSERT_EQ(std::string(bytes.begin() + metaAt + 4, bytes.begin() + metaAt + 8), "meta");
        const size_t metaEnd = metaAt + (bytes[metaAt] << 24 | bytes[metaAt + 1] << 16 |
                                         bytes[metaAt + 2] << 8 | bytes[metaAt + 3]);
        // The whole file's answer is the standard for its shortened copies. The HEIC has no turn,
        // so it reads 0 at any length; the AVIF, made with tag 6, is the one that shows the step
        // from 0 to 90.
        const int turn = host.GetImageOrientation(whole->path().c_str(), 1, nullptr);
        TempFile cut("cut.heic");
        // Tries each length from the empty file up to one byte short of the whole.
        for (size_t length = 0; length < bytes.size(); ++length) {
            ASSERT_TRUE(
                WriteAll(cut.path(), std::vector<unsigned char>(bytes.begin(), bytes.begin() + length)));
            EXPECT_EQ(host.DecodeFile(cut.path().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888), nullptr)
                << whole->path() << " cut at " << length;
            // The orientation lives in 'meta', so it must be known as soon as that box is
            // complete, even with the image data missing, and be 0 before that.
            EXPECT_EQ(host.GetImageOrientation(cut.path().c_str(), 1, nullptr), length >= metaEnd ? turn : 0)
                << whole->path() << " cut at " << length;
        }
    }
    EXPECT_EQ(host.GetImageOrientation(avif.path().c_str(), 1, nullptr), 90);

    // The image data of a whole file overwritten: the AV1 decoder rejects it.
    std::vector<unsigned char> garbled = ReadAll(avif.path());
    const std::string text(garbled.begin(), garbled.end());
    // Skips the type of the last 'mdat' box, so its size, its type and the boxes before it stay
    // intact and the file still parses up to the image data.
    const size_t data = text.rfind("mdat") + 4;
    ASSERT_LT(data, garbled.size());
    // The Mat wraps the vector's own memory, so the fill changes `garbled` in place. Its fixed
    // seed gives the same damage on each run.
    cv::Mat imageData(1, static_cast<int>(garbled.size() - data), CV_8UC1, garbled.data() + data);
    cv::RNG(3).fill(imageData, cv::RNG::UNIFORM, 0, 256);
    TempFile damaged("damaged.avif"), headerOnly("header.heic");
    ASSERT_TRUE(WriteAll(damaged.path(), garbled));
    // A leading box that is enough to send the file to libheif, with nothing behind it to decode.
    const std::string ftyp = BoxOf("ftyp", "heic" + Be(0, 4) + "mif1heic");
    ASSERT_TRUE(WriteAll(headerOnly.path(), std::vector<unsigned char>(ftyp.begin(), ftyp.end())));
    for (const TempFile* bad : {&damaged, &headerOnly})
        for (e_TIVBufferPixelFormat format : kFormats)
            EXPECT_EQ(host.DecodeFile(bad->path().c_str(), nullptr, format), nullptr) << bad->path();
    // Failed decodes must not leave images registered with the host. There is no ReleaseAll before
    // this check, since releasing first would hide one that was left.
    EXPECT_EQ(host.LiveImages(), 0);
}

TEST(HeifTool, MakesACollageFromHeicAvifAndJpegPhotos) {
    const cv::Mat messi = cv::imread(SamplePhoto("messi5.jpg")),
                  fruits = cv::imread(SamplePhoto("fruits.jpg"));
    ASSERT_FALSE(messi.empty());
    ASSERT_FALSE(fruits.empty());
    TempFile heic("a.heic"), avif("b.avif"), out("out.jpg");
    ASSERT_TRUE(EncodeWithHeifEnc(messi, heic.path(), {}));
    ASSERT_TRUE(EncodeWithHeifEnc(fruits, avif.path(), {"-A"}));
    const std::string jpeg = SamplePhoto("building.jpg");
    const ProcessResult run = RunProcess(PLEXA_TOOL, {"create", heic.path(), avif.path(), jpeg, "-o",
                                                      out.path(), "--size", "600x400", "--json", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const cv::Mat collage = cv::imread(out.path());
    EXPECT_EQ(collage.cols, 600);
    EXPECT_EQ(collage.rows, 400);
    // Keyed by path, so the check does not depend on the order in which the tool lists the photos.
    const std::map<std::string, cv::Size> sizes = {
        {heic.path(), messi.size()}, {avif.path(), fruits.size()}, {jpeg, cv::imread(jpeg).size()}};
    const JsonValue photos = ParseJson(run.out)["photos"];
    ASSERT_EQ(photos.Size(), 3u);
    for (size_t i = 0; i < photos.Size(); ++i) {
        const JsonValue& photo = photos[i];
        // Fatal, because sizes.at on the next line throws for a path that is not in the map.
        ASSERT_EQ(sizes.count(photo["path"].text), 1u) << photo["path"].text;
        const cv::Size size = sizes.at(photo["path"].text);
        EXPECT_EQ(photo["image"]["width"].Int(), size.width) << photo["path"].text;
        EXPECT_EQ(photo["image"]["height"].Int(), size.height) << photo["path"].text;
    }
}

TEST(HeifFileType, SendsAFileToLibheifByItsLeadingBoxAndMainBrand) {
    const std::string brands = Be(0, 4) + "mif1heic";   // minor version, compatible brands
    // The first twelve bytes decide: box size, type and main brand. The size is not judged, so 0
    // and 0xFFFFFFFF both pass, and compatible brands are ignored. A start too short to hold the
    // main brand is still handed to libheif, but an empty one is not.
    struct Case {
        const char* name;
        std::string start;
        bool heif;
    } cases[] = {
        {"heic", BoxOf("ftyp", "heic" + brands), true},
        {"heix", BoxOf("ftyp", "heix" + brands), true},
        {"mif1", BoxOf("ftyp", "mif1" + brands), true},
        {"msf1", BoxOf("ftyp", "msf1" + brands), true},
        {"avif", BoxOf("ftyp", "avif" + Be(0, 4) + "mif1miaf"), true},
        {"avis", BoxOf("ftyp", "avis" + brands), true},
        {"hevc sequence", BoxOf("ftyp", "hevc" + brands), true},
        {"vvic", BoxOf("ftyp", "vvic" + brands), true},
        {"main brand only", BoxOf("ftyp", "heic"), true},
        {"MP4", BoxOf("ftyp", "isom" + Be(0x200, 4) + "isomiso2avc1mp41"), false},
        {"MP4 listing heic as compatible", BoxOf("ftyp", "isom" + brands), false},
        {"mif2 (not read by this libheif)", BoxOf("ftyp", "mif2" + brands), false},
        {"brand in capitals", BoxOf("ftyp", "HEIC" + brands), false},
        {"box type in capitals", BoxOf("FTYP", "heic" + brands), false},
        {"ftyp not first", BoxOf("free", "") + BoxOf("ftyp", "heic" + brands), false},
        {"zero box size", Be(0, 4) + "ftypheic" + brands, true},
        {"huge declared size", Be(0xFFFFFFFF, 4) + "ftypheic" + brands, true},
        {"box cut inside the brand", (Be(24, 4) + "ftyphei"), true},    // libheif decides, and refuses
        {"box cut after its type", (Be(24, 4) + "ftyp"), true},
        {"seven bytes of anything", "\xFF\xD8\xFF\xE0\x00\x10J", true},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 13), false},
        {"PNG", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const auto* start = reinterpret_cast<const unsigned char*>(c.start.data());
        // Checked once on the bytes in memory and once through TIVPhotoFile below, so the head it
        // reads from disk has to lead to the same choice.
        EXPECT_EQ(TIVHeifDecoder::Recognises(start, c.start.size()), c.heif) << c.name;
        TempFile file("start.bin");
        ASSERT_TRUE(WriteAll(file.path(), std::vector<unsigned char>(c.start.begin(), c.start.end())));
        const TIVPhotoFile photo(file.path().c_str());
        EXPECT_EQ(TIVHeifDecoder::Recognises(photo.Head(), photo.HeadSize()), c.heif) << c.name << " as a file";
    }
    // A path that does not exist must count as not HEIF, the same answer as for a null start of
    // length 0.
    const std::string absentPath = TempPath("absent.heic");
    const TIVPhotoFile absent(absentPath.c_str());
    EXPECT_FALSE(TIVHeifDecoder::Recognises(absent.Head(), absent.HeadSize()));
    EXPECT_FALSE(TIVHeifDecoder::Recognises(nullptr, 0));
}

namespace {

// A copy of the plexa tool in a tree of its own whose lib/ holds, under the
// HEIF module's name, a library without the module's entry point: the tool
// finds that file first and must refuse it.
struct ToolWithBrokenHeifModule {
    // Declared before `tool`, whose initialiser uses it; members are initialised in declaration
    // order.
    std::string root = TempPath("broken-heif-tree");
    std::string tool = root + "/bin/plexa";

    ToolWithBrokenHeifModule() {
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/lib");
        // Two steps up from the built tool's own path, past its directory, lead to the root that
        // has lib/ beside it.
        const std::string builtLib = std::filesystem::path(PLEXA_TOOL).parent_path().parent_path() / "lib";
        // copy_file throws if the target exists, so the tree must not be there from an earlier
        // run; the destructor removes it.
        std::filesystem::copy_file(PLEXA_TOOL, tool);
        // A real shared library, not a garbage file, so loading it can succeed and the refusal has
        // to come from the entry point it lacks.
        std::filesystem::copy_file(builtLib + "/libplexa_imgcodecs.so", root + "/lib/libplexa_heif.so");
    }
    ~ToolWithBrokenHeifModule() { std::filesystem::remove_all(root); }
};

}  // namespace

TEST(HeifTool, AnUnusableHeifModuleFailsThePhotoClearly) {
    TempFile heic("photo.heic"), out("out.jpg");
    ASSERT_TRUE(EncodeWithHeifEnc(Ramps(32, 24), heic.path(), {}));
    // Must outlive the run below, since its destructor deletes the tool being run.
    const ToolWithBrokenHeifModule broken;
    // The second photo is an ordinary JPEG that does not need the module, which leaves the HEIC as
    // the cause of the failure.
    const ProcessResult run = RunProcess(broken.tool, {"create", heic.path(), SamplePhoto("fruits.jpg"), "-o",
                                                       out.path(), "--no-faces", "-vv"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Two messages are required: the host's, which names the module it could not load, and the
    // tool's, which names the photo that failed.
    EXPECT_NE(run.err.find("NativeHost: cannot load libplexa_heif.so"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("plexa: cannot decode photo '" + heic.path() + "'"), std::string::npos) << run.err;
    // A failed run must not leave an output file behind.
    EXPECT_FALSE(std::ifstream(out.path()).good());
}

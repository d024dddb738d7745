// The native host's own JPEG and PNG readers and writers against OpenCV's
// imgcodecs (which uses the same libjpeg and libpng): the same pixels for every
// kind of file, the same JPEG bytes, the formats left to the imgcodecs module,
// and damaged or hostile files refused cleanly.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <png.h>
#include <zlib.h>

#include "HostFixtures.h"
#include "ProcessRunner.h"
#include "host/codecs/TIVJpegCodec.h"
#include "host/codecs/TIVPhotoFile.h"
#include "host/TIVNativeHost.h"
#include "host/codecs/TIVPngCodec.h"

namespace {

// A photo-like BGR image: the messi sample at the given size.
cv::Mat Photo(int width, int height) {
    cv::Mat photo;
    cv::resize(cv::imread(SamplePhoto("messi5.jpg")), photo, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return photo;
}

// `bgr` as the striped encoder reads it (the source shares its pixels).
TIVJpegCodec::Source BgrSource(const cv::Mat& bgr) {
    TIVJpegCodec::Source source;
    source.width = bgr.cols;
    source.height = bgr.rows;
    // Capturing the Mat by value keeps a reference to its pixels, so a source made from a
    // temporary such as Photo(40, 600) stays valid. The scratch vector is not needed, as the rows
    // already lie in memory.
    source.band = [bgr](int first, int, std::vector<unsigned char>&) { return bgr.ptr<unsigned char>(first); };
    return source;
}

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // The stream is a temporary, so the file is flushed and closed by the time this statement ends
    // and can be read at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A CMYK JPEG (as print workflows write them), which OpenCV writes no longer.
bool WriteCmykJpeg(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Set before jpeg_create_compress, which already reports its errors through this handler.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so this follows it. For CMYK input libjpeg keeps the
    // file in CMYK, with no conversion to YCbCr.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    while (info.next_scanline < info.image_height) {
        // A pattern that differs by column, row and channel, so swapped channels or shifted rows
        // show up. Column 1 of row 2 has 37 + 22 + 60 = 119 in channel 1.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                row[static_cast<size_t>(x) * 4 + c] =
                    static_cast<unsigned char>((x * 37 + static_cast<int>(info.next_scanline) * 11 + c * 60) & 255);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

// An interlaced palette PNG with a transparent entry: a layout OpenCV never writes.
bool WriteInterlacedPalettePng(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back to this point, so it
    // has to be set before the calls that write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    // Sixteen distinct colours, as 4-bit indices can address; entry 15 is (240, 30, 105), so no
    // product leaves the byte range.
    for (int i = 0; i < 16; ++i)
        palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 15),
                      static_cast<png_byte>(i * 7)};
    png_set_PLTE(png, info, palette, 16);
    // One alpha value covers palette index 0 alone; the entries without a value count as opaque.
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    // Adam7 takes seven passes. The full set of rows is offered in each one, and libpng picks the
    // pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    // Two 4-bit pixels share a byte, so a width of 37 needs 19 bytes, the last one half used.
    std::vector<png_byte> row(static_cast<size_t>((width + 1) / 2));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            // The index of a pixel is (x + y) modulo 16, with the left pixel in the high half. In
            // row 1, byte 2 holds the pixels 4 and 5 and becomes 0x56.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<png_byte>(((y + 2 * i) & 15) << 4 | ((y + 2 * i + 1) & 15));
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A file to test with: `name` also ends the temporary path, and its extension tells cv::imwrite
// which encoder to use. `write` returns false when the file could not be made.
struct FileCase {
    const char* name;
    std::function<bool(const std::string&)> write;
};

// The files every reader must agree with OpenCV on, written into the test's folder.
std::vector<FileCase> FilesOfEveryKind() {
    const cv::Mat photo = Photo(123, 77);   // odd sizes: no row or block padding hides
    cv::Mat grey, grey16, bgr16, bgra;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    // A factor of 257 repeats the byte, 0x12 becoming 0x1212, so 255 maps exactly to 65535.
    grey.convertTo(grey16, CV_16U, 257.0);
    // The added 3 turns 0x12 into 0x1215, which tells a reader that keeps the high byte from one
    // that keeps the low byte. Values past 65535 saturate.
    photo.convertTo(bgr16, CV_16U, 257.0, 3.0);   // low bytes not all equal to the high ones
    cv::cvtColor(photo, bgra, cv::COLOR_BGR2BGRA);
    // Dropping alpha, as IMREAD_COLOR does, must leave (200, 100, 50) here; a reader that blended
    // with the alpha would give another colour.
    bgra(cv::Rect(10, 10, 40, 30)).setTo(cv::Scalar(200, 100, 50, 0));   // colour under full transparency
    // The lambdas capture the Mats by value, and each copy holds a reference to the pixels, so the
    // writers still work after this function has returned.
    return {
        {"baseline.jpg", [=](const std::string& p) { return cv::imwrite(p, photo); }},
        {"progressive.jpg",
         [=](const std::string& p) { return cv::imwrite(p, photo, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}); }},
        {"grey.jpg", [=](const std::string& p) { return cv::imwrite(p, grey); }},
        {"cut-in-scan.jpg",
         [=](const std::string& p) {
             std::vector<unsigned char> bytes;
             if (!cv::imencode(".jpg", photo, bytes)) return false;
             bytes.resize(bytes.size() * 2 / 3);   // libjpeg completes it, with a warning
             WriteBytes(p, bytes);
             return true;
         }},
        {"cmyk.jpg", [](const std::string& p) { return WriteCmykJpeg(p, 45, 31); }},
        {"colour.png", [=](const std::string& p) { return cv::imwrite(p, photo); }},
        {"grey.png", [=](const std::string& p) { return cv::imwrite(p, grey); }},
        {"grey16.png", [=](const std::string& p) { return cv::imwrite(p, grey16); }},
        {"colour16.png", [=](const std::string& p) { return cv::imwrite(p, bgr16); }},
        {"alpha.png", [=](const std::string& p) { return cv::imwrite(p, bgra); }},
        {"bilevel.png", [=](const std::string& p) { return cv::imwrite(p, grey, {cv::IMWRITE_PNG_BILEVEL, 1}); }},
        {"palette-interlaced.png", [](const std::string& p) { return WriteInterlacedPalettePng(p, 37, 29); }},
        {"photo.bmp", [=](const std::string& p) { return cv::imwrite(p, photo); }},
        {"photo.tiff", [=](const std::string& p) { return cv::imwrite(p, photo); }},
        {"photo.webp", [=](const std::string& p) { return cv::imwrite(p, photo, {cv::IMWRITE_WEBP_QUALITY, 90}); }},
        {"photo.ppm", [=](const std::string& p) { return cv::imwrite(p, photo); }},
    };
}

}  // namespace

// Every kind of file in the two packed formats (JPEGs go straight from libjpeg
// into them): the bytes OpenCV's own conversion of imread's image gives.
TEST(ImageCodecs, EveryKindOfPhotoDecodesToOpenCvsOwnPixels) {
    const struct Format {
        e_TIVBufferPixelFormat format;
        int conversion, type;
    } formats[] = {{TIV_PIXEL_FORMAT_ARGB8888, cv::COLOR_BGR2RGBA, CV_8UC4},
                   {TIV_PIXEL_FORMAT_RGB565, cv::COLOR_BGR2BGR565, CV_8UC2}};
    TIVNativeHost host;
    for (const FileCase& c : FilesOfEveryKind()) {
        TempFile file(c.name);
        ASSERT_TRUE(c.write(file.path())) << c.name;
        const cv::Mat bgr = cv::imread(file.path(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        ASSERT_FALSE(bgr.empty()) << c.name;
        for (const Format& f : formats) {
            Decoded image(host.DecodeFile(file.path().c_str(), nullptr, f.format));
            // Recorded without ending the test, so the remaining formats and files are still
            // tried, and a null image is not used below.
            if (!image) {
                ADD_FAILURE() << c.name << " did not decode in format " << f.format;
                continue;
            }
            cv::Mat expected;
            cv::cvtColor(bgr, expected, f.conversion);
            const cv::Mat actual = View(*image, image->GetBufferHeight(), f.type);
            // The sizes are compared first because cv::norm throws when they differ. A maximum
            // difference of 0 means that every channel of every pixel is equal.
            EXPECT_TRUE(actual.size() == expected.size() && cv::norm(actual, expected, cv::NORM_INF) == 0.0)
                << c.name << " in format " << f.format;
        }
    }
}

// The sizes sit just above each limit, with long side against long and short against short.
// Libjpeg rounds up, so 1601 x 1203 becomes 801 x 602 at a half, 401 x 301 at a quarter and 201 x
// 151 at an eighth, each still covering its canvas. For 700 x 500 a quarter would be too small, so
// the half is expected.
TEST(ImageCodecs, JpegsAreReducedByLibjpegItself) {
    TempFile file("large.jpg");
    ASSERT_TRUE(cv::imwrite(file.path(), Photo(1601, 1203)));
    const struct Case {
        int canvasWidth, canvasHeight, mode;
    } cases[] = {
        {0, 0, cv::IMREAD_COLOR},
        {700, 500, cv::IMREAD_REDUCED_COLOR_2},
        {300, 400, cv::IMREAD_REDUCED_COLOR_4},   // upright canvas: long side against long side
        {150, 200, cv::IMREAD_REDUCED_COLOR_8},
    };
    for (const Case& c : cases) {
        const cv::Mat expected = cv::imread(file.path(), c.mode);
        TIVPhotoFile photo(file.path().c_str());
        const cv::Mat actual = TIVJpegCodec::Read(photo, c.canvasWidth, c.canvasHeight);
        ASSERT_EQ(actual.size(), expected.size()) << "canvas " << c.canvasWidth;
        EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0.0) << "canvas " << c.canvasWidth;
    }
}

TEST(ImageCodecs, JpegsAreWrittenByteForByteAsOpenCvWritesThem) {
    const cv::Mat photo = Photo(301, 199);
    // Equal bytes mean equal headers, quantisation tables and chroma sampling as well as equal
    // pixels. Both ends of the quality range are included; libjpeg treats 0 as 1.
    for (int quality : {95, 60, 100, 0}) {
        std::vector<unsigned char> ours, theirs;
        ASSERT_TRUE(TIVJpegCodec::Encode(photo, quality, ours)) << quality;
        ASSERT_TRUE(cv::imencode(".jpg", photo, theirs, {cv::IMWRITE_JPEG_QUALITY, quality})) << quality;
        EXPECT_EQ(ours, theirs) << "quality " << quality;
    }
}

// A strip has 128 rows, so 1300 rows make ten full strips and one of 20. The ten joins use RST0 to
// RST7 and then RST0 and RST1 again. Each size is encoded with six threads, with one thread and by
// OpenCV as a single stream, then decoded by both readers.
TEST(ImageCodecs, StripedJpegsDecodeToTheSingleStreamsPixels) {
    const struct Case {
        int width, height;
    } cases[] = {
        {301, 129},    // one row past the first strip
        {64, 256},     // strips exactly
        {97, 1300},    // eleven strips: the restart markers wrap after RST7
        {1080, 400},   // a canvas-wide image whose last strip is short
    };
    for (const Case& c : cases) {
        const cv::Mat photo = Photo(c.width, c.height);
        for (int quality : {95, 100, 5}) {
            std::vector<unsigned char> striped, onOneThread, single;
            ASSERT_TRUE(TIVJpegCodec::EncodeStrips(BgrSource(photo), quality, 6, striped)) << c.height;
            ASSERT_TRUE(TIVJpegCodec::EncodeStrips(BgrSource(photo), quality, 1, onOneThread)) << c.height;
            ASSERT_TRUE(cv::imencode(".jpg", photo, single, {cv::IMWRITE_JPEG_QUALITY, quality}));
            EXPECT_EQ(striped, onOneThread) << "the bytes depend on the thread count, " << c.height;
            // Shows that the image really was striped: were the two streams equal, the pixel
            // comparisons below would prove nothing about joining strips.
            EXPECT_NE(striped, single) << c.height;
            const cv::Mat expected = cv::imdecode(single, cv::IMREAD_COLOR);
            // Restart markers change only how the coefficients are coded, not their values, so the
            // pixels must match exactly even at quality 5.
            const cv::Mat decoded = cv::imdecode(striped, cv::IMREAD_COLOR);
            ASSERT_EQ(decoded.size(), expected.size()) << c.width << " x " << c.height;
            EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0) << c.width << " x " << c.height << " q" << quality;
            TempFile file("striped.jpg");
            WriteBytes(file.path(), striped);
            // From here to the end of the block this name hides the Mat called photo.
            TIVPhotoFile photo(file.path().c_str());
            // A canvas of 0 x 0 asks for the full size, which is what the expected image has.
            const cv::Mat read = TIVJpegCodec::Read(photo, 0, 0);
            ASSERT_EQ(read.size(), expected.size());
            EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0.0) << c.width << " x " << c.height;
        }
    }
}

TEST(ImageCodecs, AJpegOfOneStripIsTheSingleStreamByteForByte) {
    // Up to kStripRows rows there is no join and so no need for a restart marker; that height is
    // the last one to which this applies.
    for (int height : {1, 77, TIVJpegCodec::kStripRows}) {
        const cv::Mat photo = Photo(203, height);
        std::vector<unsigned char> ours, theirs;
        ASSERT_TRUE(TIVJpegCodec::EncodeStrips(BgrSource(photo), 95, 4, ours)) << height;
        ASSERT_TRUE(cv::imencode(".jpg", photo, theirs, {cv::IMWRITE_JPEG_QUALITY, 95}));
        EXPECT_EQ(ours, theirs) << height;
    }
}

TEST(ImageCodecs, StripedEncodesRefuseWhatTheyCannotEncode) {
    const cv::Mat strip = Photo(16, TIVJpegCodec::kStripRows);
    TIVJpegCodec::Source tall;   // every strip the same: no memory for the height
    tall.width = 16;
    // The frame header stores the height in two bytes, so it cannot hold more than 65535.
    tall.height = 70000;         // past JPEG's largest dimension
    tall.band = [&strip](int, int, std::vector<unsigned char>&) { return strip.data; };
    TIVJpegCodec::Source failsLate = BgrSource(Photo(40, 600));
    // Copied before band is replaced, so the new function calls the original one and not itself.
    const TIVJpegCodec::Source whole = failsLate;
    failsLate.band = [whole](int first, int count, std::vector<unsigned char>& scratch) {
        // Rows before 300 are still delivered, so the source fails partway down the image and not
        // at its start. The encoder has to report that instead of returning a shortened JPEG.
        return first >= 300 ? nullptr : whole.band(first, count, scratch);
    };
    TIVJpegCodec::Source empty = BgrSource(Photo(40, 600));
    empty.height = 0;
    TIVJpegCodec::Source noBand = BgrSource(Photo(40, 600));
    // Calling an empty std::function throws, so the encoder must refuse this source before asking
    // for any rows.
    noBand.band = nullptr;
    for (const TIVJpegCodec::Source& source : {tall, failsLate, empty, noBand}) {
        std::vector<unsigned char> bytes;
        EXPECT_FALSE(TIVJpegCodec::EncodeStrips(source, 90, 3, bytes)) << source.height;
    }
}

TEST(ImageCodecs, PngsWrittenDecodeBackExactly) {
    const cv::Mat photo = Photo(97, 61);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(TIVPngCodec::Encode(photo, bytes));
    // PNG is lossless, so no tolerance is allowed. OpenCV does the decoding, so an error shared by
    // the project's own writer and reader could not cancel out.
    EXPECT_EQ(cv::norm(cv::imdecode(bytes, cv::IMREAD_COLOR), photo, cv::NORM_INF), 0.0);
}

TEST(ImageCodecs, EncodersRefuseWhatIsNotEightBitBgr) {
    std::vector<unsigned char> bytes;
    // An empty image, two with the wrong number of channels, and one with three channels but 16
    // bits each, so checking the channel count alone is not enough.
    for (const cv::Mat& image : {cv::Mat(), cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(1)),
                                 cv::Mat(4, 4, CV_8UC1, cv::Scalar::all(1)), cv::Mat(4, 4, CV_16UC3)}) {
        EXPECT_FALSE(TIVJpegCodec::Encode(image, 90, bytes)) << image.type();
        EXPECT_FALSE(TIVPngCodec::Encode(image, bytes)) << image.type();
    }
}

TEST(ImageCodecs, DamagedAndHostileFilesAreRefusedWithoutHarm) {
    std::vector<unsigned char> jpeg, png;
    ASSERT_TRUE(cv::imencode(".jpg", Photo(64, 48), jpeg));
    ASSERT_TRUE(cv::imencode(".png", Photo(64, 48), png));
    // The cut falls inside the first quantisation table, ahead of the frame header, so the image
    // size is not known yet. A cut later, in the scan, is completed by libjpeg instead, as
    // cut-in-scan.jpg shows.
    std::vector<unsigned char> jpegHeaderCut(jpeg.begin(), jpeg.begin() + 40);
    std::vector<unsigned char> pngCut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<unsigned char> pngBadCrc = png;
    // The signature takes 8 bytes and the header chunk 25, so the next chunk starts at 33. Its
    // length fills 33 to 36 and its type 37 to 40, and the CRC covers the type.
    pngBadCrc[40] ^= 0x55;   // inside the first chunks after the header
    // A PNG whose header claims 60000 x 60000 pixels: ten gigabytes for a few bytes.
    std::vector<unsigned char> pngHuge(png.begin(), png.begin() + 33);
    // Width at 16 to 19 and height at 20 to 23, high byte first: 0x0000EA60 is 60000.
    pngHuge[16] = pngHuge[20] = 0x00;
    pngHuge[17] = pngHuge[21] = 0x00;
    pngHuge[18] = pngHuge[22] = 0xEA;
    pngHuge[19] = pngHuge[23] = 0x60;
    // The CRC covers the chunk's 4 type bytes and 13 data bytes, from offset 12. It is made valid
    // again so that the file is refused for its size and not for a wrong checksum.
    const unsigned long crc = crc32(0, &pngHuge[12], 17);
    for (int i = 0; i < 4; ++i) pngHuge[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    pngHuge.insert(pngHuge.end(), png.begin() + 33, png.end());

    const struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"header-cut.jpg", jpegHeaderCut}, {"half.png", pngCut},  {"bad-crc.png", pngBadCrc},
        {"huge.png", pngHuge},             {"empty.jpg", {}},     {"soi-only.jpg", {0xFF, 0xD8, 0xFF}},
    };
    TIVNativeHost host;
    for (const Case& c : cases) {
        TempFile file(c.name);
        WriteBytes(file.path(), c.bytes);
        TIVPhotoFile photo(file.path().c_str());
        // Each file goes to both readers whatever its name says, so each one also meets data of
        // the other format.
        EXPECT_TRUE(TIVJpegCodec::Read(photo, 0, 0).empty()) << c.name;
        EXPECT_TRUE(TIVPngCodec::Read(photo).empty()) << c.name;
        // ARGB8888: PNGs straight from libpng into a host block, released again.
        for (e_TIVBufferPixelFormat format : {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888})
            EXPECT_EQ(host.DecodeFile(file.path().c_str(), nullptr, format), nullptr) << c.name << " " << format;
        EXPECT_EQ(FileBytes(file.path()), c.bytes) << c.name << " was changed";
    }
    // A decode that took a host block before it failed must have given it back.
    EXPECT_EQ(host.LiveImages(), 0);
}

TEST(ImageCodecs, PngsReadStraightOnlyIntoArgb8888AndAGivenBlock) {
    TempFile file("photo.png");
    ASSERT_TRUE(cv::imwrite(file.path(), Photo(31, 17)));
    TIVPhotoFile photo(file.path().c_str());
    std::vector<unsigned char> block;
    // Sizes the block as requested, 4 bytes per pixel, so its size later tells whether and for
    // what dimensions it was called.
    const TIVJpegCodec::Destination into = [&](int width, int height) {
        block.assign(static_cast<size_t>(width) * height * 4, 0);
        return block.data();
    };
    EXPECT_FALSE(TIVPngCodec::ReadInto(photo, TIV_PIXEL_FORMAT_RGB565, into));
    // Still empty, so the format was refused before any memory was asked for.
    EXPECT_TRUE(block.empty());
    EXPECT_FALSE(TIVPngCodec::ReadInto(photo, TIV_PIXEL_FORMAT_ARGB8888, [](int, int) { return nullptr; }));
    // The same photo object serves every read in this test, so a refused read must leave it fit
    // for the next one.
    ASSERT_TRUE(TIVPngCodec::ReadInto(photo, TIV_PIXEL_FORMAT_ARGB8888, into));
    cv::Mat expected;
    cv::cvtColor(TIVPngCodec::Read(photo), expected, cv::COLOR_BGR2RGBA);
    // 31 x 17 pixels of 4 bytes are 2108. Checked first, as memcmp reads that many bytes from both
    // sides.
    ASSERT_EQ(block.size(), expected.total() * 4);
    EXPECT_EQ(std::memcmp(block.data(), expected.data, block.size()), 0);
}

TEST(ImageCodecs, ThePlexaToolLinksNeitherImgcodecsNorObjdetectNorLibheif) {
    // ldd also lists the libraries that other libraries pull in, so an indirect dependency would
    // be found too.
    const ProcessResult ldd = RunProcess("/usr/bin/ldd", {PLEXA_TOOL});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
    // A library that must be there shows that the listing is usable; with empty output the three
    // checks for absence would pass without meaning anything.
    EXPECT_NE(ldd.out.find("libopencv_imgproc"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libopencv_imgcodecs"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libheif"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libopencv_objdetect"), std::string::npos) << ldd.out;
}

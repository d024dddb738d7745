#include "host/codecs/TIVImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "core/TIVLoggerUtility.h"
#include "host/codecs/TIVJpegCodec.h"
#include "host/common/TIVPixelKey.h"
#include "host/codecs/TIVPngCodec.h"
#include "host/common/TIVSharedWork.h"

namespace {

// Permissions of a new image file: mkstemp's 0600 would hide it from others.
constexpr mode_t kImageFileMode = 0644;

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    return text.size() >= tail.size() &&
           strcasecmp(text.c_str() + text.size() - tail.size(), suffix) == 0;
}

enum class Encoding { kNone, kJpeg, kPng };

// The encoding the file name asks for.
Encoding EncodingOf(const std::string& path) {
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return Encoding::kJpeg;
    if (EndsWith(path, ".png")) return Encoding::kPng;
    return Encoding::kNone;
}

bool Writable(const TIVBuffer& canvas) {
    const int w = canvas.GetBufferWidth(), h = canvas.GetBufferHeight();
    const e_TIVBufferPixelFormat format = canvas.GetBufferPixelFormat();
    const bool supported = format == TIV_PIXEL_FORMAT_RGB565 ||
                           format == TIV_PIXEL_FORMAT_ARGB8888 ||
                           (format == TIV_PIXEL_FORMAT_YUV420P && w % 2 == 0 && h % 2 == 0);
    return supported && TIVHoldsItsPixels(canvas);
}

bool IsWholeCanvas(const TIVBuffer& canvas, int first, int count) {
    return first == 0 && count == canvas.GetBufferHeight();
}

// Bytes CanvasRows needs to gather rows [first, first + count): only the rows
// of part of an I420 canvas, whose three planes lie apart.
size_t GatherBytes(const TIVBuffer& canvas, int first, int count) {
    if (canvas.GetBufferPixelFormat() != TIV_PIXEL_FORMAT_YUV420P || IsWholeCanvas(canvas, first, count)) return 0;
    return static_cast<size_t>(canvas.GetBufferWidth()) * static_cast<size_t>(count) * 3 / 2;
}

// Rows [first, first + count) of the canvas as one image OpenCV can convert,
// without a copy where they lie together; the rows of part of an I420 canvas
// are gathered in `gather`, of GatherBytes (null when that is 0). For I420,
// `first` and `count` are even.
cv::Mat CanvasRows(const TIVBuffer& canvas, int first, int count, unsigned char* gather) {
    const size_t w = static_cast<size_t>(canvas.GetBufferWidth());
    unsigned char* pixels = canvas.GetBuffer();
    switch (canvas.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_RGB565: return cv::Mat(count, static_cast<int>(w), CV_8UC2, pixels + w * 2 * first);
        case TIV_PIXEL_FORMAT_ARGB8888: return cv::Mat(count, static_cast<int>(w), CV_8UC4, pixels + w * 4 * first);
        default: break;
    }
    if (gather) {
        const size_t h = static_cast<size_t>(canvas.GetBufferHeight());
        const size_t luma = w * static_cast<size_t>(count), chroma = luma / 4;
        const size_t chromaStart = w / 2 * (static_cast<size_t>(first) / 2);
        std::memcpy(gather, pixels + w * first, luma);
        std::memcpy(gather + luma, pixels + w * h + chromaStart, chroma);
        std::memcpy(gather + luma + chroma, pixels + w * h * 5 / 4 + chromaStart, chroma);
        pixels = gather;
    }
    return cv::Mat(count * 3 / 2, static_cast<int>(w), CV_8UC1, pixels);
}

int BgrConversion(e_TIVBufferPixelFormat format) {
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565: return cv::COLOR_BGR5652BGR;
        case TIV_PIXEL_FORMAT_ARGB8888: return cv::COLOR_RGBA2BGR;
        default: return cv::COLOR_YUV2BGR_I420;
    }
}

// The canvas as 8-bit BGR, the layout the PNG encoder takes.
cv::Mat ToBgr(const TIVBuffer& canvas) {
    cv::Mat bgr;
    cv::cvtColor(CanvasRows(canvas, 0, canvas.GetBufferHeight(), nullptr), bgr,
                 BgrConversion(canvas.GetBufferPixelFormat()));
    return bgr;
}

// Rows [first, first + count) as 8-bit BGR in `scratch`; null when memory runs out.
const unsigned char* BgrBand(const TIVBuffer& canvas, int first, int count, std::vector<unsigned char>& scratch) {
    const size_t bgrBytes = static_cast<size_t>(canvas.GetBufferWidth()) * static_cast<size_t>(count) * 3;
    try {
        const size_t gatherBytes = GatherBytes(canvas, first, count);
        scratch.resize(bgrBytes + gatherBytes);
        cv::Mat bgr(count, canvas.GetBufferWidth(), CV_8UC3, scratch.data());
        unsigned char* gather = gatherBytes ? scratch.data() + bgrBytes : nullptr;
        cv::cvtColor(CanvasRows(canvas, first, count, gather), bgr,
                     BgrConversion(canvas.GetBufferPixelFormat()));
    } catch (const std::exception&) {
        return nullptr;
    }
    return scratch.data();
}

// The canvas as the JPEG encoder reads it: ARGB8888 as it lies (R, G, B and
// the alpha byte skipped), the other formats converted to BGR strip by strip.
TIVJpegCodec::Source JpegSource(const TIVBuffer& canvas) {
    TIVJpegCodec::Source source;
    source.width = canvas.GetBufferWidth();
    source.height = canvas.GetBufferHeight();
    if (canvas.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_ARGB8888) {
        source.layout = TIVJpegCodec::Source::Layout::kRgbx;
        source.band = [&canvas](int first, int count, std::vector<unsigned char>&) {
            return CanvasRows(canvas, first, count, nullptr).data;
        };
    } else {
        source.band = [&canvas](int first, int count, std::vector<unsigned char>& scratch) {
            return BgrBand(canvas, first, count, scratch);
        };
    }
    return source;
}

// The encoded file; empty when encoding fails.
std::vector<unsigned char> Encode(const TIVBuffer& canvas, Encoding encoding, int jpegQuality) {
    std::vector<unsigned char> encoded;
    try {
        const bool done = encoding == Encoding::kJpeg
                              ? TIVJpegCodec::EncodeStrips(JpegSource(canvas), jpegQuality, TIVSharedWork::Cores(), encoded)
                              : TIVPngCodec::Encode(ToBgr(canvas), encoded);
        if (!done) encoded.clear();
    } catch (const std::exception&) {
        encoded.clear();   // memory exhausted converting or encoding
    }
    return encoded;
}

// Writes `bytes` to a fresh file beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    FILE* file = fchmod(fd, kImageFileMode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

// The file `path` names, encoded from `canvas` by its extension; 1, or the
// result Write gives for a canvas or name it cannot write (logged).
int EncodeFor(const TIVBuffer* canvas, const char* path, int jpegQuality, std::vector<unsigned char>& encoded) {
    if (!canvas || !path) return -1;
    const Encoding encoding = EncodingOf(path);
    if (encoding == Encoding::kNone || !Writable(*canvas)) {
        TIVDebugMsgException("NativeHost: cannot write a canvas of format %d to %s",
                             static_cast<int>(canvas->GetBufferPixelFormat()), path);
        return -1;
    }
    encoded = Encode(*canvas, encoding, jpegQuality);
    return encoded.empty() ? -2 : 1;
}

// Writes `bytes` to `path` itself, creating or truncating it.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

int Written(bool done, const char* path) {
    if (done) return 1;
    TIVDebugMsgException("NativeHost: writing %s failed", path);
    return -2;
}

}  // namespace

int TIVImageWriter::Write(const TIVBuffer* canvas, const char* path, int jpegQuality) {
    std::vector<unsigned char> encoded;
    const int result = Encode(canvas, path, encoded, jpegQuality);
    if (result != 1) return result;
    return Written(ReplaceFile(path, encoded), path);
}

int TIVImageWriter::Encode(const TIVBuffer* canvas, const char* path, std::vector<unsigned char>& bytes,
                           int jpegQuality) {
    const int result = EncodeFor(canvas, path, jpegQuality, bytes);
    return result == -2 ? Written(false, path) : result;
}

int TIVImageWriter::WriteDirectly(const std::vector<unsigned char>& bytes, const char* path) {
    if (!path) return -1;
    return Written(WriteFile(path, bytes), path);
}

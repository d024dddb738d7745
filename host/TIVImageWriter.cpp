/*
 * Encodes a canvas as JPEG or PNG, chosen by the file name, and stores it at a path. The canvas is
 * checked before its pixels are touched and encoded wholly in memory, so a failed encoding leaves
 * the disk as it was. The bytes then go to a temporary file renamed over the target, which keeps
 * an earlier image in place until the new one is complete. Write returns 1 on success, -1 for a
 * request it cannot take and -2 when encoding or storing fails.
 */
#include "host/TIVImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "core/TIVLoggerUtility.h"
#include "host/TIVJpegCodec.h"
#include "host/TIVPixelKey.h"
#include "host/TIVPngCodec.h"

namespace {

// Permissions of a new image file: mkstemp's 0600 would hide it from others.
constexpr mode_t kImageFileMode = 0644;

// Letter case is ignored, so photo.JPG counts as .jpg. The length test comes first because a
// shorter text would put the pointer before its start.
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
    // YUV420P has chroma planes of half the width and height, so both sides must be even for the
    // conversion in ToBgr.
    const bool supported = format == TIV_PIXEL_FORMAT_RGB565 ||
                           format == TIV_PIXEL_FORMAT_ARGB8888 ||
                           (format == TIV_PIXEL_FORMAT_YUV420P && w % 2 == 0 && h % 2 == 0);
    return supported && TIVHoldsItsPixels(canvas);
}

// The canvas as 8-bit BGR, the layout the encoders take.
cv::Mat ToBgr(const TIVBuffer& canvas) {
    // For YUV420P the three planes are passed as one tall grey image: a 6 by 4 canvas is 6 rows of
    // 6 bytes, 24 of luma and 12 of chroma.
    const int w = canvas.GetBufferWidth(), h = canvas.GetBufferHeight();
    unsigned char* pixels = canvas.GetBuffer();
    cv::Mat bgr;
    if (canvas.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_RGB565)
        cv::cvtColor(cv::Mat(h, w, CV_8UC2, pixels), bgr, cv::COLOR_BGR5652BGR);
    else if (canvas.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_ARGB8888)
        cv::cvtColor(cv::Mat(h, w, CV_8UC4, pixels), bgr, cv::COLOR_RGBA2BGR);
    else
        cv::cvtColor(cv::Mat(h * 3 / 2, w, CV_8UC1, pixels), bgr, cv::COLOR_YUV2BGR_I420);
    return bgr;
}

// The encoded file; empty when encoding fails.
std::vector<unsigned char> Encode(const TIVBuffer& canvas, Encoding encoding, int jpegQuality) {
    std::vector<unsigned char> encoded;
    try {
        const cv::Mat bgr = ToBgr(canvas);
        const bool done = encoding == Encoding::kJpeg ? TIVJpegCodec::Encode(bgr, jpegQuality, encoded)
                                                      : TIVPngCodec::Encode(bgr, encoded);
        // Cleared because the caller knows a failure only by an empty result.
        if (!done) encoded.clear();
    } catch (const std::exception&) {
        encoded.clear();   // memory exhausted converting or encoding
    }
    return encoded;
}

// Writes `bytes` to a fresh file beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Being in the target's directory keeps the rename within one file system, as rename requires.
    // mkstemp writes the real name over the X characters in this string.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    FILE* file = fchmod(fd, kImageFileMode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        // Without a FILE the descriptor still belongs to this function; once fdopen succeeds,
        // fclose closes it.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may be written only at this point, so a full disk can show up here. The file
    // is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

int TIVImageWriter::Write(const TIVBuffer* canvas, const char* path, int jpegQuality) {
    if (!canvas || !path) return -1;
    const std::string target(path);
    const Encoding encoding = EncodingOf(target);
    if (encoding == Encoding::kNone || !Writable(*canvas)) {
        TIVDebugMsgException("NativeHost: cannot write a canvas of format %d to %s",
                             static_cast<int>(canvas->GetBufferPixelFormat()), path);
        return -1;
    }
    const std::vector<unsigned char> encoded = Encode(*canvas, encoding, jpegQuality);
    if (encoded.empty() || !ReplaceFile(target, encoded)) {
        TIVDebugMsgException("NativeHost: writing %s failed", path);
        return -2;
    }
    return 1;
}

// JPEG reading and writing for the native host straight through libjpeg, with
// the settings OpenCV's own JPEG codec uses, so pixels (and, but for the restart
// markers of a striped encode, bytes) are the ones the rest of OpenCV would
// produce. Holds nothing between calls; any thread (EncodeStrips starts its own).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "core/TIVBuffer.h"

class TIVPhotoFile;

class TIVJpegCodec {
public:
    // True when a file's first `length` bytes start like a JPEG stream,
    // whatever its name.
    static bool Recognises(const unsigned char* head, size_t length);

    // The image of `photo`, read from its first byte, as 8-bit BGR exactly as
    // stored (EXIF orientation not applied),
    // reduced by the decoder by 1/2, 1/4 or 1/8 when it stays at least as large
    // as a canvas of `canvasWidth` x `canvasHeight` (see TIVJpegReduction).
    // Empty for a file libjpeg cannot read and for four-component (CMYK) files,
    // which are left to the general reader.
    static cv::Mat Read(TIVPhotoFile& photo, int canvasWidth, int canvasHeight);

    // Where a decode writes: given the decoded size, the first of `height`
    // rows of `width` pixels packed one after another, or null to stop.
    using Destination = std::function<unsigned char*(int width, int height)>;

    // The same decode written straight in an engine format, without a BGR
    // image between: ARGB8888 as bytes R, G, B, 255, or RGB565 (red in bits
    // 15-11), both exactly what converting Read's image gives. False, with
    // nothing promised about what was written, where Read would be empty, for
    // another format, or when `destination` gives null.
    static bool ReadInto(TIVPhotoFile& photo, int canvasWidth, int canvasHeight,
                         e_TIVBufferPixelFormat format, const Destination& destination);

    // Baseline JPEG of an 8-bit BGR image at `quality` (0-100, clamped), 4:2:0;
    // false when libjpeg fails or `bgr` is not 8-bit BGR.
    static bool Encode(const cv::Mat& bgr, int quality, std::vector<unsigned char>& bytes);

    // An image to encode, read band by band so that no converted copy of the
    // whole image is needed. `band(first, count, scratch)` gives rows [first,
    // first + count) packed one after another, in `scratch` or in the image
    // itself, or null when it cannot (the encode then fails). It is called from
    // several threads at once, each with a scratch of its own, and must not throw.
    struct Source {
        enum class Layout { kBgr, kRgbx };   // bytes B, G, R; or R, G, B and one ignored
        int width = 0;
        int height = 0;
        Layout layout = Layout::kBgr;
        std::function<const unsigned char*(int first, int count, std::vector<unsigned char>& scratch)> band;
    };

    // Rows of one strip of a striped encode: a whole number of 4:2:0 MCU rows.
    static constexpr int kStripRows = 128;

    // The same baseline JPEG as Encode, made in strips of kStripRows rows on up
    // to `threads` threads at once and joined with restart markers: its DCT
    // blocks are the single stream's, so every decoder gives exactly the single
    // stream's pixels; its bytes depend on the image only, never on `threads`.
    // An image of one strip is the single stream byte for byte. False when
    // libjpeg fails, the image is empty or too large for JPEG, or a band is null.
    static bool EncodeStrips(const Source& source, int quality, int threads, std::vector<unsigned char>& bytes);
};

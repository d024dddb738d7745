// JPEG reading and writing for the native host straight through libjpeg, with
// the settings OpenCV's own JPEG codec uses, so pixels and bytes are the ones
// the rest of OpenCV would produce. Holds nothing between calls; any thread.
#pragma once

#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "core/TIVBuffer.h"

class TIVJpegCodec {
public:
    // True when the file's content starts like a JPEG stream, whatever its name.
    static bool Recognises(const char* path);

    // The image as 8-bit BGR exactly as stored (EXIF orientation not applied),
    // reduced by the decoder by 1/2, 1/4 or 1/8 when it stays at least as large
    // as a canvas of `canvasWidth` x `canvasHeight` (see TIVJpegReduction).
    // Empty for a file libjpeg cannot read and for four-component (CMYK) files,
    // which are left to the general reader.
    static cv::Mat Read(const char* path, int canvasWidth, int canvasHeight);

    // Where a decode writes: given the decoded size, the first of `height`
    // rows of `width` pixels packed one after another, or null to stop.
    using Destination = std::function<unsigned char*(int width, int height)>;

    // The same decode written straight in an engine format, without a BGR
    // image between: ARGB8888 as bytes R, G, B, 255, or RGB565 (red in bits
    // 15-11), both exactly what converting Read's image gives. False, with
    // nothing promised about what was written, where Read would be empty, for
    // another format, or when `destination` gives null.
    static bool ReadInto(const char* path, int canvasWidth, int canvasHeight,
                         e_TIVBufferPixelFormat format, const Destination& destination);

    // Baseline JPEG of an 8-bit BGR image at `quality` (0-100, clamped), 4:2:0;
    // false when libjpeg fails or `bgr` is not 8-bit BGR.
    static bool Encode(const cv::Mat& bgr, int quality, std::vector<unsigned char>& bytes);
};

// JPEG reading and writing for the native host straight through libjpeg, with
// the settings OpenCV's own JPEG codec uses, so pixels and bytes are the ones
// the rest of OpenCV would produce. Holds nothing between calls; any thread.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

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

    // Baseline JPEG of an 8-bit BGR image at `quality` (0-100, clamped), 4:2:0;
    // false when libjpeg fails or `bgr` is not 8-bit BGR.
    static bool Encode(const cv::Mat& bgr, int quality, std::vector<unsigned char>& bytes);
};

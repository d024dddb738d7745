// PNG reading and writing for the native host straight through libpng, with
// the transformations OpenCV's own PNG codec applies, so a photo decodes to
// the pixels the rest of OpenCV would give. Holds nothing between calls; any
// thread.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

class TIVPngCodec {
public:
    // True when the file starts with the PNG signature, whatever its name.
    static bool Recognises(const char* path);

    // The image as 8-bit BGR: 16-bit samples keep their high byte, alpha and
    // transparency are dropped (the colour under them is kept), palettes and
    // grey are expanded. Empty when libpng cannot read the file.
    static cv::Mat Read(const char* path);

    // An 8-bit RGB PNG of an 8-bit BGR image, compressed for speed (a collage
    // is written once and is mostly photographs); false when libpng fails or
    // `bgr` is not 8-bit BGR.
    static bool Encode(const cv::Mat& bgr, std::vector<unsigned char>& bytes);
};

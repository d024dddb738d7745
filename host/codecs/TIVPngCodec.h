// PNG reading and writing for the native host straight through libpng, with
// the transformations OpenCV's own PNG codec applies, so a photo decodes to
// the pixels the rest of OpenCV would give. Holds nothing between calls; any
// thread.
#pragma once

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "host/codecs/TIVJpegCodec.h"

class TIVPhotoFile;

class TIVPngCodec {
public:
    // True when a file's first `length` bytes are the PNG signature, whatever
    // its name.
    static bool Recognises(const unsigned char* head, size_t length);

    // The image of `photo`, read from its first byte, as 8-bit BGR: 16-bit
    // samples keep their high byte, alpha and transparency are dropped (the
    // colour under them is kept), palettes and grey are expanded. Empty when libpng cannot read the file.
    static cv::Mat Read(TIVPhotoFile& photo);

    // The same image written straight as ARGB8888 (bytes R, G, B, 255), exactly
    // what converting Read's image gives, without a BGR image between. False,
    // with nothing promised about what was written, where Read would be empty,
    // for another format, or when `destination` gives null.
    static bool ReadInto(TIVPhotoFile& photo, e_TIVBufferPixelFormat format,
                         const TIVJpegCodec::Destination& destination);

    // An 8-bit RGB PNG of an 8-bit BGR image, compressed for speed (a collage
    // is written once and is mostly photographs); false when libpng fails or
    // `bgr` is not 8-bit BGR.
    static bool Encode(const cv::Mat& bgr, std::vector<unsigned char>& bytes);
};

// The photo formats beyond JPEG, PNG and HEIF (WebP, TIFF, BMP, the Netpbm
// formats, JPEG 2000, ...), read by OpenCV's imgcodecs in a module of our own
// loaded only when a photo needs it: imgcodecs brings more than a hundred
// libraries whose loading would otherwise take most of every plexa run's time.
// Loaded at most once per process and kept; any thread.
#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

class TIVPhotoFile;

class TIVImgcodecsModule {
public:
    // The module's file (found as TIVHostModule finds modules).
    static const char* const kFileName;
    // Its one entry point: decodes the `size` bytes of a whole file at
    // `bytes` into 8-bit BGR as stored (orientation not applied); false,
    // `bgr` empty, when imgcodecs cannot read them.
    static const char* const kEntryName;
    using Entry = bool (*)(const unsigned char* bytes, size_t size, cv::Mat* bgr);

    // The image of `photo` through the module; empty when the module cannot
    // be loaded (logged once) or cannot read the file.
    static cv::Mat Read(TIVPhotoFile& photo);
};

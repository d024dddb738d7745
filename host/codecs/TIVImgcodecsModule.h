// The photo formats beyond JPEG, PNG and HEIF (WebP, TIFF, BMP, the Netpbm
// formats, JPEG 2000, ...), read by OpenCV's imgcodecs in a module of our own
// loaded only when a photo needs it: imgcodecs brings more than a hundred
// libraries whose loading would otherwise take most of every plexa run's time.
// Loaded at most once per process and kept; any thread.
#pragma once

#include <opencv2/core.hpp>

class TIVImgcodecsModule {
public:
    // The module's file (found as TIVHostModule finds modules).
    static const char* const kFileName;
    // Its one entry point: reads `path` into 8-bit BGR as stored (orientation
    // not applied); false, `bgr` empty, when imgcodecs cannot read it.
    static const char* const kEntryName;
    using Entry = bool (*)(const char* path, cv::Mat* bgr);

    // The file's image through the module; empty when the module cannot be
    // loaded (logged once) or cannot read the file.
    static cv::Mat Read(const char* path);
};

// HEIF decoding's use of libheif, in a module of our own loaded with the first
// HEIF photo: libheif brings its HEVC and AV1 codec libraries, whose loading
// and static set-up every plexa run reading no HEIF photo would pay at start.
// Loaded at most once per process and kept; any thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

class TIVHeifModule {
public:
    // The module's file (found as TIVHostModule finds modules) and its one
    // entry point, which hands out the table below.
    static const char* const kFileName;
    static const char* const kEntryName;

    // What the module offers; every call is safe on any thread at once.
    struct Api {
        // Both read the open `file` from wherever it stands, seeking in it
        // as libheif needs, and leave it open.
        // The primary image as 8-bit BGR exactly as stored (transformations
        // not applied, alpha dropped, deeper samples reduced to 8 bits); false,
        // `bgr` empty and libheif's reason in `failure`, when it cannot be read.
        bool (*readColour)(std::FILE* file, cv::Mat* bgr, std::string* failure);
        // The primary image's first EXIF block as the file stores it (a 32-bit
        // offset to the TIFF header, then the data); false when there is none
        // or the file cannot be read.
        bool (*exifBlock)(std::FILE* file, std::vector<unsigned char>* block);
    };
    using Entry = const Api* (*)();

    // The module's table; null when it cannot be loaded (logged once).
    static const Api* Loaded();
};

// HEIF photos (HEIC and AVIF, what phones write) for the native host: whether a
// file is one (told from its first bytes, without libheif), the primary image's
// pixels as stored and its EXIF data (through TIVHeifModule, which loads libheif
// on first need), and what the file says about turning that image upright.
// Holds nothing between calls; any thread.
#pragma once

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

class TIVPhotoFile;

class TIVHeifDecoder {
public:
    // True when a file's first `length` bytes start like a HEIF file, whatever
    // its name: its leading box is 'ftyp' with a HEIF main brand, or the start
    // is too short to tell.
    static bool Recognises(const unsigned char* head, size_t length);

    // The primary image of `photo` as 8-bit BGR exactly as stored: the file's
    // rotation, mirroring and cropping are not applied, alpha is dropped,
    // deeper samples are reduced to 8 bits. Empty, with the reason logged,
    // when libheif cannot read or decode it or its module cannot be loaded.
    static cv::Mat ReadColour(TIVPhotoFile& photo);

    // The EXIF Orientation value (1-8) equal to the rotation and mirroring
    // (irot, imir) the primary image carries, taken in the order the file lists
    // them; 0 when it carries none or the file cannot be read.
    static int TransformationTag(TIVPhotoFile& photo);

    // The primary image's EXIF data from its TIFF header on; empty when the
    // image has none or the file cannot be read.
    static std::vector<unsigned char> ExifTiff(TIVPhotoFile& photo);
};

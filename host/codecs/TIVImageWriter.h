// Writes a canvas of the engine (RGB565, ARGB8888 or YUV420P) to a JPEG or PNG
// file for a native host. The canvas stays the caller's. The file is written
// beside its target under a temporary name and renamed over it only once
// complete, so a failed write never damages an existing file. Any thread; a
// JPEG is encoded in strips on every core (see TIVJpegCodec::EncodeStrips).
#pragma once

#include <vector>

#include "core/TIVBuffer.h"

class TIVImageWriter {
public:
    // JPEG quality used when none is given: visually lossless for collages.
    static constexpr int kDefaultJpegQuality = 95;

    // The encoding follows the extension: .jpg or .jpeg (JPEG), .png (PNG), in
    // any case. Colour only: the alpha byte of ARGB8888 is not written. Returns
    // 1 on success; -1 for a null argument, an unknown extension, a canvas
    // whose bytes do not cover its size, another format, or a YUV420P canvas of
    // odd width or height (I420 has none); -2 when encoding or writing fails.
    static int Write(const TIVBuffer* canvas, const char* path,
                     int jpegQuality = kDefaultJpegQuality);

    // For a caller that writes under a temporary name of its own and renames
    // it itself: Encode() makes the file's bytes in memory, the encoding chosen
    // by the extension of `path` (results as Write's, nothing written), and
    // WriteDirectly() writes them straight to `path`, created or truncated (1;
    // -1 for a null path; -2 when writing fails). The file exists only from
    // WriteDirectly() on.
    static int Encode(const TIVBuffer* canvas, const char* path, std::vector<unsigned char>& bytes,
                      int jpegQuality = kDefaultJpegQuality);
    static int WriteDirectly(const std::vector<unsigned char>& bytes, const char* path);
};

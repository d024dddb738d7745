// `plexa info`: the description stored in a collage file, as readable text or
// as one JSON object whose names scripts rely on. Reads the block with the
// engine's own collage-info reader, so a damaged block is refused the same way.
#pragma once

#include <string>
#include <vector>

#include "core/TIVBuffer.h"

// The stored description of `file` as text (or JSON); false with a one-line
// `error` when the file holds no readable collage description.
bool DescribeCollage(const std::string& file, bool json, std::string& out, std::string& error);

// The photo paths a saved collage refers to, in the order stored; false with
// `error` when the file holds no readable collage description.
bool StoredPhotos(const std::string& file, std::vector<std::string>& photos, std::string& error);

// What a saved collage decodes its photos for: the canvas size and pixel
// format it was made with, and its photos in the order stored.
struct StoredCanvas {
    int width = 0;
    int height = 0;
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_NONE;
    std::vector<std::string> photos;
};

// The StoredCanvas of `file`; false with `error` when the file holds no
// readable collage description.
bool ReadStoredCanvas(const std::string& file, StoredCanvas& canvas, std::string& error);

// `plexa info`: the description stored in a collage file, as readable text or
// as one JSON object whose names scripts rely on. Reads the block with the
// engine's own collage-info reader, so a damaged block is refused the same way.
#pragma once

#include <string>
#include <vector>

// The stored description of `file` as text (or JSON); false with a one-line
// `error` when the file holds no readable collage description.
bool DescribeCollage(const std::string& file, bool json, std::string& out, std::string& error);

// The photo paths a saved collage refers to, in the order stored; false with
// `error` when the file holds no readable collage description.
bool StoredPhotos(const std::string& file, std::vector<std::string>& photos, std::string& error);

// The canvas size a saved collage was made for; false with `error` when the
// file holds no readable collage description.
bool StoredCanvasSize(const std::string& file, int* width, int* height, std::string& error);

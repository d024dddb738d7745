// A collage request as a host makes it: file paths with optional angles, the
// number of images shown, canvas size and format and the three switches,
// turned into the TIVConfig a host hands to TIVEngineIntf::InitCollage.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/TIVBuffer.h"

class TIVConfig;

struct CollageRequest {
    explicit CollageRequest(std::vector<std::string> files) : paths(std::move(files)) {}

    std::vector<std::string> paths;
    std::vector<int> angles;   // no angle list when empty
    int shown = 0;             // images the collage shows; 0: one per path
    int width = 640;
    int height = 480;
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888;
    bool faceDetection = false;
    bool blending = true;
    bool randomPlacement = false;
};

// A new configuration without an output buffer; the caller (then the engine) owns it.
TIVConfig* NewCollageConfig(const CollageRequest& request);

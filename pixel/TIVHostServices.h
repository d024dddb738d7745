// The services a host application lends the engine: decoding a file into a
// buffer over host memory, detecting faces and reporting a photo's orientation.
// One process-wide object, installed by the host (not owned by the engine); the
// engine's threads call it concurrently, so an implementation must be thread-safe.
#pragma once

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

class TIVHostServices {
public:
    virtual ~TIVHostServices() {}
    // A new wrapper (the caller owns it) around host pixels in `format` (RGB565,
    // ARGB8888 or YUV420P) with width, height, byte size, format and key set, or
    // null on failure. The pixels stay the host's until the collage ends; the
    // caller detaches them before deleting the wrapper.
    virtual TIVBuffer* DecodeFile(const char* path, void* context,
                                  e_TIVBufferPixelFormat format) = 0;
    // A new list (the caller owns it and its items) of TIVImgWindowDimension
    // face rectangles in pixels of `image`, possibly empty, or null on failure.
    virtual TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) = 0;
    // The clockwise rotation in degrees that turns the decoded image of `path`
    // (host key `key`) upright; 0 or -1 when it cannot be told.
    virtual int GetImageOrientation(const char* path, int key, void* context) = 0;
};

void TIVSetHostServices(TIVHostServices* services);   // not owned; null removes
TIVHostServices* TIVGetHostServices();

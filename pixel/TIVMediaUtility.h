// The engine's one way to obtain pixels and faces for an image file: decodes
// through the installed TIVHostServices, turns the pixels upright in place in the
// host memory, and forwards face detection. A short-lived local object of one
// call on one thread; it owns nothing it returns.
#pragma once

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

class TIVMediaMetadata;

class TIVMediaUtility {
public:
    TIVMediaUtility();

    int TIVConstruct();
    // Clockwise degrees the user asked for the next decoded image.
    void TIVSetRotation(int angle);

    // A new wrapper (the caller owns it and detaches the host memory before
    // deleting it) over the host's pixels of `path`, turned by the host's
    // orientation plus the requested rotation when `applyOrientation` is set;
    // null when the host cannot decode the file.
    TIVBuffer* TIVDecode(const char* path, e_TIVBufferPixelFormat format, bool applyOrientation,
                         void* hostContext);

    // The clockwise turn TIVDecode gives a decoded image: the host's
    // orientation plus the requested rotation, reduced once below 360; a turn
    // of 0 or less leaves the image as decoded. Hosts that work ahead of the
    // engine use it to know the pixels the engine will see.
    static int TurnAngle(int orientation, int rotation);

    // A new[] array (the caller releases it) of the width x height RGB565 or
    // ARGB8888 pixels turned clockwise by 90, 180 or 270 degrees, or null for any
    // other format or angle. The turned size is written to newWidth and
    // newHeight for every angle and format.
    static void* Rotate(void* pixels, e_TIVBufferPixelFormat format, int width, int height,
                        int angle, int* newWidth, int* newHeight);

    // The host's face rectangles of `image` in its pixels (a new list), or null.
    TIVCollectionUtility* TIVFaceDetect(TIVBuffer* image, const char* path, void* hostContext);

    // Placeholders kept for their callers: encoding reports -2 and writes
    // nothing; metadata and resizing produce nothing.
    int TIVEncodeToFile(TIVBuffer* image, const char* path);
    TIVMediaMetadata* TIVGetMetadata(const char* path);
    TIVBuffer* TIVResize(TIVBuffer* image, int width, int height);

private:
    int m_nRotation;
};

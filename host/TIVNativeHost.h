// The desktop host services: decoding into memory this host owns (OpenCV for
// JPEG, PNG, WebP, TIFF, BMP; libheif for HEIC and AVIF), orientation from the
// EXIF tag (libexif) or the HEIF rotation and mirror boxes, OpenCV face detection. Decoded images stay valid
// until ReleaseAll(), which the owner calls when a collage ends (the engine
// never frees host memory). Install it with TIVSetHostServices; any thread.
#pragma once

#include <string>

#include "host/TIVFaceDetector.h"
#include "pixel/TIVHostImageStore.h"
#include "pixel/TIVHostServices.h"

class TIVNativeHost : public TIVHostServices {
public:
    explicit TIVNativeHost(std::string cascadePath = TIVFaceDetector::kDefaultCascade);

    // See TIVImageDecoder for the pixel layouts; `context` is not used.
    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    // Faces found in `image` itself (so in its upright pixels); `path` and
    // `context` are not used.
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    // From the file's EXIF tag, or a HEIF file's rotation and mirror boxes;
    // `key` and `context` are not used.
    int GetImageOrientation(const char* path, int key, void* context) override;

    // Frees every decoded image: wrappers over them must no longer be used.
    void ReleaseAll();
    int LiveImages() const;

private:
    TIVHostImageStore m_images;
    TIVFaceDetector m_faces;
};

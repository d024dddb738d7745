// The desktop host services: decoding into memory this host owns (OpenCV for
// JPEG, PNG, WebP, TIFF, BMP; libheif for HEIC and AVIF), orientation from the
// EXIF tag (libexif) or the HEIF rotation and mirror boxes, OpenCV face detection. Decoded images stay valid
// until ReleaseAll(), which the owner calls when a collage ends (the engine
// never frees host memory). Install it with TIVSetHostServices; any thread.
// The face cascade starts loading on a background thread at the first decode,
// so its load overlaps the decoding that precedes every face search.
#pragma once

#include <mutex>
#include <string>

#include "host/TIVFaceDetector.h"
#include "pixel/TIVHostImageStore.h"
#include "pixel/TIVHostServices.h"

class TIVNativeHost : public TIVHostServices {
public:
    explicit TIVNativeHost(std::string cascadePath = TIVFaceDetector::kDefaultCascade);

    // The canvas the photos decoded from now on are for: a JPEG far larger is
    // decoded reduced (see TIVImageDecoder). 0 x 0, the default, reduces
    // nothing. Set it before the decodes of a collage, the same for a collage
    // made and for the same collage loaded again.
    void SetCanvasSize(int width, int height);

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
    void CanvasSize(int* width, int* height) const;

    mutable std::mutex m_canvasMutex;
    int m_nCanvasWidth = 0;
    int m_nCanvasHeight = 0;
    TIVHostImageStore m_images;
    TIVFaceDetector m_faces;
};

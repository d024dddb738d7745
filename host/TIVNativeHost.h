// The desktop host services: decoding into memory this host owns (OpenCV for
// JPEG, PNG, WebP, TIFF, BMP; libheif for HEIC and AVIF), orientation from the
// EXIF tag (libexif) or the HEIF rotation and mirror boxes, OpenCV face detection. Decoded images stay valid
// until ReleaseAll(), which the owner calls when a collage ends (the engine
// never frees host memory). Install it with TIVSetHostServices; any thread.
// Prefetch() does a collage's decoding and face search ahead of the engine, on
// several threads; requests that match that work exactly are answered from it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/faces/TIVFaceDetector.h"
#include "host/TIVPhotoPrefetch.h"
#include "pixel/TIVHostImageStore.h"
#include "pixel/TIVHostServices.h"

class TIVNativeHost : public TIVHostServices {
public:
    explicit TIVNativeHost(std::string cascadePath = TIVFaceDetector::DefaultCascade());

    // Makes every OpenCV call of this process run on the thread that calls it.
    // The host spreads its photos over threads of its own (the prefetch's
    // workers, the engine's pool); OpenCV's pool beside them only starts more
    // threads that spin and yield for work, which cost a collage of six 12 MP
    // photos a sixth of its CPU time and gained no wall-clock time. A program
    // calls it once, first thing, before it starts any thread.
    static void RunLibrariesOnCallingThreads();

    // The canvas the photos decoded from now on are for: a JPEG far larger is
    // decoded reduced (see TIVImageDecoder). 0 x 0, the default, reduces
    // nothing. Set it before the decodes of a collage, the same for a collage
    // made and for the same collage loaded again.
    void SetCanvasSize(int width, int height);

    // Starts decoding `photos` in `format` for the canvas size set, and when
    // `faces` is set searching their faces, ahead of the engine (see
    // TIVPhotoPrefetch). Call it from the owner's thread, before the engine's
    // first request for them; returns at once.
    void Prefetch(const std::vector<TIVPrefetchPhoto>& photos, e_TIVBufferPixelFormat format,
                  bool faces);

    // See TIVImageDecoder for the pixel layouts; `context` is not used. A
    // prefetched decode of `path` in `format` not handed out yet is handed out
    // (waited for while under way); any other request decodes afresh. Keys
    // count the images handed out (1, 2, ...), so they follow the engine's
    // requests whatever order the prefetch decoded in.
    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    // Faces found in `image` itself (so in its upright pixels): those the
    // prefetch found in equal pixels, or else a search now; `path` and
    // `context` are not used.
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    // From the file's EXIF tag, or a HEIF file's rotation and mirror boxes;
    // `key` and `context` are not used.
    int GetImageOrientation(const char* path, int key, void* context) override;

    // Stops the prefetch and frees every decoded image: wrappers over them must
    // no longer be used. Call it from the owner's thread.
    void ReleaseAll();
    // Blocks of decoded pixels held, prefetched ones not handed out included.
    int LiveImages() const;

private:
    void CanvasSize(int* width, int* height) const;

    mutable std::mutex m_canvasMutex;
    int m_nCanvasWidth = 0;
    int m_nCanvasHeight = 0;
    std::atomic<int> m_nHandedOut{0};
    TIVHostImageStore m_images;
    TIVFaceDetector m_faces;
    TIVPhotoPrefetch m_prefetch;   // last: its workers stop before the store goes
};

// Face detection for the native host: a Haar cascade run on a reduced grey
// copy of a decoded image (see TIVFaceSearch), its scales split into bands
// searched on one thread per core, rectangles mapped back to the image's pixels.
// Owns its cascade, loaded on a background thread from StartLoading() or on
// first use; any thread may call either, detections run side by side. The
// destructor waits for a load under way.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

class TIVFaceCascade;

class TIVFaceDetector {
public:
    // The frontal-face cascade of Debian's opencv-data, as found when the host was built.
    static const char* const kDefaultCascade;
    // The cascade a host uses unless told otherwise: the file named by the
    // environment variable PLEXA_FACE_CASCADE when set and not empty, else kDefaultCascade.
    static std::string DefaultCascade();

    explicit TIVFaceDetector(std::string cascadePath = DefaultCascade());
    ~TIVFaceDetector();

    TIVFaceDetector(const TIVFaceDetector&) = delete;
    TIVFaceDetector& operator=(const TIVFaceDetector&) = delete;

    // Starts loading the cascade on a background thread unless it has been
    // started already; returns at once.
    void StartLoading();

    // A new list of TIVImgWindowDimension faces in pixels of `image` (RGB565,
    // ARGB8888 or YUV420P), possibly empty, in an order fixed by the faces
    // alone; null when the image has no pixels or another format, or the
    // cascade cannot be loaded.
    TIVCollectionUtility* Detect(const TIVBuffer& image);

private:
    // The cascade once loaded, waiting for the load; null when it failed.
    const TIVFaceCascade* Cascade();

    std::mutex m_mutex;   // guards the hand-over of the loaded cascade
    std::string m_cascadePath;
    std::once_flag m_loadStarted;
    std::future<std::unique_ptr<TIVFaceCascade>> m_pendingCascade;
    std::unique_ptr<TIVFaceCascade> m_pCascade;
};

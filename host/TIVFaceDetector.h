// Face detection for the native host: a Haar cascade of OpenCV run on a reduced
// grey copy of a decoded image, rectangles mapped back to the image's pixels.
// Owns its classifier, loaded on first use; Detect may be called from any
// thread (calls are serialised, as one classifier is not re-entrant).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

class TIVFaceDetector {
public:
    // The frontal-face cascade of Debian's opencv-data.
    static const char* const kDefaultCascade;

    explicit TIVFaceDetector(std::string cascadePath = kDefaultCascade);
    ~TIVFaceDetector();

    TIVFaceDetector(const TIVFaceDetector&) = delete;
    TIVFaceDetector& operator=(const TIVFaceDetector&) = delete;

    // A new list of TIVImgWindowDimension faces in pixels of `image` (RGB565,
    // ARGB8888 or YUV420P), possibly empty; null when the image has no pixels or
    // another format, or the cascade cannot be loaded.
    TIVCollectionUtility* Detect(const TIVBuffer& image);

private:
    struct Cascade;

    bool Load();

    std::mutex m_mutex;
    std::string m_cascadePath;
    std::unique_ptr<Cascade> m_pCascade;
    bool m_bLoadTried;
};

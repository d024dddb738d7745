/*
 * Answers the engine's requests for images, faces and orientation. Image and face requests try the
 * prefetch first and do the work afresh when it has no match. The canvas size, under its own
 * mutex, feeds both paths; changed after Prefetch(), it makes Take() refuse the images already
 * decoded.
 */
#include "host/TIVNativeHost.h"

#include <utility>

#include <opencv2/core/utility.hpp>

#include "host/codecs/TIVExifOrientation.h"
#include "host/codecs/TIVImageDecoder.h"

// 0 is OpenCV's word for "no threads of its own": every loop runs in place.
void TIVNativeHost::RunLibrariesOnCallingThreads() { cv::setNumThreads(0); }

// Members initialise in declaration order, m_faces before m_prefetch, so the path is read before
// it is moved away.
TIVNativeHost::TIVNativeHost(std::string cascadePath)
    : m_faces(cascadePath), m_prefetch(m_images, std::move(cascadePath)) {}

void TIVNativeHost::SetCanvasSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_canvasMutex);
    m_nCanvasWidth = width;
    m_nCanvasHeight = height;
}

void TIVNativeHost::CanvasSize(int* width, int* height) const {
    std::lock_guard<std::mutex> lock(m_canvasMutex);
    *width = m_nCanvasWidth;
    *height = m_nCanvasHeight;
}

void TIVNativeHost::Prefetch(const std::vector<TIVPrefetchPhoto>& photos,
                             e_TIVBufferPixelFormat format, bool faces) {
    int width = 0, height = 0;
    CanvasSize(&width, &height);
    m_prefetch.Start(photos, format, faces, width, height);
}

TIVBuffer* TIVNativeHost::DecodeFile(const char* path, void*, e_TIVBufferPixelFormat format) {
    int width = 0, height = 0;
    CanvasSize(&width, &height);
    TIVBuffer* image = m_prefetch.Take(path, format, width, height);
    if (!image) {
        m_faces.StartLoading();
        image = TIVImageDecoder::Decode(path, format, m_images, width, height);
    }
    // Counted only on success: a failed decode between two good ones leaves their keys 1 and 2.
    if (image) image->SetKey(++m_nHandedOut);
    return image;
}

TIVCollectionUtility* TIVNativeHost::FaceDetect(TIVBuffer* image, const char*, void*) {
    if (!image) return nullptr;
    TIVPixelKey key;
    if (TIVPixelKey::Of(*image, &key))
        if (TIVCollectionUtility* faces = m_prefetch.Faces(key)) return faces;
    // Reached also when the prefetch knows these pixels but its search failed.
    return m_faces.Detect(*image);
}

int TIVNativeHost::GetImageOrientation(const char* path, int, void*) {
    return TIVExifOrientation::Degrees(path);
}

void TIVNativeHost::ReleaseAll() {
    // Stopping joins the workers first, as they decode into the store emptied next.
    m_prefetch.Stop();
    m_images.ReleaseAll();
}

int TIVNativeHost::LiveImages() const { return m_images.Count(); }

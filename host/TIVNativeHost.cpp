#include "host/TIVNativeHost.h"

#include <utility>

#include "host/TIVExifOrientation.h"
#include "host/TIVImageDecoder.h"

TIVNativeHost::TIVNativeHost(std::string cascadePath) : m_faces(std::move(cascadePath)) {}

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

TIVBuffer* TIVNativeHost::DecodeFile(const char* path, void*, e_TIVBufferPixelFormat format) {
    m_faces.StartLoading();
    int width = 0, height = 0;
    CanvasSize(&width, &height);
    return TIVImageDecoder::Decode(path, format, m_images, width, height);
}

TIVCollectionUtility* TIVNativeHost::FaceDetect(TIVBuffer* image, const char*, void*) {
    return image ? m_faces.Detect(*image) : nullptr;
}

int TIVNativeHost::GetImageOrientation(const char* path, int, void*) {
    return TIVExifOrientation::Degrees(path);
}

void TIVNativeHost::ReleaseAll() { m_images.ReleaseAll(); }

int TIVNativeHost::LiveImages() const { return m_images.Count(); }

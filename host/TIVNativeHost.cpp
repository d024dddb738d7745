#include "host/TIVNativeHost.h"

#include <utility>

#include "host/TIVExifOrientation.h"
#include "host/TIVImageDecoder.h"

TIVNativeHost::TIVNativeHost(std::string cascadePath) : m_faces(std::move(cascadePath)) {}

TIVBuffer* TIVNativeHost::DecodeFile(const char* path, void*, e_TIVBufferPixelFormat format) {
    return TIVImageDecoder::Decode(path, format, m_images);
}

TIVCollectionUtility* TIVNativeHost::FaceDetect(TIVBuffer* image, const char*, void*) {
    return image ? m_faces.Detect(*image) : nullptr;
}

int TIVNativeHost::GetImageOrientation(const char* path, int, void*) {
    return TIVExifOrientation::Degrees(path);
}

void TIVNativeHost::ReleaseAll() { m_images.ReleaseAll(); }

int TIVNativeHost::LiveImages() const { return m_images.Count(); }

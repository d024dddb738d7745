#include "cli/ObservedHost.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

TIVBuffer* ObservedHost::DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) {
    TIVBuffer* buffer = m_inner.DecodeFile(path, context, format);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!buffer) {
        m_failed.push_back(path ? path : "");
        return nullptr;
    }
    ObservedImage& image = m_images[buffer->GetKey()];
    image.path = path ? path : "";
    image.width = buffer->GetBufferWidth();
    image.height = buffer->GetBufferHeight();
    return buffer;
}

TIVCollectionUtility* ObservedHost::FaceDetect(TIVBuffer* image, const char* path, void* context) {
    TIVCollectionUtility* faces = m_inner.FaceDetect(image, path, context);
    if (!image) return faces;
    std::lock_guard<std::mutex> lock(m_mutex);
    ObservedImage& observed = m_images[image->GetKey()];
    observed.detectedFaces.clear();
    for (int i = 0; faces && i < faces->TIVGetCount(); ++i)
        observed.detectedFaces.push_back(*static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i)));
    return faces;
}

int ObservedHost::GetImageOrientation(const char* path, int key, void* context) {
    const int degrees = m_inner.GetImageOrientation(path, key, context);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images[key].orientation = degrees;
    return degrees;
}

ObservedImage ObservedHost::Image(int key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_images.find(key);
    return it == m_images.end() ? ObservedImage() : it->second;
}

std::vector<std::string> ObservedHost::FailedDecodes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

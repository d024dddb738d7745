/*
 * Sits between the engine and the real host, passing calls on and noting the results under the
 * buffer's key. Decoding, orientation and face detection each fill their own fields of one record,
 * so they may arrive in whatever order. Refused decodes leave a line in m_failed instead. The
 * mutex guards the records and that list, and is taken after the inner call so that slow decodes
 * can overlap.
 */
#include "cli/ObservedHost.h"

#include <algorithm>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"

namespace {

// The side test comes first and also keeps the division from a zero divisor. The ratio is a whole
// number: with a shorter side of 16, a longer side of 415 gives 25 and passes, while 416 gives 26
// and is refused.
bool TooThin(int width, int height) {
    const int shorter = std::min(width, height), longer = std::max(width, height);
    return shorter < ObservedHost::kMinSide || longer / shorter > ObservedHost::kMaxAspect;
}

// The wrapper goes; its pixels stay in the host's store until the collage ends.
void Drop(TIVBuffer* buffer) {
    buffer->SetBufferPointer(nullptr);
    delete buffer;
}

}  // namespace

TIVBuffer* ObservedHost::DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) {
    TIVBuffer* buffer = m_inner.DecodeFile(path, context, format);
    const std::string named = "photo '" + std::string(path ? path : "") + "'";
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!buffer) {
        m_failed.push_back("cannot decode " + named);
        return nullptr;
    }
    if (TooThin(buffer->GetBufferWidth(), buffer->GetBufferHeight())) {
        m_failed.push_back(named + " is " + std::to_string(buffer->GetBufferWidth()) + "x" +
                           std::to_string(buffer->GetBufferHeight()) + " pixels: too thin to show in a collage");
        Drop(buffer);
        return nullptr;
    }
    // Creates the record or finds the one another call began; orientation and faces are left as
    // they are.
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
    // Cleared first so that a repeated detection replaces the faces instead of adding to them; a
    // null result leaves the list empty.
    observed.detectedFaces.clear();
    // Faces are copied by value, so the record does not depend on how long the returned collection
    // lives.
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

// Returns a copy, because a reference would be read after the lock is gone, while another thread
// may be changing the record.
ObservedImage ObservedHost::Image(int key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_images.find(key);
    return it == m_images.end() ? ObservedImage() : it->second;
}

std::vector<std::string> ObservedHost::DecodeFailures() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

/*
 * Decodes photos through the native host and notes the address and size of each one's pixels under
 * its key, so that a later face search by key can borrow the same memory. Decode fills the map,
 * Faces reads it and ReleaseAll empties it along with the host's photos, each holding the mutex
 * while it touches the map.
 */
#include "bridge/nativehost/TIVJniNativeHost.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"

bool TIVJniNativeHost::Decode(const char* path, e_TIVBufferPixelFormat format, Photo* photo) {
    TIVBuffer* decoded = m_host.DecodeFile(path, nullptr, format);
    if (!decoded) return false;
    photo->pixels = decoded->GetBuffer();
    photo->bytes = decoded->GetBufferSize();
    photo->width = decoded->GetBufferWidth();
    photo->height = decoded->GetBufferHeight();
    photo->key = decoded->GetKey();
    decoded->SetBufferPointer(nullptr);   // the memory stays the native host's
    delete decoded;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_photos[photo->key] = *photo;
    return true;
}

TIVCollectionUtility* TIVJniNativeHost::Faces(const char* path, int key, int width, int height,
                                              e_TIVBufferPixelFormat format) {
    Photo photo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_photos.find(key);
        if (found == m_photos.end()) {
            TIVDebugMsgException("NativeHostServices: no decoded photo %d for the faces of %s", key, path);
            return nullptr;
        }
        photo = found->second;
    }
    const int bytes = TIVBufferByteSize(width, height, format);
    // The test is on bytes, not on the decoded sides, because a turned photo swaps them: in a
    // packed format 400 x 300 asked for as 300 x 400 needs the same memory and passes.
    if (width < 1 || height < 1 || bytes < 1 || bytes > photo.bytes) {
        TIVDebugMsgException("NativeHostServices: photo %d of %lld bytes holds no %d x %d image", key, photo.bytes,
                             width, height);
        return nullptr;
    }
    TIVBuffer image(bytes);
    image.SetBufferWidth(width);
    image.SetBufferHeight(height);
    image.SetBufferPixelFormat(format);
    image.SetBufferPointer(photo.pixels);
    image.SetKey(key);
    TIVCollectionUtility* faces = m_host.FaceDetect(&image, path, nullptr);
    // `image` only borrowed the pixels, so they are detached before it is destroyed on return.
    image.SetBufferPointer(nullptr);
    return faces;
}

void TIVJniNativeHost::ReleaseAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_host.ReleaseAll();
    m_photos.clear();
}

// The native desktop host (host/TIVNativeHost) as a Java host's services: one
// object per vemo.Kalido.NativeHostServices. It remembers where each photo it
// decoded lives, by key, so that a face search asked for by key runs on the
// very pixels the engine holds (turned upright in place by then), and so that
// the Java side can wrap them in direct buffers. The pixels stay valid until
// ReleaseAll. Thread-safe: the engine's worker decodes while the host's thread
// may prefetch or release.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "host/TIVNativeHost.h"

class TIVCollectionUtility;

class TIVJniNativeHost {
public:
    // One decoded photo as handed out: its pixel memory and the geometry of the decode.
    struct Photo {
        unsigned char* pixels = nullptr;
        long long bytes = 0;
        int width = 0;
        int height = 0;
        int key = 0;
    };

    void SetCanvasSize(int width, int height) { m_host.SetCanvasSize(width, height); }
    void Prefetch(const std::vector<TIVPrefetchPhoto>& photos, e_TIVBufferPixelFormat format, bool faces) {
        m_host.Prefetch(photos, format, faces);
    }
    // Decodes `path` in `format` into `photo`; false when it cannot be decoded.
    bool Decode(const char* path, e_TIVBufferPixelFormat format, Photo* photo);
    // The faces of photo `key` as the engine holds it now (`width` x `height`
    // in `format`); null when the key is unknown or the geometry does not fit
    // its memory. The list and its rectangles are the caller's.
    TIVCollectionUtility* Faces(const char* path, int key, int width, int height, e_TIVBufferPixelFormat format);
    int Orientation(const char* path) { return m_host.GetImageOrientation(path, 0, nullptr); }
    // Frees every decoded photo; the memory of each must no longer be used.
    void ReleaseAll();

private:
    std::mutex m_mutex;
    std::map<int, Photo> m_photos;
    TIVNativeHost m_host;   // last: stopped and freed before the map goes
};

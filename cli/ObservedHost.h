// Host services for the tool: forwards every call to the native host and
// remembers, per decoded buffer key, the photo's path, decoded size and
// orientation and the faces the detector reported, so the tool can describe each shown photo.
// Thread-safe (the engine may decode and detect on its worker threads).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/TIVImgWindowDimension.h"
#include "pixel/TIVHostServices.h"

struct ObservedImage {
    std::string path;
    int width = 0;         // as decoded, before the engine turns it upright
    int height = 0;
    int orientation = 0;   // what the host reported for it (degrees)
    std::vector<TIVImgWindowDimension> detectedFaces;
};

class ObservedHost : public TIVHostServices {
public:
    explicit ObservedHost(TIVHostServices& inner) : m_inner(inner) {}

    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    int GetImageOrientation(const char* path, int key, void* context) override;

    // What is known of the buffer with host key `key` (empty path when unknown).
    ObservedImage Image(int key) const;
    // Paths whose decode failed, in order.
    std::vector<std::string> FailedDecodes() const;

private:
    TIVHostServices& m_inner;
    mutable std::mutex m_mutex;
    std::map<int, ObservedImage> m_images;
    std::vector<std::string> m_failed;
};

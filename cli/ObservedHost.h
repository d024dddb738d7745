// Host services for the tool: forwards every call to the native host and
// remembers, per decoded buffer key, the photo's path, decoded size and
// orientation and the faces the detector reported, so the tool can describe each shown photo.
// A photo too thin to show anything of (a side under kMinSide pixels, or one
// side more than kMaxAspect times the other) is refused like a failed decode:
// the engine would show a single stretched pixel of it.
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
    static constexpr int kMinSide = 16;
    static constexpr int kMaxAspect = 25;

    explicit ObservedHost(TIVHostServices& inner) : m_inner(inner) {}

    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    int GetImageOrientation(const char* path, int key, void* context) override;

    // What is known of the buffer with host key `key` (empty path when unknown).
    ObservedImage Image(int key) const;
    // Why each refused decode failed, in order, one line each naming the photo.
    std::vector<std::string> DecodeFailures() const;

private:
    TIVHostServices& m_inner;
    mutable std::mutex m_mutex;
    std::map<int, ObservedImage> m_images;
    std::vector<std::string> m_failed;
};

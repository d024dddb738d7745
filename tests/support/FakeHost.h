// FakeHost: the host services of the tests. It serves images made in memory
// under any path a test names, with known pixels, scripted faces, scripted
// orientations and scripted failures, and is the process's installed host
// (TIVSetHostServices) from its construction to its destruction.
//
//   FakeHost host;                                    // installed until the end of the scope
//   host.AddImage("a.jpg", 64, 48);                   // pixels of FakeHost::PatternColour
//   host.AddImage("red.jpg", 8, 8, [](int, int) { return FakeRgba{255, 0, 0, 255}; });
//   host.AddRawImage("raw.jpg", TIV_PIXEL_FORMAT_RGB565, 4, 2, bytes);   // exact bytes
//   host.SetFaces("a.jpg", {{10, 20, 30, 40}});       // x, y, width, height
//   host.SetOrientation("a.jpg", 90);                 // degrees; -1 plays a failed query
//   host.FailDecode("b.jpg", 1);                      // first decode works, later ones fail
//   host.FailFaceDetect("a.jpg");                     // face detection answers null
//
// Decoding (as the real hosts do): a new TIVBuffer wrapper over host memory with
// width, height, byte size, format and a fresh key; null for an unknown path,
// a format other than RGB565, ARGB8888 and YUV420P, or a scripted failure. Each
// decode gets its own memory, which stays valid until ReleaseAll() or the end
// of the host: the engine detaches it from the wrapper and never frees it, so
// a test that deletes a decoded wrapper must first call SetBufferPointer(nullptr).
// An image made from colours is served in each format:
//   RGB565    16-bit units: red bits 15-11, green 10-5, blue 4-0 (top bits kept)
//   ARGB8888  bytes R, G, B, A
//   YUV420P   I420: Y per pixel, then U and V planes of (w/2) x (h/2) samples
//             taken from the top-left pixel of each 2 x 2 block (BT.601 integer
//             formulas of FakeHost::ToYuv); the spare bytes of odd sizes are 0.
// A raw image is served only in its own format, byte for byte.
// Faces: the scripted rectangles, in decoded (already upright) pixels, whatever
// the image handed in; none scripted gives an empty list. Orientation: the
// scripted degrees, 0 when none. Every call is recorded (Calls()). Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pixel/TIVHostImageStore.h"
#include "pixel/TIVHostServices.h"

struct FakeRgba {
    unsigned char r, g, b, a;
};

struct FakeFace {
    int x, y, width, height;
};

enum class FakeService { Decode, Faces, Orientation };

struct FakeHostCall {
    FakeService service;
    std::string path;
    int format;   // decode only
    int key;      // orientation only
    void* context;
};

class FakeHost : public TIVHostServices {
public:
    using Colour = std::function<FakeRgba(int x, int y)>;

    FakeHost();
    ~FakeHost() override;

    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    void AddImage(const std::string& path, int width, int height, Colour colour = PatternColour);
    void AddRawImage(const std::string& path, e_TIVBufferPixelFormat format, int width, int height,
                     std::vector<unsigned char> bytes);
    void SetFaces(const std::string& path, std::vector<FakeFace> faces);
    void SetOrientation(const std::string& path, int degrees);
    // Decodes of `path` fail once `successes` of them have worked.
    void FailDecode(const std::string& path, int successes = 0);
    void FailFaceDetect(const std::string& path);

    // The bytes a decode of `path` in `format` delivers before any rotation;
    // empty when that decode fails.
    std::vector<unsigned char> Pixels(const std::string& path, e_TIVBufferPixelFormat format) const;
    std::vector<FakeHostCall> Calls() const;
    int CallCount(FakeService service, const std::string& path) const;
    void ReleaseAll();   // frees every decoded image's memory
    int LiveImages() const;

    // R = 8x, G = 4y, B = 8(x + y), A = 255 (each mod 256), so every RGB565
    // pixel of an image up to 32 x 64 tells its own position.
    static FakeRgba PatternColour(int x, int y);
    static unsigned short ToRgb565(FakeRgba c);
    static void ToYuv(FakeRgba c, unsigned char* y, unsigned char* u, unsigned char* v);

    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    int GetImageOrientation(const char* path, int key, void* context) override;

private:
    struct Image {
        int width = 0;
        int height = 0;
        Colour colour;                                              // colour images
        e_TIVBufferPixelFormat rawFormat = TIV_PIXEL_FORMAT_NONE;   // raw images
        std::vector<unsigned char> raw;
        int decodesLeft = -1;   // -1: no scripted failure
        bool facesFail = false;
        std::vector<FakeFace> faces;
        int orientation = 0;
    };

    std::vector<unsigned char> Render(const Image& image, e_TIVBufferPixelFormat format) const;
    void Record(FakeService service, const char* path, int format, int key, void* context);

    mutable std::mutex m_mutex;
    std::map<std::string, Image> m_images;
    std::vector<FakeHostCall> m_calls;
    TIVHostImageStore m_memory;
};

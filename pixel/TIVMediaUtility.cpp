#include "pixel/TIVMediaUtility.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/TIVLoggerUtility.h"
#include "pixel/TIVHostServices.h"

namespace {

// Side of the square source tiles a turn copies at a time.
constexpr int kTurnTile = 32;

const char* PathText(const char* path) { return path ? path : "(null)"; }

// Bytes of one pixel unit for the formats the rotation moves, else 0.
int UnitBytes(e_TIVBufferPixelFormat format) {
    if (format == TIV_PIXEL_FORMAT_RGB565) return 2;
    if (format == TIV_PIXEL_FORMAT_ARGB8888) return 4;
    return 0;
}

// Copies every source unit to index(x, y) of `turned`. The source is walked in
// tiles so the scattered writes of a quarter turn stay within few cache lines.
template <typename Unit, typename Index>
void TurnTiles(const Unit* source, Unit* turned, int width, int height, Index index) {
    for (int ty = 0; ty < height; ty += kTurnTile) {
        const int yEnd = ty + kTurnTile < height ? ty + kTurnTile : height;
        for (int tx = 0; tx < width; tx += kTurnTile) {
            const int xEnd = tx + kTurnTile < width ? tx + kTurnTile : width;
            for (int y = ty; y < yEnd; ++y) {
                const Unit* row = source + static_cast<size_t>(y) * static_cast<size_t>(width);
                for (int x = tx; x < xEnd; ++x)
                    turned[index(static_cast<size_t>(x), static_cast<size_t>(y))] = row[x];
            }
        }
    }
}

// A new[] byte array holding the width x height units turned clockwise by
// `angle` (90, 180 or 270), or null when memory is exhausted. Allocated as bytes
// so that its owner releases it with a plain delete[] whatever the unit.
template <typename Unit>
unsigned char* TurnUnits(const Unit* source, int width, int height, int angle) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    unsigned char* bytes = new (std::nothrow) unsigned char[w * h * sizeof(Unit)];
    if (!bytes) return nullptr;
    Unit* turned = reinterpret_cast<Unit*>(bytes);
    if (angle == 90)
        TurnTiles(source, turned, width, height,
                  [h](size_t x, size_t y) { return x * h + (h - 1 - y); });
    else if (angle == 180)
        TurnTiles(source, turned, width, height,
                  [w, h](size_t x, size_t y) { return w * h - 1 - (y * w + x); });
    else
        TurnTiles(source, turned, width, height,
                  [w, h](size_t x, size_t y) { return (w - 1 - x) * h + y; });
    return bytes;
}

// Turns the decoded pixels by `angle` and writes them back into the host
// memory, so the buffer keeps its identity, key and byte size.
void TurnInPlace(TIVBuffer* image, e_TIVBufferPixelFormat format, int angle) {
    const int unit = UnitBytes(format);
    if (unit == 0) {
        TIVDebugMsgException("Non Supported Pixel Format %d", static_cast<int>(format));
        return;
    }
    int newWidth = 0, newHeight = 0;
    void* turned = TIVMediaUtility::Rotate(image->GetBuffer(), format, image->GetBufferWidth(),
                                           image->GetBufferHeight(), angle, &newWidth, &newHeight);
    if (!turned) return;   // an angle no turn matches leaves the image as decoded
    image->SetBufferWidth(newWidth);
    image->SetBufferHeight(newHeight);
    std::memcpy(
        image->GetBuffer(), turned,
        static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * static_cast<size_t>(unit));
    delete[] static_cast<unsigned char*>(turned);
}

}  // namespace

TIVMediaUtility::TIVMediaUtility() : m_nRotation(0) {}

int TIVMediaUtility::TIVConstruct() { return 1; }

void TIVMediaUtility::TIVSetRotation(int angle) { m_nRotation = angle; }

TIVBuffer* TIVMediaUtility::TIVDecode(const char* path, e_TIVBufferPixelFormat format,
                                      bool applyOrientation, void* hostContext) {
    TIVDebugMsgFlow("Profiling:TIVDecode start");
    TIVHostServices* host = TIVGetHostServices();
    TIVBuffer* image = host ? host->DecodeFile(path, hostContext, format) : nullptr;
    if (!image || !image->GetBuffer()) {
        TIVDebugMsgException("JNI Decode(%s) Fails!!!!!", PathText(path));
        delete image;   // holds no host memory here
        return nullptr;
    }
    if (applyOrientation) {
        const int angle = TurnAngle(host->GetImageOrientation(path, image->GetKey(), hostContext), m_nRotation);
        TIVDebugMsgFlow("Changed angle is %d", angle);
        if (angle > 0) TurnInPlace(image, format, angle);
    }
    TIVDebugMsgFlow("Profiling:TIVDecode end");
    return image;
}

int TIVMediaUtility::TurnAngle(int orientation, int rotation) {
    const int angle = orientation + rotation;
    return angle >= 360 ? angle - 360 : angle;
}

void* TIVMediaUtility::Rotate(void* pixels, e_TIVBufferPixelFormat format, int width, int height,
                              int angle, int* newWidth, int* newHeight) {
    const bool quarterTurn = angle == 90 || angle == 270;
    *newWidth = quarterTurn ? height : width;
    *newHeight = quarterTurn ? width : height;
    if (!pixels || width < 1 || height < 1) return nullptr;
    if (!quarterTurn && angle != 180) return nullptr;

    if (format == TIV_PIXEL_FORMAT_RGB565)
        return TurnUnits(static_cast<const uint16_t*>(pixels), width, height, angle);
    if (format != TIV_PIXEL_FORMAT_ARGB8888) return nullptr;
    if (quarterTurn) TIVDebugMsgFlow("Rotate %d start", angle);
    unsigned char* turned = TurnUnits(static_cast<const uint32_t*>(pixels), width, height, angle);
    if (quarterTurn) TIVDebugMsgFlow("Rotate %d end", angle);
    return turned;
}

TIVCollectionUtility* TIVMediaUtility::TIVFaceDetect(TIVBuffer* image, const char* path,
                                                     void* hostContext) {
    TIVHostServices* host = TIVGetHostServices();
    return host ? host->FaceDetect(image, path, hostContext) : nullptr;
}

int TIVMediaUtility::TIVEncodeToFile(TIVBuffer*, const char*) { return -2; }

TIVMediaMetadata* TIVMediaUtility::TIVGetMetadata(const char*) { return nullptr; }

TIVBuffer* TIVMediaUtility::TIVResize(TIVBuffer*, int, int) { return nullptr; }

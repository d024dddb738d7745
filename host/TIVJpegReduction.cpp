#include "host/TIVJpegReduction.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A big-endian 16-bit field; -1 at the end of the file.
int ReadU16(std::FILE* file) {
    const int high = std::fgetc(file);
    const int low = std::fgetc(file);
    return high == EOF || low == EOF ? -1 : (high << 8) | low;
}

// Start-of-frame markers carry the size; DHT (C4), JPG (C8) and DAC (CC)
// share the range but are tables.
bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length field.
bool IsStandalone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// The next marker code after any fill bytes; -1 at the end or on a byte that
// does not start a marker (a damaged stream).
int NextMarker(std::FILE* file) {
    if (std::fgetc(file) != 0xFF) return -1;
    int code = std::fgetc(file);
    while (code == 0xFF) code = std::fgetc(file);
    return code == EOF ? -1 : code;
}

}  // namespace

bool TIVJpegReduction::ReadFrameSize(const char* path, int* width, int* height) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file || std::fgetc(file.get()) != 0xFF || std::fgetc(file.get()) != 0xD8) return false;
    // Segments up to the first scan: the frame header always precedes it.
    for (;;) {
        const int marker = NextMarker(file.get());
        if (marker < 0 || marker == 0xD9 || marker == 0xDA) return false;
        if (IsStandalone(marker)) continue;
        const int length = ReadU16(file.get());
        if (length < 2) return false;
        if (IsFrameHeader(marker)) {
            const int precision = std::fgetc(file.get());
            const int h = ReadU16(file.get());
            const int w = ReadU16(file.get());
            if (precision == EOF || h <= 0 || w <= 0) return false;   // 0: height in a later DNL
            *width = w;
            *height = h;
            return true;
        }
        if (std::fseek(file.get(), length - 2, SEEK_CUR) != 0) return false;
    }
}

int TIVJpegReduction::Divisor(int photoWidth, int photoHeight, int canvasWidth, int canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) return 1;
    const int photoLong = std::max(photoWidth, photoHeight);
    const int photoShort = std::min(photoWidth, photoHeight);
    const int canvasLong = std::max(canvasWidth, canvasHeight);
    const int canvasShort = std::min(canvasWidth, canvasHeight);
    for (int divisor : {8, 4, 2}) {
        const int reducedLong = (photoLong + divisor - 1) / divisor;
        const int reducedShort = (photoShort + divisor - 1) / divisor;
        if (reducedLong >= canvasLong && reducedShort >= canvasShort) return divisor;
    }
    return 1;
}

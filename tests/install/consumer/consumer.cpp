// Uses the installed engine's headers and library: the bytes a 640 x 480
// canvas takes in each pixel format the engine draws.
#include <cstdio>

#include "core/TIVBuffer.h"

int main() {
    const e_TIVBufferPixelFormat formats[] = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_RGB888,
                                              TIV_PIXEL_FORMAT_ARGB8888};
    for (e_TIVBufferPixelFormat format : formats)
        std::printf("format %d: %d bytes\n", format, TIVBufferByteSize(640, 480, format));
    return 0;
}

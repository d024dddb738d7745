// Decodes a photo file (any format OpenCV reads, and HEIC or AVIF through
// libheif) into host memory in one of the engine's formats. Of the file's own
// orientation only a mirroring is undone here; the turn is left to the engine,
// which asks for it separately (see TIVExifOrientation). The pixels
// belong to the given store under the buffer's key; the wrapper is the caller's.
// Stateless; any thread.
#pragma once

#include "core/TIVBuffer.h"
#include "pixel/TIVHostImageStore.h"

class TIVImageDecoder {
public:
    // A new wrapper over `store` memory, or null when the file cannot be read,
    // the format is not one the engine asks for, or memory is exhausted:
    //   RGB565    16-bit units, red in bits 15-11, green 10-5, blue 4-0
    //   ARGB8888  bytes R, G, B, A (A = 255: transparency is not kept)
    //   YUV420P   I420 (BT.601 as OpenCV converts it) of the even part of the
    //             image: an odd last column or row is dropped, so the chroma
    //             planes are exactly a quarter of the luma plane and every way
    //             the engine addresses them agrees. A 1-pixel-wide or -high
    //             image cannot be decoded in this format.
    // A JPEG is decoded reduced by 1/2, 1/4 or 1/8 when it stays at least as
    // large as a canvas of `canvasWidth` x `canvasHeight` (see
    // TIVJpegReduction); a canvas size of 0 reduces nothing.
    // A failure is logged ("NativeHost: cannot decode PATH in format F").
    static TIVBuffer* Decode(const char* path, e_TIVBufferPixelFormat format,
                             TIVHostImageStore& store, int canvasWidth, int canvasHeight);

    // The same without logging a failure: for work done ahead of a request,
    // whose failure is reported when the request itself fails.
    static TIVBuffer* DecodeQuietly(const char* path, e_TIVBufferPixelFormat format,
                                    TIVHostImageStore& store, int canvasWidth, int canvasHeight);
};

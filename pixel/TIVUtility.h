// Pixel operations of the stitching stage (crop, crop-resize, YUV paste) and the
// grid arithmetic of the overlap adjustment. Stateless static operations, safe
// on any thread; every buffer or array returned is new and the caller's to free.
#pragma once

#include <cstdint>

#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"

// 5- and 6-bit colour fields expanded to 8 bits, rounded: RB[i] = i * 255 / 31
// and G[i] = i * 255 / 63, each + 0.5 and truncated.
extern const uint32_t RGB565To888_RB[32];
extern const uint32_t RGB565To888_G[64];

class TIVUtility {
public:
    // The rect.width x rect.height part of an RGB565 or ARGB8888 `src` at
    // (x_pos, y_pos), which may lie partly or wholly outside it: only the part
    // inside the source is copied, to where it belongs in the result; the rest
    // of the result is left unwritten. YUV420P goes to TIVCropYuv420N; other
    // formats give null.
    static TIVBuffer* TIVCropImageN(TIVBuffer* src, TIVImgWindowDimension* rect,
                                    e_TIVBufferPixelFormat format);
    // As TIVCropImageN for YUV420P, except that the visible part always lands at
    // the result's top-left and a clipped extent is made even.
    static TIVBuffer* TIVCropYuv420N(TIVBuffer* src, TIVImgWindowDimension* rect);

    // Nearest-neighbour scaling of the cropWidth x cropHeight part of `src` at
    // (x, y) to outWidth x outHeight with 24.8 fixed-point steps. A crop past the
    // source's border repeats its edge pixels; an output size below 1 (or no
    // memory) gives null.
    static TIVBuffer* TIVCropResizeRGB565N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                           int y, int outWidth, int outHeight);
    // `extra` is not read.
    static TIVBuffer* TIVCropResizeARGB8888N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                             int y, int outWidth, int outHeight, int extra);
    // Per plane; an output of one row or column has no chroma to write.
    static TIVBuffer* TIVCropResizeYUV420N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                           int y, int outWidth, int outHeight);

    // The `window` (in drawn pixels, relative to the drawn rectangle's corner)
    // of the photo part `source` scaled to drawnWidth x drawnHeight, one scale
    // per axis with no accumulated rounding: output pixel i shows the source
    // pixel under its centre, source.x_pos + floor((i + 1/2) source.width /
    // drawnWidth). Samples past the photo repeat its edge. A YUV420P result
    // takes each chroma sample under its block's top-left luma pixel. Null for
    // an empty window or drawn size, an unreadable photo or another format.
    static TIVBuffer* TIVScaleWindowN(TIVBuffer* src, e_TIVBufferPixelFormat format,
                                      const TIVImgWindowDimension& source, int drawnWidth,
                                      int drawnHeight, const TIVImgWindowDimension& window);
    // The same pixels written straight into `canvas` (RGB565 or ARGB8888, of
    // `format`) with the window's corner at (x, y): no piece of its own to
    // fault in and copy. False, and nothing written, where TIVScaleWindowN
    // gives null, for another format or a window not wholly inside the canvas.
    static bool TIVScaleWindowOnto(TIVBuffer* src, e_TIVBufferPixelFormat format,
                                   const TIVImgWindowDimension& source, int drawnWidth, int drawnHeight,
                                   const TIVImgWindowDimension& window, TIVBuffer* canvas, int x, int y);

    // Copies the whole YUV420P `piece` into `canvas` at the even position at or
    // before (x, y), reading the piece from (srcX, srcY). Nothing is clipped:
    // the caller places the piece inside the canvas. Returns 1.
    static int TIVPasteYUV420Buffer(TIVBuffer* canvas, TIVBuffer* piece, int x, int y, int srcX,
                                    int srcY);

    // Grid of n cells: floor(sqrt(n)) rows, 0 for n below 1.
    static int TIVGetRowCount(int n);
    // A new[] array of TIVGetRowCount(n) cell counts summing to n, the surplus
    // over a square going to the last entries first.
    static int* TIVGetColumnCountInEachRowN(int n);
    static int* TIVGetRowCountInEachColN(int n);
    // The entry of `counts` whose running sum first exceeds `index`, or -1.
    static int TIVRowIndexByImageIndex(int index, int* counts, int rows);
    static int TIVColumnIndexByImageIndex(int index, int* counts, int columns);
};

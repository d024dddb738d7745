#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/TIVLoggerUtility.h"
#include "pixel/TIVUtility.h"

const uint32_t RGB565To888_RB[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                                     90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                     181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
const uint32_t RGB565To888_G[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,
                                    53,  57,  61,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101,
                                    105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154,
                                    158, 162, 166, 170, 174, 178, 182, 186, 190, 194, 198, 202, 206,
                                    210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};

namespace {

// One axis of a crop: the part of [pos, pos + extent) inside [0, limit), where
// it starts in the source and in the rectangle, and whether the rectangle runs
// past either end.
struct AxisSpan {
    int source;
    int target;
    int length;
    bool clipped;
};

AxisSpan ClipAxis(int pos, int extent, int limit) {
    const long long end = static_cast<long long>(pos) + extent;
    const long long stop = end < limit ? end : limit;
    AxisSpan span;
    span.source = pos > 0 ? pos : 0;
    span.length = stop > span.source ? static_cast<int>(stop - span.source) : 0;
    span.target = pos < 0 && span.length > 0 ? -pos : 0;
    span.clipped = pos < 0 || end > limit;
    return span;
}

// A byte position inside a buffer's pixels and the distance between its rows.
struct RowCursor {
    size_t offset;
    size_t stride;
};

// Copies `rows` rows of `bytes` bytes, one memory copy a row. Either buffer
// without pixels (a failed allocation) copies nothing.
void CopyRows(const TIVBuffer* from, RowCursor source, TIVBuffer* to, RowCursor target, int bytes,
              int rows) {
    if (!from->GetBuffer() || !to->GetBuffer() || bytes < 1) return;
    for (int r = 0; r < rows; ++r)
        std::memcpy(to->GetBuffer() + target.offset + static_cast<size_t>(r) * target.stride,
                    from->GetBuffer() + source.offset + static_cast<size_t>(r) * source.stride,
                    static_cast<size_t>(bytes));
}

// a * b * c as a memory offset, computed wide so that no size of an image
// that fits a buffer overflows on the way.
size_t Product(long long a, long long b = 1, long long c = 1) {
    return static_cast<size_t>(a * b * c);
}

// The overflow warnings of a rectangle that runs past the right or bottom edge;
// the crop still clips and copies.
bool WarnIfPastEdge(const TIVImgWindowDimension& rect, int width, int height) {
    if (static_cast<long long>(rect.x_pos) + rect.width <= width &&
        static_cast<long long>(rect.y_pos) + rect.height <= height)
        return false;
    TIVDebugMsgException("BUFFER OVERLOW WARNING !!!!!!!!!!!!! srcwidth, srcheight = %d %d", width,
                         height);
    TIVDebugMsgException("BUFFER OVERLOW WARNING !!!!!!!!!!!!! crop dim, srcheight = %d %d %d %d",
                         rect.x_pos, rect.y_pos, rect.width, rect.height);
    return true;
}

// A clipped YUV extent is made even so that luma and chroma stay aligned.
int EvenIfClipped(const AxisSpan& span) { return span.clipped ? span.length & ~1 : span.length; }

// The scaled results: a new buffer, or null when it has no pixels (an output
// size below 1 or exhausted memory), so no caller ever writes through null.
TIVBuffer* NewScaled(int width, int height, e_TIVBufferPixelFormat format) {
    TIVBuffer* result = new TIVBuffer(width, height, format);
    if (result->GetBuffer()) return result;
    delete result;
    return nullptr;
}

// One pixel plane of a source: rows of `width` units, packed.
template <typename Unit>
struct Plane {
    const Unit* pixels;
    int width;
    int height;
};

// Source index of output index i: origin + ((i * step) >> 8) in 24.8 fixed
// point, clamped into [0, limit) so a crop past the border repeats the edge.
int SampleIndex(int origin, long long step, int i, int limit) {
    const long long index = origin + ((static_cast<long long>(i) * step) >> 8);
    if (index < 0) return 0;
    return index >= limit ? limit - 1 : static_cast<int>(index);
}

long long FixedStep(int cropExtent, int outExtent) {
    return static_cast<long long>(cropExtent) * 256 / outExtent;
}

// Whether the table of source columns is one unbroken run, as for a crop
// inside the source kept at its size: each output row is then a plain copy of
// a stretch of its source row.
bool IsUnbrokenRun(const std::vector<int>& columns) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] != columns[0] + static_cast<int>(i)) return false;
    return true;
}

// Nearest-neighbour scaling of the crop at (x, y) of `source` into the
// outWidth x outHeight units at `out`, through one table of source columns.
template <typename Unit>
void ScalePlane(const Plane<Unit>& source, int x, int y, int cropWidth, int cropHeight, Unit* out,
                int outWidth, int outHeight) {
    if (source.width < 1 || source.height < 1) return;
    const long long xstep = FixedStep(cropWidth, outWidth);
    const long long ystep = FixedStep(cropHeight, outHeight);
    std::vector<int> columns(static_cast<size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i) columns[i] = SampleIndex(x, xstep, i, source.width);
    const bool unbroken = IsUnbrokenRun(columns);
    int previous = -1;
    for (int j = 0; j < outHeight; ++j) {
        const int r = SampleIndex(y, ystep, j, source.height);
        Unit* target = out + Product(j, outWidth);
        if (r == previous) {
            // An enlargement samples the same source row again: the row just made is it.
            std::memcpy(target, target - outWidth, Product(outWidth, sizeof(Unit)));
            continue;
        }
        const Unit* row = source.pixels + Product(r, source.width);
        if (unbroken)
            std::memcpy(target, row + columns[0], Product(outWidth, sizeof(Unit)));
        else
            for (int i = 0; i < outWidth; ++i) target[i] = row[columns[i]];
        previous = r;
    }
}

template <typename Unit>
TIVBuffer* CropResizeUnits(TIVBuffer* src, e_TIVBufferPixelFormat format, int cropWidth,
                           int cropHeight, int x, int y, int outWidth, int outHeight) {
    if (!src->GetBuffer()) return nullptr;
    TIVBuffer* result = NewScaled(outWidth, outHeight, format);
    if (!result) return nullptr;
    const Plane<Unit> source{reinterpret_cast<const Unit*>(src->GetBuffer()), src->GetBufferWidth(),
                             src->GetBufferHeight()};
    ScalePlane(source, x, y, cropWidth, cropHeight, reinterpret_cast<Unit*>(result->GetBuffer()),
               outWidth, outHeight);
    return result;
}

// The source indexes sampled by the output indexes first .. first + count - 1
// of a drawn extent: the source pixel under each output pixel's centre,
// clamped into [0, limit).
std::vector<int> CentreSamples(int first, int count, int sourceStart, int sourceExtent, int drawn,
                               int limit) {
    std::vector<int> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        long long s = sourceStart + (2LL * (first + i) + 1) * sourceExtent / (2LL * drawn);
        if (s < 0) s = 0;
        if (s >= limit) s = limit - 1;
        samples[static_cast<size_t>(i)] = static_cast<int>(s);
    }
    return samples;
}

// Rows of `out` lie `outStride` units apart; a packed output passes its width.
// A row sampling the same photo row as the one before (an enlargement) is a
// copy of it.
template <typename Unit>
void SamplePlane(const Plane<Unit>& source, const std::vector<int>& columns,
                 const std::vector<int>& rows, Unit* out, size_t outStride) {
    for (size_t j = 0; j < rows.size(); ++j) {
        const Unit* row = source.pixels + Product(rows[j], source.width);
        Unit* target = out + j * outStride;
        if (j > 0 && rows[j] == rows[j - 1]) {
            std::memcpy(target, target - outStride, columns.size() * sizeof(Unit));
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i) target[i] = row[columns[i]];
    }
}

// Every second sample of a luma sampling, halved: the chroma sample under the
// top-left pixel of each 2 x 2 block.
std::vector<int> ChromaSamples(const std::vector<int>& luma, int limit) {
    std::vector<int> chroma(luma.size() / 2);
    for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = std::min(luma[2 * i] / 2, limit - 1);
    return chroma;
}

bool PhotoHolds(const TIVBuffer* src, e_TIVBufferPixelFormat format) {
    if (!src || !src->GetBuffer() || src->GetBufferWidth() < 1 || src->GetBufferHeight() < 1)
        return false;
    const int needed = TIVBufferByteSize(src->GetBufferWidth(), src->GetBufferHeight(), format);
    return needed > 0 && src->GetBufferSize() >= needed;
}

// The photo columns and rows a window of TIVScaleWindowN samples; false for
// an empty window or drawn size, or a photo that cannot be read as `format`.
bool WindowSamples(TIVBuffer* src, e_TIVBufferPixelFormat format, const TIVImgWindowDimension& source,
                   int drawnWidth, int drawnHeight, const TIVImgWindowDimension& window,
                   std::vector<int>& columns, std::vector<int>& rows) {
    if (window.width < 1 || window.height < 1 || drawnWidth < 1 || drawnHeight < 1 ||
        source.width < 1 || source.height < 1 || !PhotoHolds(src, format))
        return false;
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    columns = CentreSamples(window.x_pos, window.width, source.x_pos, source.width, drawnWidth, width);
    rows = CentreSamples(window.y_pos, window.height, source.y_pos, source.height, drawnHeight, height);
    return true;
}

// The samples of a packed photo (RGB565 or ARGB8888) written to `out`, rows
// `outStride` pixels apart.
void SamplePacked(const TIVBuffer* src, e_TIVBufferPixelFormat format, const std::vector<int>& columns,
                  const std::vector<int>& rows, unsigned char* out, size_t outStride) {
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    if (format == TIV_PIXEL_FORMAT_RGB565)
        SamplePlane<uint16_t>({reinterpret_cast<const uint16_t*>(src->GetBuffer()), width, height}, columns, rows,
                              reinterpret_cast<uint16_t*>(out), outStride);
    else
        SamplePlane<uint32_t>({reinterpret_cast<const uint32_t*>(src->GetBuffer()), width, height}, columns, rows,
                              reinterpret_cast<uint32_t*>(out), outStride);
}

}  // namespace

TIVBuffer* TIVUtility::TIVScaleWindowN(TIVBuffer* src, e_TIVBufferPixelFormat format,
                                       const TIVImgWindowDimension& source, int drawnWidth,
                                       int drawnHeight, const TIVImgWindowDimension& window) {
    std::vector<int> columns, rows;
    if (!WindowSamples(src, format, source, drawnWidth, drawnHeight, window, columns, rows)) return nullptr;
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    TIVBuffer* result = nullptr;
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565:
        case TIV_PIXEL_FORMAT_ARGB8888:
            result = NewScaled(window.width, window.height, format);
            if (!result) return nullptr;
            SamplePacked(src, format, columns, rows, result->GetBuffer(), columns.size());
            return result;
        case TIV_PIXEL_FORMAT_YUV420P: {
            result = NewScaled(window.width, window.height, format);
            if (!result) return nullptr;
            unsigned char* out = result->GetBuffer();
            const unsigned char* luma = src->GetBuffer();
            SamplePlane<unsigned char>({luma, width, height}, columns, rows, out, columns.size());
            const std::vector<int> chromaColumns = ChromaSamples(columns, width / 2);
            const std::vector<int> chromaRows = ChromaSamples(rows, height / 2);
            if (chromaColumns.empty() || chromaRows.empty() || width / 2 < 1 || height / 2 < 1)
                return result;
            const unsigned char* sourceU = luma + Product(width, height);
            const unsigned char* sourceV = sourceU + Product(height / 2, width / 2);
            SamplePlane<unsigned char>({sourceU, width / 2, height / 2}, chromaColumns, chromaRows,
                                       out + Product(window.width, window.height), chromaColumns.size());
            SamplePlane<unsigned char>({sourceV, width / 2, height / 2}, chromaColumns, chromaRows,
                                       out + Product(window.width, window.height, 5) / 4, chromaColumns.size());
            return result;
        }
        default:
            return nullptr;
    }
}

bool TIVUtility::TIVScaleWindowOnto(TIVBuffer* src, e_TIVBufferPixelFormat format,
                                    const TIVImgWindowDimension& source, int drawnWidth, int drawnHeight,
                                    const TIVImgWindowDimension& window, TIVBuffer* canvas, int x, int y) {
    if (format != TIV_PIXEL_FORMAT_RGB565 && format != TIV_PIXEL_FORMAT_ARGB8888) return false;
    if (!PhotoHolds(canvas, format) || x < 0 || y < 0) return false;
    const int W = canvas->GetBufferWidth(), H = canvas->GetBufferHeight();
    if (window.width > W - x || window.height > H - y) return false;
    std::vector<int> columns, rows;
    if (!WindowSamples(src, format, source, drawnWidth, drawnHeight, window, columns, rows)) return false;
    const size_t corner = (Product(y, W) + Product(x)) * Product(TIVBufferByteSize(1, 1, format));
    SamplePacked(src, format, columns, rows, canvas->GetBuffer() + corner, Product(W));
    return true;
}

TIVBuffer* TIVUtility::TIVCropImageN(TIVBuffer* src, TIVImgWindowDimension* rect,
                                     e_TIVBufferPixelFormat format) {
    if (format == TIV_PIXEL_FORMAT_YUV420P) return TIVCropYuv420N(src, rect);
    if (format != TIV_PIXEL_FORMAT_RGB565 && format != TIV_PIXEL_FORMAT_ARGB8888) {
        TIVDebugMsgException("bufferFormat not set %d", static_cast<int>(format));
        return nullptr;
    }
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    if (!WarnIfPastEdge(*rect, width, height))
        TIVDebugMsgFlow("TIVCropImageN x, y = %d %d", rect->x_pos, rect->y_pos);

    TIVBuffer* result = new TIVBuffer(rect->width, rect->height, src->GetBufferPixelFormat());
    const int unit = format == TIV_PIXEL_FORMAT_ARGB8888 ? 4 : 2;
    const AxisSpan columns = ClipAxis(rect->x_pos, rect->width, width);
    const AxisSpan rows = ClipAxis(rect->y_pos, rect->height, height);
    const RowCursor source{
        Product(static_cast<long long>(rows.source) * width + columns.source, unit),
        Product(width, unit)};
    const RowCursor target{
        Product(static_cast<long long>(rows.target) * rect->width + columns.target, unit),
        Product(rect->width, unit)};
    CopyRows(src, source, result, target, columns.length * unit, rows.length);
    return result;
}

TIVBuffer* TIVUtility::TIVCropYuv420N(TIVBuffer* src, TIVImgWindowDimension* rect) {
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    if (!WarnIfPastEdge(*rect, width, height))
        TIVDebugMsgFlow("TIVCropYuv420N x, y, w, h = %d %d %d %d", rect->x_pos, rect->y_pos,
                        rect->width, rect->height);

    TIVBuffer* result = new TIVBuffer(rect->width, rect->height, src->GetBufferPixelFormat());
    const AxisSpan columns = ClipAxis(rect->x_pos, rect->width, width);
    const AxisSpan rows = ClipAxis(rect->y_pos, rect->height, height);
    const int sx = columns.source, sy = rows.source;
    const int cw = EvenIfClipped(columns), ch = EvenIfClipped(rows);

    CopyRows(src, {Product(static_cast<long long>(sy) * width + sx), Product(width)}, result,
             {0, Product(rect->width)}, cw, ch);
    if (ch < 2) return result;
    const size_t sourceChroma = Product(sy / 2, width / 2) + Product(sx / 2);
    const size_t lumaBytes = Product(width, height), resultLuma = Product(rect->width, rect->height);
    const RowCursor sourceU{lumaBytes + sourceChroma, Product(width / 2)};
    const RowCursor sourceV{Product(width, height, 5) / 4 + sourceChroma, Product(width / 2)};
    CopyRows(src, sourceU, result, {resultLuma, Product(rect->width / 2)}, cw / 2, ch / 2);
    CopyRows(src, sourceV, result,
             {Product(rect->width, rect->height, 5) / 4, Product(rect->width / 2)}, cw / 2, ch / 2);
    return result;
}

TIVBuffer* TIVUtility::TIVCropResizeRGB565N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                            int y, int outWidth, int outHeight) {
    return CropResizeUnits<uint16_t>(src, TIV_PIXEL_FORMAT_RGB565, cropWidth, cropHeight, x, y,
                                     outWidth, outHeight);
}

TIVBuffer* TIVUtility::TIVCropResizeARGB8888N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                              int y, int outWidth, int outHeight, int) {
    TIVDebugMsgFlow("TIVCropResizeARGB8888N crop %d x %d at %d %d to %d x %d", cropWidth,
                    cropHeight, x, y, outWidth, outHeight);
    TIVBuffer* result = CropResizeUnits<uint32_t>(src, TIV_PIXEL_FORMAT_ARGB8888, cropWidth,
                                                  cropHeight, x, y, outWidth, outHeight);
    TIVDebugMsgFlow("TIVCropResizeARGB8888N rows done %d", result ? outHeight : 0);
    return result;
}

TIVBuffer* TIVUtility::TIVCropResizeYUV420N(TIVBuffer* src, int cropWidth, int cropHeight, int x,
                                            int y, int outWidth, int outHeight) {
    TIVDebugMsgFlow("TIVCropResizeYUV420N ++ outWidth=%d outHeight=%d", outWidth, outHeight);
    if (!src->GetBuffer()) return nullptr;
    TIVBuffer* result = NewScaled(outWidth, outHeight, TIV_PIXEL_FORMAT_YUV420P);
    if (!result) return nullptr;
    const int width = src->GetBufferWidth(), height = src->GetBufferHeight();
    const unsigned char* luma = src->GetBuffer();
    unsigned char* out = result->GetBuffer();
    ScalePlane<unsigned char>({luma, width, height}, x, y, cropWidth, cropHeight, out, outWidth,
                              outHeight);

    const int cw = outWidth / 2, ch = outHeight / 2;
    if (cw >= 1 && ch >= 1) {
        const unsigned char* sourceU = luma + Product(width, height);
        const unsigned char* sourceV = sourceU + Product(height / 2, width / 2);
        // V where every YUV420P operation of the engine reads it, five quarters
        // of the luma size in: for an odd size that is past the end of U, not
        // right after it, and the crop and the paste that follow the scaling
        // would otherwise read V from bytes this function never wrote.
        unsigned char* outU = out + Product(outWidth, outHeight);
        unsigned char* outV = out + Product(outWidth, outHeight, 5) / 4;
        ScalePlane<unsigned char>({sourceU, width / 2, height / 2}, x / 2, y / 2, cropWidth / 2,
                                  cropHeight / 2, outU, cw, ch);
        ScalePlane<unsigned char>({sourceV, width / 2, height / 2}, x / 2, y / 2, cropWidth / 2,
                                  cropHeight / 2, outV, cw, ch);
    }
    TIVDebugMsgFlow("TIVCropResizeYUV420N --");
    return result;
}

int TIVUtility::TIVPasteYUV420Buffer(TIVBuffer* canvas, TIVBuffer* piece, int x, int y, int srcX,
                                     int srcY) {
    const int px = x & 0xFFFE, py = y & 0xFFFE;
    TIVDebugMsgFlow("TIVPasteYUV420Buffer [%d %d ]", px, py);
    const int pw = piece->GetBufferWidth(), ph = piece->GetBufferHeight();
    const int canvasWidth = canvas->GetBufferWidth(), canvasHeight = canvas->GetBufferHeight();

    CopyRows(piece, {Product(srcY, pw) + Product(srcX), Product(pw)}, canvas,
             {Product(py, canvasWidth) + Product(px), Product(canvasWidth)}, pw, ph);
    if (ph / 2 < 1) return 1;
    const size_t pieceChroma = Product(srcY / 2, pw / 2) + Product(srcX / 2);
    const size_t canvasChroma = Product(py / 2, canvasWidth / 2) + Product(px / 2);
    const size_t canvasStride = Product(canvasWidth / 2);
    CopyRows(piece, {Product(ph, pw) + pieceChroma, Product(pw / 2)}, canvas,
             {Product(canvasHeight, canvasWidth) + canvasChroma, canvasStride}, pw / 2, ph / 2);
    CopyRows(piece, {Product(ph, pw, 5) / 4 + pieceChroma, Product(pw / 2)}, canvas,
             {Product(canvasHeight, canvasWidth, 5) / 4 + canvasChroma, canvasStride}, pw / 2,
             ph / 2);
    return 1;
}

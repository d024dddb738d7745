#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMemoryUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "pixel/TIVUtility.h"
#include "stitching/TIVImageStitching.h"

namespace {

using Border = TIVImageStitching::e_BorderType;

// The overlaps of one side of the image with pasted neighbours, merged over
// the table's records: their total length along the seam, their thickness
// across it (the thinnest for top and left, the thickest for bottom and
// right), the smallest offset along the seam and the last offset across it.
struct SideOverlap {
    bool seen = false;
    int length = 0;
    int thickness = 0;
    int along = 0;
    int across = 0;

    void Add(int recordLength, int recordThickness, int recordAlong, int recordAcross,
             bool thickest) {
        length += recordLength;
        if (!seen || (thickest ? recordThickness > thickness : recordThickness < thickness))
            thickness = recordThickness;
        if (!seen || recordAlong < along) along = recordAlong;
        across = recordAcross;
        seen = true;
    }
};

struct SideOverlaps {
    SideOverlap left, right, top, bottom;
};

// One strip of the image to mix: the side it lies on and its place in the image.
struct Strip {
    Border side;
    int x, y, width, height;
};

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

// Top and bottom records are those of stacked cells and of corner overlaps;
// left and right those of cells side by side.
void AddRecord(const TIVRoiNeighbourInfoNode& node, bool currentIsFirst, SideOverlaps& sides) {
    const int ox = currentIsFirst ? node.ovX1 : node.ovX2;
    const int oy = currentIsFirst ? node.ovY1 : node.ovY2;
    if (node.dir == 1 || node.bDiagonal) {
        if (oy == 0)
            sides.top.Add(node.overlapW, node.overlapH, ox, oy, false);
        else
            sides.bottom.Add(node.overlapW, node.overlapH, ox, oy, true);
    } else if (node.dir == 2) {
        if (ox == 0)
            sides.left.Add(node.overlapH, node.overlapW, oy, ox, false);
        else
            sides.right.Add(node.overlapH, node.overlapW, oy, ox, true);
    }
}

// The strips of the sides that occurred, in the order left, right, top, bottom.
std::vector<Strip> StripsOf(const SideOverlaps& s, int w, int h) {
    std::vector<Strip> strips;
    if (s.left.seen)
        strips.push_back({TIVImageStitching::BORDER_LEFT, 0, 0, s.left.thickness,
                          Min(h, s.left.along + s.left.length)});
    if (s.right.seen)
        strips.push_back({TIVImageStitching::BORDER_RIGHT, s.right.across, s.right.along,
                          Min(s.right.thickness, w - s.right.across), Min(h, s.right.length)});
    if (s.top.seen)
        strips.push_back({TIVImageStitching::BORDER_TOP, 0, 0, Min(w, s.top.along + s.top.length),
                          s.top.thickness});
    if (s.bottom.seen)
        strips.push_back({TIVImageStitching::BORDER_BOTTOM, s.bottom.along, s.bottom.across,
                          Min(w, s.bottom.length), s.bottom.thickness});
    return strips;
}

// Limits a strip to the image and to the part of the image that lies on the
// canvas: merged overlaps can reach past the image's edge, and only canvas
// pixels that exist can be mixed. False when nothing is left.
bool ClipStrip(Strip& strip, int w, int h, int W, int H, int x, int y) {
    const int left = Max(strip.x, Max(0, -x)), top = Max(strip.y, Max(0, -y));
    const int right = Min(strip.x + strip.width, Min(w, W - x));
    const int bottom = Min(strip.y + strip.height, Min(h, H - y));
    if (right <= left || bottom <= top) return false;
    strip = {strip.side, left, top, right - left, bottom - top};
    return true;
}

bool IsMixable(e_TIVBufferPixelFormat format) {
    return format == TIV_PIXEL_FORMAT_RGB565 || format == TIV_PIXEL_FORMAT_ARGB8888 ||
           format == TIV_PIXEL_FORMAT_YUV420P;
}

// Whether the sw x sh area at (x, y) of a canvas W pixels wide lies inside it,
// chroma planes included: its height is the canvas buffer's, and its bytes
// must hold W x height pixels of `format`.
bool AreaInCanvas(const TIVBuffer* canvas, e_TIVBufferPixelFormat format, int W, int x, int y,
                  int sw, int sh) {
    if (!canvas || !canvas->GetBuffer() || W < 1 || x < 0 || y < 0) return false;
    const int H = canvas->GetBufferHeight();
    const int needed = TIVBufferByteSize(W, H, format);
    if (x + sw > W || y + sh > H || needed < 1 || canvas->GetBufferSize() < needed) return false;
    if (format != TIV_PIXEL_FORMAT_YUV420P || sw / 2 < 1 || sh / 2 < 1) return true;
    const long long lastChroma = static_cast<long long>(W) * H * 5 / 4 +
                                 static_cast<long long>(W) * (y / 2) / 2 + x / 2 +
                                 static_cast<long long>(sh / 2 - 1) * (W / 2) + sw / 2 - 1;
    return lastChroma < canvas->GetBufferSize();
}

// Whether the strip's bytes hold its width x height pixels of `format`.
bool StripReadable(const TIVBuffer* strip, e_TIVBufferPixelFormat format) {
    if (!strip || !strip->GetBuffer()) return false;
    const int needed = TIVBufferByteSize(strip->GetBufferWidth(), strip->GetBufferHeight(), format);
    return needed > 0 && strip->GetBufferSize() >= needed;
}

// Whether a component blender may mix `strip` with the canvas area under it.
bool CanMix(const TIVBuffer* strip, const TIVBuffer* canvas, const unsigned char* mask,
            e_TIVBufferPixelFormat format, int W, int x, int y) {
    return mask && StripReadable(strip, format) &&
           AreaInCanvas(canvas, format, W, x, y, strip->GetBufferWidth(), strip->GetBufferHeight());
}

// 5-, 6- and 5-bit channels of an RGB565 unit mixed by weight a in (0, 255).
uint16_t MixRgb565(uint16_t n, uint16_t o, int a) {
    const int r = (a * (n >> 11) + (255 - a) * (o >> 11)) / 255;
    const int g = (a * ((n >> 5) & 0x3F) + (255 - a) * ((o >> 5) & 0x3F)) / 255;
    const int b = (a * (n & 0x1F) + (255 - a) * (o & 0x1F)) / 255;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "ARGB8888 pixels are mixed as little-endian words: byte i is bits 8i..8i+7");

// Bytes 0-2 of an ARGB8888 pixel mixed by weight a, byte 3 kept from the new
// pixel: (a N + (255 - a) O) >> 8 per byte, which never exceeds 254, so no
// limit to 255 is needed. Bytes 0 and 2 are mixed together in two 16-bit lanes
// that cannot carry into each other (255 x 255 < 2^16).
uint32_t MixArgb8888(uint32_t n, uint32_t o, uint32_t a) {
    if (a == 255) return n;
    const uint32_t kept = n & 0xFF000000u;
    if (a == 0) return kept | (o & 0x00FFFFFFu);
    const uint32_t b = 255 - a;
    const uint32_t outer = (((n & 0x00FF00FFu) * a + (o & 0x00FF00FFu) * b) >> 8) & 0x00FF00FFu;
    const uint32_t middle = (((n >> 8) & 0xFFu) * a + ((o >> 8) & 0xFFu) * b) & 0x0000FF00u;
    return kept | outer | middle;
}

// One sample of a YUV plane: weight 0 takes the canvas, 255 keeps the strip.
unsigned char MixPlaneSample(unsigned char n, unsigned char o, int a) {
    if (a == 255) return n;
    if (a == 0) return o;
    return static_cast<unsigned char>(((255 - a) * o + a * n) >> 8);
}

// Mixes one chroma plane of the strip (rows of sw / 2 samples from `strip`)
// with the canvas plane at `canvas` (rows of W / 2), by the mask's weight at
// the top-left luma pixel of each 2 x 2 block.
void MixChromaPlane(unsigned char* strip, const unsigned char* canvas, const unsigned char* mask,
                    int sw, int sh, int W) {
    for (int jj = 0; jj < sh / 2; ++jj)
        for (int kk = 0; kk < sw / 2; ++kk) {
            unsigned char& n = strip[static_cast<size_t>(jj) * (sw / 2) + kk];
            n = MixPlaneSample(n, canvas[static_cast<size_t>(jj) * (W / 2) + kk],
                               mask[static_cast<size_t>(2 * jj) * sw + 2 * kk]);
        }
}

// The strip's mask into the weights of the whole w x h image, when the
// weights are those of this image.
void RecordWeights(std::vector<unsigned char>& weights, int w, int h, const Strip& strip,
                   const unsigned char* mask) {
    if (weights.size() != static_cast<size_t>(w) * h) return;
    for (int j = 0; j < strip.height; ++j)
        std::memcpy(&weights[static_cast<size_t>(strip.y + j) * w + strip.x],
                    mask + static_cast<size_t>(j) * strip.width, static_cast<size_t>(strip.width));
}

// How much of the photo a kept `face` guards at canvas pixel (x, y), 0 to 255:
// all of it inside the face, fading linearly to none `feather` pixels out.
int GuardWeight(const TIVImgWindowDimension& face, int x, int y, int feather) {
    const int dx = std::max({face.x_pos - x, 0, x - (face.x_pos + face.width - 1)});
    const int dy = std::max({face.y_pos - y, 0, y - (face.y_pos + face.height - 1)});
    if (dx == 0 && dy == 0) return 255;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return d >= feather ? 0 : static_cast<int>(255 * (1 - d / feather) + 0.5);
}

// Canvas pixel (x, y) of the W x H `canvas` mixed with pixel (i, j) of the
// bw x bh `saved` piece, taking weight a of the saved one. A YUV420P chroma
// sample is mixed once per 2 x 2 block, at its top-left pixel.
void MixSavedPixel(unsigned char* canvas, int W, int H, const unsigned char* saved, int bw, int bh,
                   e_TIVBufferPixelFormat format, int x, int y, int i, int j, int a) {
    const size_t at = static_cast<size_t>(y) * W + x, from = static_cast<size_t>(j) * bw + i;
    if (format == TIV_PIXEL_FORMAT_ARGB8888) {
        uint32_t n, o;
        std::memcpy(&n, saved + 4 * from, 4);
        std::memcpy(&o, canvas + 4 * at, 4);
        n = MixArgb8888(n, o, static_cast<uint32_t>(a));
        std::memcpy(canvas + 4 * at, &n, 4);
    } else if (format == TIV_PIXEL_FORMAT_RGB565) {
        uint16_t n, o;
        std::memcpy(&n, saved + 2 * from, 2);
        std::memcpy(&o, canvas + 2 * at, 2);
        n = a == 255 ? n : MixRgb565(n, o, a);
        std::memcpy(canvas + 2 * at, &n, 2);
    } else if (format == TIV_PIXEL_FORMAT_YUV420P) {
        canvas[at] = MixPlaneSample(saved[from], canvas[at], a);
        if ((i | j) & 1) return;
        const size_t canvasLuma = static_cast<size_t>(W) * H, savedLuma = static_cast<size_t>(bw) * bh;
        const size_t chromaAt = static_cast<size_t>(y / 2) * (W / 2) + x / 2;
        const size_t chromaFrom = static_cast<size_t>(j / 2) * (bw / 2) + i / 2;
        // U follows the luma plane, V follows U.
        unsigned char& u = canvas[canvasLuma + chromaAt];
        u = MixPlaneSample(saved[savedLuma + chromaFrom], u, a);
        unsigned char& v = canvas[canvasLuma * 5 / 4 + chromaAt];
        v = MixPlaneSample(saved[savedLuma * 5 / 4 + chromaFrom], v, a);
    }
}

}  // namespace

void TIVImageStitching::KeepOwnFacesOpaque(int x, int y, int w, int h, unsigned char* mask) {
    for (const KeptFace& face : m_keptFaces) {
        if (face.owner != m_nCurrentImage) continue;
        const int left = Max(face.box.x_pos - kFaceGuardFeather - x, 0);
        const int top = Max(face.box.y_pos - kFaceGuardFeather - y, 0);
        const int right = Min(face.box.x_pos + face.box.width + kFaceGuardFeather - x, w);
        const int bottom = Min(face.box.y_pos + face.box.height + kFaceGuardFeather - y, h);
        for (int j = top; j < bottom; ++j)
            for (int i = left; i < right; ++i) {
                unsigned char& weight = mask[static_cast<size_t>(j) * w + i];
                weight = static_cast<unsigned char>(Max(weight, GuardWeight(face.box, x + i, y + j, kFaceGuardFeather)));
            }
    }
}

void TIVImageStitching::RestoreKeptFaces(const std::vector<GuardedFace>& saved, const TIVImgWindowDimension& area) {
    const e_TIVBufferPixelFormat format = ConfigFormat();
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    const bool weighed = m_pieceWeights.size() == static_cast<size_t>(area.width) * area.height;
    const bool owned = m_owners.size() == static_cast<size_t>(W) * H;
    // Seams without blending are hard, and so is the edge of a face they leave.
    const int feather = ConfigFlag(TIV_CONFIG_STITCHING) ? kFaceGuardFeather : 0;
    for (const GuardedFace& face : saved) {
        const TIVImgWindowDimension& box = face.box;
        for (int j = 0; j < box.height; ++j)
            for (int i = 0; i < box.width; ++i) {
                const int x = box.x_pos + i, y = box.y_pos + j;
                const int a = GuardWeight(face.face, x, y, feather);
                // Canvas no photo had reached holds nothing to fade into.
                if (a == 0 || (owned && m_owners[static_cast<size_t>(y) * W + x] == 0)) continue;
                MixSavedPixel(m_pCanvas->GetBuffer(), W, H, face.pixels->GetBuffer(), box.width, box.height,
                              format, x, y, i, j, a);
                if (!weighed) continue;
                unsigned char& weight =
                    m_pieceWeights[static_cast<size_t>(y - area.y_pos) * area.width + (x - area.x_pos)];
                weight = static_cast<unsigned char>(weight * (255 - a) / 255);
            }
    }
}

void TIVImageStitching::KeepWhereNothingIsUnder(int x, int y, int w, int h, unsigned char* mask) {
    const int W = m_pCanvas ? m_pCanvas->GetBufferWidth() : 0;
    if (W < 1 || m_owners.size() % static_cast<size_t>(W) != 0) return;
    const int H = static_cast<int>(m_owners.size() / static_cast<size_t>(W));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && x + i < W && y + j >= 0 && y + j < H &&
                m_owners[static_cast<size_t>(y + j) * W + x + i] == 0)
                mask[static_cast<size_t>(j) * w + i] = 255;
}

int TIVImageStitching::blendImages(TIVBuffer* image, TIVBuffer* canvas, int w, int h, int W,
                                   int H, int x, int y) {
    m_nBlendWidth = w;
    m_nBlendHeight = h;
    if (!image || !canvas || !image->GetBuffer() || image->GetBufferWidth() != w ||
        image->GetBufferHeight() != h) {
        TIVDebugMsgException("blendImages: no image of %d x %d or no canvas", w, h);
        return -1;
    }
    const e_TIVBufferPixelFormat format = canvas->GetBufferPixelFormat();

    SideOverlaps sides;
    const int count = m_pNeighbourhoodTable->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        const auto* node =
            static_cast<const TIVRoiNeighbourInfoNode*>(m_pNeighbourhoodTable->TIVGetAtPosition(k));
        if (!node || (node->nFirstImage != m_nCurrentImage && node->nSecondImage != m_nCurrentImage))
            continue;
        const bool currentIsFirst = node->nFirstImage == m_nCurrentImage;
        const TIVImageInfoUnit* other = ImageAt(currentIsFirst ? node->nSecondImage : node->nFirstImage);
        if (other && other->bIsAlreadyPasted) AddRecord(*node, currentIsFirst, sides);
    }

    for (Strip strip : StripsOf(sides, w, h)) {
        if (strip.width <= 0 || strip.height <= 0) {
            TIVDebugMsgException("Error!!! Overlap Width(%d) Overlap Height(%d) !!", strip.width,
                                 strip.height);
            return -2;
        }
        if (!ClipStrip(strip, w, h, W, H, x, y) || !IsMixable(format)) continue;
        TIVImgWindowDimension rect;
        rect.x_pos = strip.x;
        rect.y_pos = strip.y;
        rect.width = strip.width;
        rect.height = strip.height;
        std::unique_ptr<TIVBuffer> piece(TIVUtility::TIVCropImageN(image, &rect, format));
        if (!piece || !piece->GetBuffer()) continue;
        // Left unset: the mask generator writes every weight of a non-empty strip.
        std::unique_ptr<unsigned char[]> mask(
            new unsigned char[static_cast<size_t>(strip.width) * strip.height]);
        const int cx = x + strip.x, cy = y + strip.y;
        generateMaskEx(strip.width, strip.height, W, H, cx, cy, strip.side, mask.get());
        KeepOwnFacesOpaque(cx, cy, strip.width, strip.height, mask.get());
        KeepWhereNothingIsUnder(cx, cy, strip.width, strip.height, mask.get());
        RecordWeights(m_pieceWeights, w, h, strip, mask.get());
        if (format == TIV_PIXEL_FORMAT_YUV420P) {
            blendYuv420PComponents(piece.get(), canvas, mask.get(), W, cx, cy);
            TIVUtility::TIVPasteYUV420Buffer(image, piece.get(), strip.x, strip.y, 0, 0);
        } else {
            if (format == TIV_PIXEL_FORMAT_RGB565)
                blendRgb565Components(piece.get(), canvas, mask.get(), W, cx, cy);
            else
                blendArgb8888Components(piece.get(), canvas, mask.get(), W, cx, cy);
            CopyRows(piece.get(), image, w, h, strip.x, strip.y, UnitBytes(format));
        }
    }
    return 1;
}

int TIVImageStitching::blendRgb565Components(TIVBuffer* strip, TIVBuffer* canvas,
                                             unsigned char* mask, int W, int x, int y) {
    if (!CanMix(strip, canvas, mask, TIV_PIXEL_FORMAT_RGB565, W, x, y)) return -1;
    const int sw = strip->GetBufferWidth(), sh = strip->GetBufferHeight();
    auto* pixels = reinterpret_cast<uint16_t*>(strip->GetBuffer());
    const auto* old = reinterpret_cast<const uint16_t*>(canvas->GetBuffer());
    for (int j = 0; j < sh; ++j)
        for (int k = 0; k < sw; ++k) {
            const int a = mask[static_cast<size_t>(j) * sw + k];
            if (a == 255) continue;
            uint16_t& n = pixels[static_cast<size_t>(j) * sw + k];
            const uint16_t o = old[static_cast<size_t>(y + j) * W + x + k];
            n = a == 0 ? o : MixRgb565(n, o, a);
        }
    return 1;
}

int TIVImageStitching::blendArgb8888Components(TIVBuffer* strip, TIVBuffer* canvas,
                                               unsigned char* mask, int W, int x, int y) {
    if (!CanMix(strip, canvas, mask, TIV_PIXEL_FORMAT_ARGB8888, W, x, y)) return -1;
    const int sw = strip->GetBufferWidth(), sh = strip->GetBufferHeight();
    // Host memory need not be word-aligned: pixels are moved in and out by memcpy.
    for (int j = 0; j < sh; ++j) {
        unsigned char* n = strip->GetBuffer() + static_cast<size_t>(j) * sw * 4;
        const unsigned char* o = canvas->GetBuffer() + (static_cast<size_t>(y + j) * W + x) * 4;
        const unsigned char* weights = mask + static_cast<size_t>(j) * sw;
        for (int k = 0; k < sw; ++k) {
            uint32_t fresh, under;
            std::memcpy(&fresh, n + 4 * k, 4);
            std::memcpy(&under, o + 4 * k, 4);
            fresh = MixArgb8888(fresh, under, weights[k]);
            std::memcpy(n + 4 * k, &fresh, 4);
        }
    }
    return 1;
}

int TIVImageStitching::blendYuv420PComponents(TIVBuffer* strip, TIVBuffer* canvas,
                                              unsigned char* mask, int W, int x, int y) {
    if (!CanMix(strip, canvas, mask, TIV_PIXEL_FORMAT_YUV420P, W, x, y)) return -1;
    const int sw = strip->GetBufferWidth(), sh = strip->GetBufferHeight();
    unsigned char* luma = strip->GetBuffer();
    const unsigned char* old = canvas->GetBuffer();
    for (int j = 0; j < sh; ++j)
        for (int k = 0; k < sw; ++k) {
            unsigned char& n = luma[static_cast<size_t>(j) * sw + k];
            n = MixPlaneSample(n, old[static_cast<size_t>(y + j) * W + x + k],
                               mask[static_cast<size_t>(j) * sw + k]);
        }
    if (sw / 2 < 1 || sh / 2 < 1) return 1;
    const size_t stripLuma = static_cast<size_t>(sw) * sh;
    const size_t canvasLuma = static_cast<size_t>(W) * canvas->GetBufferHeight();
    const size_t origin = static_cast<size_t>(W) * (y / 2) / 2 + x / 2;
    MixChromaPlane(luma + stripLuma, old + canvasLuma + origin, mask, sw, sh, W);
    MixChromaPlane(luma + stripLuma * 5 / 4, old + canvasLuma * 5 / 4 + origin, mask, sw, sh, W);
    return 1;
}

void TIVImageStitching::CopyRows(TIVBuffer* piece, TIVBuffer* target, int width, int height,
                                 int x, int y, int bytesPerPixel) {
    if (!piece || !target || !piece->GetBuffer() || !target->GetBuffer()) return;
    const int pw = piece->GetBufferWidth(), ph = piece->GetBufferHeight();
    const int left = Max(x, 0), top = Max(y, 0);
    const int right = Min(x + pw, width), bottom = Min(y + ph, height);
    if (right <= left || bottom <= top) return;
    const int rowBytes = (right - left) * bytesPerPixel;
    for (int row = top; row < bottom; ++row)
        TIVMemoryUtility::TIVMemcpy(
            target->GetBuffer() + (static_cast<size_t>(row) * width + left) * bytesPerPixel,
            piece->GetBuffer() + (static_cast<size_t>(row - y) * pw + (left - x)) * bytesPerPixel,
            rowBytes);
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVMathUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "stitching/TIVImageStitching.h"
#include "stitching/TIVStitchingBellNode.h"
#include "stitching/TIVStitchingLUT.h"

namespace {

// Full width at half maximum of a Gaussian in units of its sigma: a face's bell
// spans its height (or 0.9 of its width), and is looked up only within it.
constexpr float kBellSpan = 2.35482f;

// A face closer than this to the seam pushes the ramp back a fixed 10 pixels
// less than the strip's extent, so the seam itself is still mixed.
constexpr int kFaceNearSeam = 5;
constexpr int kFaceSeamMargin = 10;

float BellAmplitude(int extent, int faceOffset) {
    const int amplitude =
        extent - kFaceNearSeam <= extent - faceOffset ? extent - kFaceSeamMargin : extent - faceOffset;
    return static_cast<float>(amplitude);
}

// How far the bells push the ramp back at position t along the seam: the
// largest bell there, 0 away from every face.
float BellDepth(const std::vector<TIVStitchingBellNode>& bells, float t) {
    float depth = 0.0f;
    for (const TIVStitchingBellNode& bell : bells) {
        const float reach = kBellSpan * bell.sigma;
        if (!(bell.centre - reach < t && t < bell.centre + reach)) continue;
        const float d = t - bell.centre;
        const float q = (d * (d / bell.sigma)) / bell.sigma;
        const float g = static_cast<float>(gExpLUT[static_cast<size_t>(50.0f * q)] * bell.amplitude);
        if (g > depth) depth = g;
    }
    return depth;
}

// The ramp that the bells leave in an extent: at least 1 pixel long, its
// position growing by `step` per pixel.
struct Ramp {
    int length;
    float step;
};

Ramp RampAfterBells(int extent, float depth) {
    const int length = static_cast<int>(static_cast<float>(extent) - depth);
    if (length <= 0) return {1, 1.0f};
    return {length, 1.0f / static_cast<float>(length)};
}

bool FaceStartsInStrip(const TIVImgWindowDimension& face, int w, int h, int x, int y) {
    const int px = x + face.x_pos, py = y + face.y_pos;
    return x <= px && px < x + w && y <= py && py < y + h;
}

template <typename Visit>
void ForEachFace(TIVCollectionUtility* faces, Visit visit) {
    if (!faces) return;
    const int count = faces->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        auto* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        if (face) visit(*face);
    }
}

// Right side: each row falls from 255 to about 128 up to the diagonal break
// b, and from 127 to 0 after it. The second piece is limited to [0, 127] so
// that rounding near the strip's last rows, where b meets the right edge,
// cannot leave the byte range.
void RightMask(int w, int h, unsigned char* mask) {
    const float slope = static_cast<float>(h - 1) / static_cast<float>(w - 1);
    for (int r = 0; r < h; ++r) {
        const float b = static_cast<float>(r + 1) / slope;
        unsigned char* row = mask + static_cast<size_t>(r) * w;
        for (int c = 0; c < w; ++c) {
            const float fc = static_cast<float>(c);
            if (fc * slope < static_cast<float>(r)) {
                row[c] = static_cast<unsigned char>(255 - static_cast<int>((127.0f / b) * fc));
                continue;
            }
            const float u = (fc - b) * (127.0f / (static_cast<float>(w - 1) - b));
            const int fall = std::isfinite(u) && u > 0.0f ? (u < 127.0f ? static_cast<int>(u) : 127) : 0;
            row[c] = static_cast<unsigned char>(127 - fall);
        }
    }
}

// Bottom side: unmixed down to a half-ellipse, deepest in the middle column,
// then a linear fade to the bottom edge.
void BottomMask(int w, int h, unsigned char* mask) {
    const float half = static_cast<float>(w / 2);
    for (int c = 0; c < w; ++c) {
        const float t = static_cast<float>(c - w / 2);
        const double e = TIVMathUtility::TIVSqrt(1.0 - static_cast<double>((t * (t / half)) / half));
        const double depth = static_cast<double>(h / 2) * e;
        const int r = std::isfinite(depth) ? std::abs(static_cast<int>(depth)) : 0;
        for (int j = 0; j < h; ++j)
            mask[static_cast<size_t>(j) * w + c] =
                j <= r ? 255 : static_cast<unsigned char>(255 - 255 * (j - r) / (h - r));
    }
}

// The alternative ramps: weight 0 at the seam rising to 255 `gain` times as
// fast as a ramp across the whole strip, then held at 255.
void LinearRamps(int w, int h, TIVImageStitching::e_BorderType border, int gain,
                 unsigned char* mask) {
    const bool across = border == TIVImageStitching::BORDER_LEFT || border == TIVImageStitching::BORDER_RIGHT;
    const bool fromEnd = border == TIVImageStitching::BORDER_RIGHT || border == TIVImageStitching::BORDER_BOTTOM;
    const int extent = across ? w : h;
    const int span = extent > 1 ? extent - 1 : 1;
    for (int j = 0; j < h; ++j) {
        for (int k = 0; k < w; ++k) {
            const int along = across ? k : j;
            const int fromSeam = fromEnd ? extent - 1 - along : along;
            const int weight = 255 * gain * fromSeam / span;
            mask[static_cast<size_t>(j) * w + k] = static_cast<unsigned char>(weight < 255 ? weight : 255);
        }
    }
}

bool IsSide(TIVImageStitching::e_BorderType border) {
    return border == TIVImageStitching::BORDER_LEFT || border == TIVImageStitching::BORDER_RIGHT ||
           border == TIVImageStitching::BORDER_TOP || border == TIVImageStitching::BORDER_BOTTOM;
}

void FillOpaque(int w, int h, unsigned char* mask) {
    std::memset(mask, 255, static_cast<size_t>(w) * static_cast<size_t>(h));
}

}  // namespace

int TIVImageStitching::generateMaskEx(int w, int h, int W, int H, int x, int y,
                                      e_BorderType border, unsigned char* mask) {
    return generateBellCurve(w, h, W, H, x, y, border, mask);
}

// A strip without pixels (or no mask) has nothing to write.
int TIVImageStitching::generateBellCurve(int w, int h, int W, int H, int x, int y,
                                         e_BorderType border, unsigned char* mask) {
    if (!mask || w < 1 || h < 1) return 1;
    FillOpaque(w, h, mask);
    switch (border) {
        case BORDER_LEFT: LeftMask(w, h, x, y, mask); break;
        case BORDER_TOP: TopMask(w, h, W, H, x, y, mask); break;
        case BORDER_RIGHT: RightMask(w, h, mask); break;
        case BORDER_BOTTOM: BottomMask(w, h, mask); break;
    }
    return 1;
}

// Left side: a power curve across the strip, or, with faces near the seam, a
// quadratic ramp per row that ends where the bells of the faces begin, so a
// face beside the seam stays unmixed.
void TIVImageStitching::LeftMask(int w, int h, int x, int y, unsigned char* mask) {
    std::vector<TIVStitchingBellNode> bells;
    ForEachFace(CurrentFaces(), [&](const TIVImgWindowDimension& face) {
        if (!FaceStartsInStrip(face, w, h, x, y) || face.height >= h / 2) return;
        TIVStitchingBellNode bell;
        bell.amplitude = BellAmplitude(w, face.x_pos);
        bell.centre = static_cast<float>(h) -
                      (static_cast<float>(face.y_pos) + 0.5f * static_cast<float>(face.height));
        bell.sigma = static_cast<float>(face.height) / kBellSpan;
        bells.push_back(bell);
    });

    if (bells.empty()) {
        const float step = 1.0f / static_cast<float>(w);
        float s = 0.0f;
        for (int k = 0; k < w; ++k, s += step) mask[k] = TIVPowerTableByte(gPowDefaultMaxAlphaLUT, s);
        for (int j = 1; j < h; ++j) std::memcpy(mask + static_cast<size_t>(j) * w, mask, static_cast<size_t>(w));
        return;
    }
    for (int j = 0; j < h; ++j) {
        const Ramp ramp = RampAfterBells(w, BellDepth(bells, static_cast<float>(h - j)));
        unsigned char* row = mask + static_cast<size_t>(j) * w;
        float s = 0.0f;
        for (int k = 0; k < ramp.length; ++k, s += ramp.step)
            row[k] = static_cast<unsigned char>(s * s * 255.0);
    }
}

// Top side: a power curve down the strip, or, with faces below the seam, a
// steeper power ramp per column that ends where the bells of the faces begin.
// A face colliding with one already on the canvas, or whose bell would cross
// the right part of a cell that does not reach the canvas edge, is left out.
void TIVImageStitching::TopMask(int w, int h, int W, int H, int x, int y, unsigned char* mask) {
    std::vector<TIVStitchingBellNode> bells;
    const TIVImageInfoUnit* unit = ImageAt(m_nCurrentImage);
    const TIVImgWindowDimension* place = unit ? unit->m_pCellDimension : nullptr;
    ForEachFace(CurrentFaces(), [&](const TIVImgWindowDimension& face) {
        if (!FaceStartsInStrip(face, w, h, x, y)) return;
        TIVImgWindowDimension onCanvas;
        onCanvas.x_pos = x + face.x_pos;
        onCanvas.y_pos = y + face.y_pos;
        onCanvas.width = face.width;
        onCanvas.height = face.height;
        if (IsFaceOverlap(&onCanvas, W, H)) return;
        TIVStitchingBellNode bell;
        bell.centre = static_cast<float>(face.x_pos) + 0.5f * static_cast<float>(face.width);
        bell.sigma = (0.9f * static_cast<float>(face.width)) / kBellSpan;
        const int cellEnd = place ? place->x_pos + place->width : W;
        if (cellEnd < W && static_cast<float>(x) + bell.centre + 0.5f * bell.sigma >=
                               static_cast<float>(cellEnd * 80 / 100))
            return;
        bell.amplitude = BellAmplitude(h, face.y_pos);
        bells.push_back(bell);
    });

    if (bells.empty()) {
        const float step = 1.0f / static_cast<float>(h);
        float s = 0.0f;
        for (int k = 0; k < h; ++k, s += step)
            std::memset(mask + static_cast<size_t>(k) * w, TIVPowerTableByte(gPowDefaultMaxAlphaLUT, s),
                        static_cast<size_t>(w));
        return;
    }
    for (int c = 0; c < w; ++c) {
        const Ramp ramp = RampAfterBells(h, BellDepth(bells, static_cast<float>(c)));
        float s = 0.0f;
        for (int k = 0; k < ramp.length; ++k, s += ramp.step)
            mask[static_cast<size_t>(k) * w + c] = TIVPowerTableByte(gPowTopMaxAlphaLUT, s);
    }
}

int TIVImageStitching::generateYequalsMxplusC(int w, int h, int, int, int, int,
                                              e_BorderType border, unsigned char* mask) {
    if (!mask || w < 1 || h < 1) return 1;
    FillOpaque(w, h, mask);
    if (IsSide(border)) LinearRamps(w, h, border, 2, mask);
    return 1;
}

int TIVImageStitching::generateNormalMask(int w, int h, int, int, int, int, e_BorderType border,
                                          unsigned char* mask) {
    if (!mask || w < 1 || h < 1) return 1;
    FillOpaque(w, h, mask);
    if (IsSide(border)) LinearRamps(w, h, border, 1, mask);
    return 1;
}

int TIVImageStitching::generateArcOfACircle(int, int, int, int, int, int, e_BorderType,
                                            unsigned char*) {
    return 1;
}

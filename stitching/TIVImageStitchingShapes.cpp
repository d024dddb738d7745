#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "stitching/TIVColor.h"
#include "stitching/TIVImageStitching.h"

namespace {

// The fill value of FillWithBlack grows by this after every rectangle, so
// neighbouring rectangles are told apart in a debugging dump.
constexpr unsigned short kFillValueStep = 0x1111;
constexpr unsigned int kArgbFillValue = 0x444444FF;

// Writes value(rect) into every pixel of every rectangle whose index y * width
// + x lies in [0, (height - 1) * (width - 1)), the part of the buffer the
// debugging fills were meant for; `next` runs after each rectangle.
template <typename Pixel, typename Next>
void FillRects(Pixel* buffer, TIVCollectionUtility* rects, int width, int height, Pixel& value,
               Next next) {
    if (!buffer || !rects || width < 1 || height < 1) return;
    const long long limit = static_cast<long long>(height - 1) * (width - 1);
    const int count = rects->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        const auto* rect = static_cast<const TIVImgWindowDimension*>(rects->TIVGetAtPosition(i));
        if (!rect) continue;
        for (int y = rect->y_pos; y < rect->y_pos + rect->height; ++y)
            for (int x = rect->x_pos; x < rect->x_pos + rect->width; ++x) {
                const long long index = static_cast<long long>(y) * width + x;
                if (index >= 0 && index < limit) buffer[index] = value;
            }
        next(value);
    }
}

// Sign of the cross product (b - a) x (p - a): which side of the line a-b p is on.
int SideOf(long long px, long long py, long long ax, long long ay, long long bx, long long by) {
    const long long cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

}  // namespace

int TIVImageStitching::GetBestPosibleImage(TIVImageAnalysisInfo*) { return -1; }
int TIVImageStitching::pasteShapeRoiOnCanvas(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::pasteShapeRoiOnTemplate(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::TIVApplyArtGalleryTemplate(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::TIVApplyInkSplatterTemplate(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::TIVApplyAmeobaTemplate(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::TIVApplyPostageTemplate(TIVImageAnalysisInfo*) { return 1; }
int TIVImageStitching::TIVApplyPolaroidTemplate(TIVImageAnalysisInfo*) { return 1; }

// The shape generators belong to templates this engine does not offer; they
// leave the image as it is.
void TIVImageStitching::GenerateElipticalImage(TIVBuffer*, TIVColor&) {}
void TIVImageStitching::GenerateElipticalImage(TIVBuffer*, TIVImgWindowDimension*, TIVColor&) {}
void TIVImageStitching::GenerateCircularImage(TIVBuffer*, TIVColor&) {}
void TIVImageStitching::GenerateCircularImage(TIVBuffer*, TIVImgWindowDimension*, TIVColor&) {}
void TIVImageStitching::GenerateRoundedImage(TIVBuffer*, TIVColor&) {}
void TIVImageStitching::GenerateRoundedImage(TIVBuffer*, TIVImgWindowDimension*, TIVColor&) {}
void TIVImageStitching::GenerateHeartImage(TIVBuffer*, TIVColor&) {}
void TIVImageStitching::GenerateFlagShapeImage(TIVBuffer*, TIVColor&) {}
void TIVImageStitching::GenerateStarImage(TIVBuffer*, TIVColor&) {}

// Outline pixels outside the buffer are passed over.
void TIVImageStitching::DrawFaces(TIVImgWindowDimension* face, unsigned char* buffer, int width,
                                  int height) {
    if (!face || !buffer || face->width < 1 || face->height < 1) return;
    auto* pixels = reinterpret_cast<unsigned short*>(buffer);
    auto clear = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[static_cast<long long>(y) * width + x] = 0;
    };
    const int right = face->x_pos + face->width - 1, bottom = face->y_pos + face->height - 1;
    for (int x = face->x_pos; x <= right; ++x) {
        clear(x, face->y_pos);
        clear(x, bottom);
    }
    for (int y = face->y_pos; y <= bottom; ++y) {
        clear(face->x_pos, y);
        clear(right, y);
    }
}

void TIVImageStitching::FillWithBlack(unsigned short* buffer, TIVCollectionUtility* rects,
                                      int width, int height) {
    FillRects(buffer, rects, width, height, m_nFillValue,
              [](unsigned short& value) { value = static_cast<unsigned short>(value + kFillValueStep); });
}

void TIVImageStitching::FillARGBWithBlack(unsigned int* buffer, TIVCollectionUtility* rects,
                                          int width, int height) {
    unsigned int value = kArgbFillValue;
    FillRects(buffer, rects, width, height, value, [](unsigned int&) {});
}

bool TIVImageStitching::SameSide(int p1x, int p1y, int p2x, int p2y, int ax, int ay, int bx,
                                 int by) {
    return SideOf(p1x, p1y, ax, ay, bx, by) * SideOf(p2x, p2y, ax, ay, bx, by) >= 0;
}

bool TIVImageStitching::PointInTriangle(int px, int py, int ax, int ay, int bx, int by, int cx,
                                        int cy) {
    return SameSide(px, py, ax, ay, bx, by, cx, cy) && SameSide(px, py, bx, by, ax, ay, cx, cy) &&
           SameSide(px, py, cx, cy, ax, ay, bx, by);
}

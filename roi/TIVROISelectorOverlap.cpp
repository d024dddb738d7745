// Overlap adjustment: every image is drawn a little larger than its cell, at
// its ROI's aspect ratio, so that neighbouring images overlap and the seams
// can be blended; the paste rectangle limits what each image may cover. The
// three canvas shapes share one procedure and differ in the constants and
// row rules below (they were tuned per canvas shape).
#include "roi/TIVROISelector.h"

#include <algorithm>
#include <cstdlib>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "pixel/TIVUtility.h"

namespace {

typedef TIVImgWindowDimension Rect;

// Canvas shapes; the values index the constant tables.
enum Mode { LANDSCAPE = 0, PORTRAIT = 1, SQUARE = 2 };

// Growth divisors of the canvas rectangle, by mode (landscape, portrait,
// square) and by whether the cell is single or merged.
const int kWidthDivisorSingle[] = {3, 4, 4};
const int kWidthDivisorMerged[] = {8, 6, 6};
const int kHeightDivisorSingle[] = {3, 4, 4};
const int kHeightDivisorMerged[] = {8, 8, 8};

// A portrait canvas grows a cell by at least this many pixels in height...
const int kPortraitMinHeightGrowth = 80;
// ...and, like a square one, by at most this percentage of the cell height.
const int kMaxHeightGrowthPercent = 60;
// The smallest vertical overlap at the top row of portrait and square canvases.
const int kMinTopOverlap = 25;

struct Growth {
    int width;    // wd
    int height;   // hd
};

bool IsSingle(const Rect& r) { return r.mergedType == TIV_CELL_SINGLE; }

// Step 1: the growth that keeps the ROI's aspect ratio, from the width, or
// from the height when widening alone would not make the rectangle taller.
Growth GrowthAtAspect(const Rect& c, double aspect, Mode mode) {
    const bool single = IsSingle(c);
    Growth g;
    g.width = c.width / (single ? kWidthDivisorSingle[mode] : kWidthDivisorMerged[mode]);
    g.height = static_cast<int>((c.width + g.width) / aspect - c.height);
    if (g.height <= 0) {
        g.height = c.height / (single ? kHeightDivisorSingle[mode] : kHeightDivisorMerged[mode]);
        g.width = static_cast<int>((c.height + g.height) * aspect - c.width);
    }
    return g;
}

int LimitHeightGrowth(int hd, const Rect& c, Mode mode, int images) {
    const int cap = c.height * kMaxHeightGrowthPercent / 100;
    switch (mode) {
        case PORTRAIT: return std::min(std::max(hd, kPortraitMinHeightGrowth), cap);
        case SQUARE: return images == 2 ? hd : std::max(std::min(hd, cap), c.height / 5);
        default: return hd;
    }
}

// Step 2: the nearest earlier image whose cell lies above this one.
int FindNeighbourAbove(TIVCollectionUtility* images, int index, int avgW) {
    const TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(index));
    const Rect& f = *image->m_pFixedCellDimension;
    for (int j = index - 1; j >= 0; --j) {
        const TIVImageInfoUnit* other = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(j));
        const Rect* fj = other->m_pFixedCellDimension;
        if (fj && std::abs(fj->x_pos - f.x_pos) < avgW && fj->y_pos + fj->height >= f.y_pos) {
            TIVDebugMsgFlow("FOUND ABOVE FOR %s  IS %s", image->m_pFilePath, other->m_pFilePath);
            return j;
        }
    }
    return -1;
}

// Step 3: how much wider the rectangle gets; the first column gives less of
// its growth to the left, where there is no neighbour to overlap.
int WidthGrowth(const Rect& c, int wd, int half, int canvasHeight, Mode mode) {
    const bool firstColumn = c.x_pos <= 0;
    if (wd < half) return wd;
    if (!firstColumn) return mode == LANDSCAPE ? wd / 2 : (wd / 2) / 2;
    if (c.height == canvasHeight) return 3 * wd / 4;
    return mode == LANDSCAPE ? (wd / 2) / 2 : wd / 2;
}

void ShiftAndWiden(Rect& c, int g, int wd, int roiX, int canvasWidth, Mode mode) {
    const bool firstColumn = c.x_pos <= 0;
    if (mode == LANDSCAPE) {
        if (c.x_pos + c.width < canvasWidth) {
            c.x_pos -= g / 2;
            c.width += g;
        } else {
            c.x_pos -= wd / 4;
            c.width += wd;
        }
        return;
    }
    if (mode == PORTRAIT && firstColumn) {
        c.x_pos -= g / 4;
        c.width += g / 4;
        return;
    }
    int share = g / 2;
    if (mode == PORTRAIT && roiX > 0) {
        // Never shift further left than the ROI has picture to its left.
        share = std::min(share, roiX);
        TIVDebugMsgFlow("maxOfTwo = %d", share);
    }
    c.x_pos -= share;
    c.width += 2 * share;
    if (mode == SQUARE && c.x_pos < 0) c.x_pos = 0;
}

// Second-row images share the overlap with the row above: they reach up by
// what the image above did not already cover.
void ShareWithRowAbove(Rect& c, Rect& p, const Rect& f, int g, int overlap, int quarter) {
    const int v = g > quarter ? quarter : overlap;
    c.y_pos -= v;
    p.height = v > g / 2 ? f.height + g : f.height + 2 * v;
}

void TopRowRule(Rect& c, Rect& p, const Rect& f, int g, Mode mode) {
    if (mode == LANDSCAPE) {
        p.height = f.height + std::min(g, f.height / 4);
        return;
    }
    int extra;
    if (mode == PORTRAIT) {
        extra = f.height / 4 < g ? f.height / 4 : (g < kMinTopOverlap ? kMinTopOverlap : g);
    } else {
        extra = c.mergedType == TIV_CELL_MERGED_VERTICALLY ? f.height / 8 : std::min(g, f.height / 4);
        if (g < kMinTopOverlap) extra = kMinTopOverlap;
    }
    p.height = f.height + extra;
    c.height = std::max(c.height, p.height);
}

void SecondRowRule(Rect& c, Rect& p, const Rect& f, const Rect& fa, const Rect& ca, int g,
                   Mode mode) {
    const int overlap = ca.height - fa.height;
    const int quarter = fa.height / 4;
    const bool shares = overlap < g && quarter > overlap;
    if (mode == LANDSCAPE) {
        if (shares) ShareWithRowAbove(c, p, f, g, overlap, quarter);
        else p.height = f.height + g / 4;
    } else if (mode == PORTRAIT && shares && overlap > 0) {
        ShareWithRowAbove(c, p, f, g, overlap, quarter);
    } else {
        c.y_pos -= g / 4;
        p.height = f.height + g;
    }
}

void FurtherRowRule(Rect& c, Rect& p, const Rect& f, int g, Mode mode) {
    if (mode == PORTRAIT) {
        c.y_pos -= g * 40 / 100;
        p.height = f.height + g * 60 / 100;
    } else {
        c.y_pos -= g / 4;
        p.height = f.height + (mode == LANDSCAPE ? g / 2 : g);
    }
}

void BottomRowRule(Rect& c, Rect& p, const Rect& f, const Rect& fa, int g, int avgH, Mode mode) {
    const bool wide = c.mergedType == TIV_CELL_MERGED_HORIZONTALLY;
    const bool tallAbove = fa.height > 3 * avgH / 2;
    p.height = f.height + 3 * g / 4;
    if (mode == LANDSCAPE) {
        c.y_pos -= !wide && tallAbove ? g / 2 : g / 4;
    } else if (mode == PORTRAIT) {
        c.y_pos -= wide ? g * 40 / 100 : (tallAbove ? g / 2 : g / 4);
    } else if (c.mergedType == TIV_CELL_MERGED_VERTICALLY) {
        c.y_pos -= g / 5;
    } else {
        c.y_pos -= g / 4;
        if (!wide) p.height = f.height + g;
    }
}

// Steps 8 and 9: the paste rectangle takes the canvas rectangle's position
// and width, then everything is clipped to the canvas.
void ClipPasteRectangle(Rect& c, Rect& p, int canvasWidth, int canvasHeight) {
    p.x_pos = c.x_pos;
    p.y_pos = c.y_pos;
    p.width = c.width;
    if (c.y_pos < 0) c.y_pos = 0;
    if (p.x_pos < 0) {
        p.width += p.x_pos;
        p.x_pos = 0;
    }
    if (p.y_pos < 0) p.y_pos = 0;
    if (p.x_pos + p.width > canvasWidth) p.width = canvasWidth - p.x_pos;
    if (p.y_pos + p.height > canvasHeight) p.height = canvasHeight - p.y_pos;
}

TIVImageInfoUnit* ImageAt(TIVCollectionUtility* images, int pos) {
    return static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(pos));
}

bool IsReadyForOverlap(const TIVImageInfoUnit* image) {
    return image && image->m_pCellDimension && image->m_pFixedCellDimension &&
           image->m_pFinalROIDimension && image->m_pFinalROIDimension->width > 0 &&
           image->m_pFinalROIDimension->height > 0;
}

// Steps 1 to 9 for every image, in the raster order of the cells.
void AdjustOverlaps(TIVImageAnalysisInfo* info, Mode mode, int n, int canvasW, int canvasH) {
    if (n < 1 || !info || !info->m_pImgInfoList) return;
    TIVCollectionUtility* images = info->m_pImgInfoList;
    // The grid the cells came from: rows of cells on a landscape canvas,
    // columns of cells otherwise.
    const int gridCells = n + info->m_nLandscapeCount + info->m_nPortraitCount;
    const int lines = TIVUtility::TIVGetRowCount(gridCells);
    if (lines < 1) return;
    int* counts = mode == LANDSCAPE ? TIVUtility::TIVGetColumnCountInEachRowN(gridCells)
                                    : TIVUtility::TIVGetRowCountInEachColN(gridCells);
    const int last = std::min(n, images->TIVGetCount());
    for (int i = 0; i < last; ++i) {
        TIVImageInfoUnit* image = ImageAt(images, i);
        if (!IsReadyForOverlap(image)) continue;
        const int line = mode == LANDSCAPE ? TIVUtility::TIVRowIndexByImageIndex(i, counts, lines)
                                           : TIVUtility::TIVColumnIndexByImageIndex(i, counts, lines);
        const int cellsInLine = line >= 0 ? counts[line] : lines;
        const int avgH = mode == LANDSCAPE ? canvasH / lines : canvasH / cellsInLine;
        const int avgW = mode == LANDSCAPE ? canvasW / cellsInLine : canvasW / lines;

        Rect& c = *image->m_pCellDimension;
        const Rect& f = *image->m_pFixedCellDimension;
        const Rect& roi = *image->m_pFinalROIDimension;
        const Growth growth = GrowthAtAspect(c, static_cast<double>(roi.width) / roi.height, mode);
        const int g = LimitHeightGrowth(growth.height, c, mode, n);
        const int above = FindNeighbourAbove(images, i, avgW);

        ShiftAndWiden(c, WidthGrowth(c, growth.width, avgW / 2, canvasH, mode), growth.width,
                      roi.x_pos, canvasW, mode);
        c.height += g;

        delete image->m_pPasteCellDimension;
        image->m_pPasteCellDimension = new Rect();
        Rect& p = *image->m_pPasteCellDimension;
        const TIVImageInfoUnit* aboveImage = above >= 0 ? ImageAt(images, above) : nullptr;
        if (!aboveImage) {
            TopRowRule(c, p, f, g, mode);
        } else if (f.y_pos + f.height >= canvasH) {
            BottomRowRule(c, p, f, *aboveImage->m_pFixedCellDimension, g, avgH, mode);
        } else if (aboveImage->m_pFixedCellDimension->y_pos == 0) {
            SecondRowRule(c, p, f, *aboveImage->m_pFixedCellDimension,
                          *aboveImage->m_pCellDimension, g, mode);
        } else {
            FurtherRowRule(c, p, f, g, mode);
        }

        if (f.y_pos + f.height == canvasH && c.y_pos + c.height < canvasH) {
            c.height = canvasH - c.y_pos;
            p.height = c.height;
            TIVDebugMsgFlow("BOTTOM ROW UnderFlow = %s ", image->m_pFilePath);
        }
        ClipPasteRectangle(c, p, canvasW, canvasH);
    }
    delete[] counts;
}

}  // namespace

int TIVROISelector::TIVROISelectorModifyOverLapRegion(TIVImageAnalysisInfo* info) {
    int images, width, height;
    CanvasConfig(images, width, height);
    if (width < height) return TIVROISelectorModifyOverLapRegionPortraitMode(info);
    if (width == height) return TIVROISelectorModifyOverLapRegionSquareMode(info);
    AdjustOverlaps(info, LANDSCAPE, images, width, height);
    return 1;
}

int TIVROISelector::TIVROISelectorModifyOverLapRegionPortraitMode(TIVImageAnalysisInfo* info) {
    int images, width, height;
    CanvasConfig(images, width, height);
    AdjustOverlaps(info, PORTRAIT, images, width, height);
    return 1;
}

int TIVROISelector::TIVROISelectorModifyOverLapRegionSquareMode(TIVImageAnalysisInfo* info) {
    int images, width, height;
    CanvasConfig(images, width, height);
    AdjustOverlaps(info, SQUARE, images, width, height);
    return 1;
}

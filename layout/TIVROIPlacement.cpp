/*
 * Turns the counts of wide, tall and square photos into a list of cell rectangles on the canvas.
 * The driver checks its input, tries the face-aware layout when that mode is set, and otherwise
 * adapts the counts to the collage size and canvas shape, has the grid placed and merged, and then
 * adjusts, clips and sorts the cells. The counts travel as two int references, h and v, which the
 * steps rewrite on the way. At the end they replace the photo counts in the analysis record.
 */
#include "layout/TIVROIPlacement.h"

#include <algorithm>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "layout/CellLookupTable.h"
#include "layout/RectP.h"
#include "layout/TIVFaceAwareLayout.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

namespace {

enum CanvasShape { kLandscapeCanvas, kPortraitCanvas, kSquareCanvas };

// Only exactly equal sides count as square; a canvas one pixel wider than high already takes the
// landscape rules.
CanvasShape ShapeOf(int width, int height) {
    if (width > height) return kLandscapeCanvas;
    return width < height ? kPortraitCanvas : kSquareCanvas;
}

// The value behind `key` must be stored as an int, since the pointer is cast and read unchecked;
// the random placement flag is a bool and is read separately.
int ConfigInt(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<int*>(config->GetConfig(key));
}

void Set(int& h, int& v, int newH, int newV) {
    h = newH;
    v = newV;
}

// The table is held as a bare pointer, so its length has to travel with it.
struct SquareLookup {
    const CellLookupTable_t* table;
    int entries;
};

// The lookup tables of square canvases with 2, 3, 4 and 5 images.
const SquareLookup kSquareLookups[] = {
    {gLookupTableForTwo, TIV_LOOKUP_TWO_ENTRIES},
    {gLookupTableForThree, TIV_LOOKUP_THREE_ENTRIES},
    {gLookupTableForFour, TIV_LOOKUP_FOUR_ENTRIES},
    {gLookupTableForFive, TIV_LOOKUP_FIVE_ENTRIES},
};

// The range test keeps images - 2 inside the four lookups: 2 images use index 0, 5 images index 3.
// With six images a lone wide request is dropped; other sizes keep their counts.
void AdjustSquare(int images, int& h, int& v) {
    if (images >= 2 && images <= 5) {
        const SquareLookup& lookup = kSquareLookups[images - 2];
        GetRealCellCountFromLUT(lookup.table, lookup.entries, h, v);
    } else if (images == 6 && h == 1) {
        h = 0;
    }
}

// Only three-photo collages change. One wide and two tall photos, for example, become h = 0, v =
// 1: a single tall cell, hence a grid of 3 + 0 + 1 = 4 cells.
void AdjustLandscape(int images, int& h, int& v) {
    if (images != 3) return;
    if (h == 3 && v == 0) {
        Set(h, v, 2, 1);
    } else if ((h == 1 && (v == 2 || v == 1)) || (h == 0 && (v == 0 || v == 2))) {
        Set(h, v, 0, 1);
    }
}

void AdjustPortrait(int images, int squares, int& h, int& v) {
    if (images == 3) {
        if ((h == 0 && v > 0) || (h > 0 && v == 1)) {
            Set(h, v, 1, 0);
        } else if (h == 2 && v == 0) {
            h = 3;
        }
    } else if (images == 4 || images == 5) {
        // Without tall photos the square ones are requested as wide cells too: four photos with
        // one wide and three square give h = 4.
        if (squares > 0 && v == 0) {
            h += squares;
        } else if (v == 1 && h == 4) {
            v = 0;
        }
    } else if (images == 6) {
        // Six photos end with one of five mixes: (0, 2), (1, 1), (0, 0) or, without tall photos,
        // (2, 0) for two or more wide ones and (0, 0) for fewer.
        if (v > 1) {
            Set(h, v, 0, 2);
        } else if (v == 1 && h > 0) {
            Set(h, v, 1, 1);
        } else if (v == 1) {
            Set(h, v, 0, 0);
        } else {
            Set(h, v, h > 1 ? 2 : 0, 0);
        }
    }
}

// The wide (h) and tall (v) cells to ask for, from the image counts, for the
// collage sizes and canvas shapes whose layouts need a different mix.
void AdjustRequestedMerges(int images, CanvasShape shape, int squares, int& h, int& v) {
    switch (shape) {
        case kSquareCanvas: AdjustSquare(images, h, v); break;
        case kLandscapeCanvas: AdjustLandscape(images, h, v); break;
        case kPortraitCanvas: AdjustPortrait(images, squares, h, v); break;
    }
}

// One cell record per rect that was not swallowed by a merge, each inserted at
// the front of the list.
void CollectCells(TIVCollectionUtility* rects, int width, int height, TIVCollectionUtility* cells) {
    for (int k = 0; k < rects->TIVGetCount(); ++k) {
        const rectShape* rect = static_cast<rectShape*>(rects->TIVGetAtPosition(k));
        if (rect->bIsAbsorbed) continue;
        TIVImgWindowDimension* cell = new TIVImgWindowDimension();
        cell->width = rect->width;
        cell->height = rect->height;
        cell->x_pos = rect->x_pos;
        cell->y_pos = rect->y_pos;
        cell->canvas_width = width;
        cell->canvas_height = height;
        cell->mergedType = rect->mergedType;
        cells->TIVInsertItem(cell, 0);
    }
}

// The size adjustments may push edges past the canvas; the cells handed on
// must lie inside it.
void ClipToCanvas(TIVImgWindowDimension* cell) {
    // All four edges are worked out before any field is written, because right and bottom need the
    // old position. A cell at x = 580 with width 440 on a canvas 1000 wide ends at 1020 and is cut
    // to width 420. A cell wholly outside gets a width or height of zero or less, which
    // EveryCellHasArea later reports.
    const int left = std::max(0, cell->x_pos);
    const int top = std::max(0, cell->y_pos);
    const int right = std::min(cell->x_pos + cell->width, cell->canvas_width);
    const int bottom = std::min(cell->y_pos + cell->height, cell->canvas_height);
    cell->x_pos = left;
    cell->y_pos = top;
    cell->width = right - left;
    cell->height = bottom - top;
}

}  // namespace

TIVROIPlacement::TIVROIPlacement(TIVConfig* config)
    : m_pTIVConfig(config), m_nHCellCount(0), m_nVCellCount(0) {
    gPlacementCounter = 0;
}

TIVROIPlacement::TIVROIPlacement(TIVConfig* config, const char*, int) : TIVROIPlacement(config) {}

TIVImgWindowDimension* TIVROIPlacement::CellAt(TIVCollectionUtility* cells, int index) {
    return static_cast<TIVImgWindowDimension*>(cells->TIVGetAtPosition(index));
}

int TIVROIPlacement::TIVRoiPlacementDoProcess(TIVImageAnalysisInfo* info) {
    if (!info || !info->m_pCellList || !m_pTIVConfig) {
        TIVDebugMsgException(
            "TIVRoiPlacementDoProcess: missing analysis record, cell list or configuration");
        return -1;
    }
    const int images = ConfigInt(m_pTIVConfig, TIV_CONFIG_NUM_OUTPUT_IMAGES);
    const int width = ConfigInt(m_pTIVConfig, TIV_CONFIG_COLLAGE_WIDTH);
    const int height = ConfigInt(m_pTIVConfig, TIV_CONFIG_COLLAGE_HEIGHT);
    const bool random = *static_cast<bool*>(m_pTIVConfig->GetConfig(TIV_CONFIG_RANDOM_PLACEMENT));
    if (images < 1 || width < 1 || height < 1) {
        TIVDebugMsgException("TIVRoiPlacementDoProcess: bad request images = %d canvas = %d x %d",
                             images, width, height);
        return -1;
    }
    TIVDebugMsgFlow("TIVRoiPlacementDoProcess portrait = %d landscape = %d square = %d",
                    info->m_nPortraitCount, info->m_nLandscapeCount, info->m_nSquareCount);
    // Any result but 1 from the face-aware layout falls through to the plain grid, which sets both
    // counts afresh from the record.
    if (ConfigInt(m_pTIVConfig, TIV_CONFIG_LAYOUT_MODE) == TIV_LAYOUT_FACES &&
        TIVFaceAwareLayout(m_pTIVConfig).TIVChooseLayout(info, m_nHCellCount, m_nVCellCount) == 1)
        return 1;
    TIVRequestedMerges(info, images, width, height, m_nHCellCount, m_nVCellCount);
    TIVBuildGridCells(images, width, height, random, m_nHCellCount, m_nVCellCount, info->m_pCellList);
    // From here the record holds cell counts, not photo counts, even when the area check below
    // fails with -2.
    info->m_nLandscapeCount = m_nHCellCount;
    info->m_nPortraitCount = m_nVCellCount;
    if (!EveryCellHasArea(info->m_pCellList)) {
        TIVDebugMsgException("TIVRoiPlacementDoProcess: a %d x %d canvas has no room for %d cells", width, height,
                             info->m_pCellList->TIVGetCount());
        return -2;
    }
    return 1;
}

void TIVROIPlacement::TIVRequestedMerges(const TIVImageAnalysisInfo* info, int images, int width,
                                         int height, int& h, int& v) {
    // Works on copies, so the record's photo counts stay as they are while a layout is being
    // tried.
    h = info->m_nLandscapeCount;
    v = info->m_nPortraitCount;
    AdjustRequestedMerges(images, ShapeOf(width, height), info->m_nSquareCount, h, v);
}

void TIVROIPlacement::TIVBuildGridCells(int images, int width, int height, bool random, int& h, int& v,
                                        TIVCollectionUtility* cells) {
    // Each merge turns two grid cells into one, so the grid needs one extra cell per requested
    // merge to leave one for each image: 5 images with h = 2 and v = 1 ask for 8.
    RectP grid(images + h + v, width, height, h, v, random);
    for (int k = 0; k < grid.totalCellCount; ++k) grid.insertRectInList(new rectShape(0, 0, k));
    grid.PasteOnTheGrid(random);
    CollectCells(grid.getRectList(), width, height, cells);
    // The size adjustments look for neighbours by list position and need raster order, so this
    // sort must come before them; the final order is set only once the sizes are settled.
    cells->TIVSortList(TIVImgWindowDimension::TIVCellCoordinateComparator);
    AdjustCellSizes(cells, width, height);
    TIVDisplayCellInfo(cells);
    cells->TIVSortList(TIVImgWindowDimension::MergedRectComparator);
}

// A cell without pixels would show nothing of its photo; a canvas that leaves
// one is too small for the collage.
bool TIVROIPlacement::EveryCellHasArea(TIVCollectionUtility* cells) {
    for (int i = 0; i < cells->TIVGetCount(); ++i) {
        const TIVImgWindowDimension* cell = CellAt(cells, i);
        if (cell->width < 1 || cell->height < 1) return false;
    }
    return true;
}

// Landscape canvases move the edges around tall and wide cells, portrait ones
// widen the cells beside the right edge, square ones are left as laid out.
void TIVROIPlacement::AdjustCellSizes(TIVCollectionUtility* cells, int width, int height) {
    if (width > height) {
        // Heights go first: a single cell that grew here no longer shares its top and bottom with
        // a wide cell in its row, so the width step leaves it out of that cell's run.
        TIVDoCellHeightAdjustment(cells);
        TIVDoCellWidthAdjustment(cells);
    } else if (width < height) {
        TIVDoCellWidthAdjustmentInPortraitMode(cells);
    }
    for (int i = 0; i < cells->TIVGetCount(); ++i) ClipToCanvas(CellAt(cells, i));
}

void TIVROIPlacement::TIVDisplayCellInfo(TIVCollectionUtility* cells) {
    if (!cells) return;
    for (int i = 0; i < cells->TIVGetCount(); ++i) {
        const TIVImgWindowDimension* cell = CellAt(cells, i);
        TIVDebugMsgFlow("cell %d x = %d y = %d width = %d height = %d canvas = %d x %d", i,
                        cell->x_pos, cell->y_pos, cell->width, cell->height, cell->canvas_width,
                        cell->canvas_height);
    }
}

// Cell assignment and ROI-to-cell fitting: which image goes into which cell,
// how each ROI grows to its cell's aspect ratio inside its photo, and the
// snapshot of the fitted ROIs that the edits start from.
#include "roi/TIVROISelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

namespace {

typedef TIVImgWindowDimension Rect;

TIVImageInfoUnit* ImageAt(TIVCollectionUtility* images, int pos) {
    return static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(pos));
}

Rect* RectAt(TIVCollectionUtility* rects, int pos) {
    return static_cast<Rect*>(rects->TIVGetAtPosition(pos));
}

int CountOf(TIVCollectionUtility* list) { return list ? std::max(list->TIVGetCount(), 0) : 0; }

Rect* CopyOf(const Rect* rect) { return rect ? new Rect(*rect) : nullptr; }

TIVCollectionUtility* CopyOf(TIVCollectionUtility* rects) {
    return TIVCollectionUtility::TIVDuplicateListN(rects, TIV_OBJECT_IMG_WINDOW_DIMENSION);
}

// The first `tallCells` images of the list (the tallest ROIs) take the free
// cells from the front, where the placement put its tall cells.
void AssignTallCells(TIVCollectionUtility* images, TIVCollectionUtility* freeCells, int tallCells) {
    for (int k = 0; k < tallCells && k < CountOf(images); ++k) {
        TIVImageInfoUnit* image = ImageAt(images, k);
        if (image->m_bCellAssigned || CountOf(freeCells) == 0) continue;
        image->GiveCell(*RectAt(freeCells, 0));
        freeCells->TIVRemoveAt(0);
    }
}

// The widest ROIs, from the end of the list, take the free cells from the
// back, where the placement put its wide cells.
void AssignWideCells(TIVCollectionUtility* images, TIVCollectionUtility* freeCells, int wideCells) {
    int given = 0;
    for (int k = CountOf(images) - 1; k >= 0 && given < wideCells; --k) {
        TIVImageInfoUnit* image = ImageAt(images, k);
        if (image->m_bCellAssigned || CountOf(freeCells) == 0) continue;
        const int lastCell = CountOf(freeCells) - 1;
        image->GiveCell(*RectAt(freeCells, lastCell));
        freeCells->TIVRemoveAt(lastCell);
        ++given;
    }
}

// The remaining images, most faces first, fill the free cells from the
// middle one onwards, so that the best pictures sit in the centre.
void AssignRemainingCells(TIVCollectionUtility* images, TIVCollectionUtility* freeCells, int remaining) {
    freeCells->TIVSortList(TIVImgWindowDimension::TIVCellCoordinateComparator);
    int mid = CountOf(freeCells) / 2;
    int placed = 0;
    for (int k = 0; k < CountOf(images) && placed < remaining; ++k) {
        TIVImageInfoUnit* image = ImageAt(images, k);
        const Rect* cell = RectAt(freeCells, mid);
        if (image->m_bCellAssigned || !cell) continue;
        image->GiveCell(*cell);
        TIVDebugMsgFlow("TIVContentBasedCellAssignment assigning index = %d  image %s %d %d", mid,
                        image->m_pFilePath, cell->x_pos, cell->y_pos);
        ++placed;
        mid = mid + 1 >= remaining ? 0 : mid + 1;
    }
}

// The left edge the fitting keeps in view: the leftmost face (or content
// rectangle), never left of the photo; 0 when there is none.
int LeastFaceX(const TIVImgRankerImageInfo* ranker) {
    TIVCollectionUtility* fixed = ranker ? ranker->m_pFixedFaceList : nullptr;
    if (CountOf(fixed) == 0) return 0;
    int least = RectAt(fixed, 0)->x_pos;
    for (int i = 0; i < CountOf(fixed); ++i) {
        least = std::min(least, RectAt(fixed, i)->x_pos);
        TIVDebugMsgFlow("TIVROIModifyRoiOfSpecificImageBasedOnCellStage2 getting LeastX = %d", least);
    }
    return std::max(least, 0);
}

// The grown extent of a fitted ROI, to the nearest pixel: truncating it would
// leave the ROI up to a pixel short of the cell's shape, and the photo would
// be drawn that much out of scale.
int Nearest(float extent) { return static_cast<int>(std::lround(extent)); }

// A ROI wider than its cell keeps its width and grows in height.
Rect GrowHeight(const Rect& roi, float cellAR, int coreLeftX, int photoH) {
    const int baseX = coreLeftX <= roi.x_pos ? coreLeftX : coreLeftX - roi.width / 4;
    const int newH = Nearest(roi.width / cellAR);
    Rect fit;
    if (newH <= photoH) {
        fit.x_pos = std::max(baseX, 0);
        fit.y_pos = std::max(roi.y_pos, 0);
        fit.width = roi.width;
        fit.height = newH;
        return fit;
    }
    fit.y_pos = 0;
    fit.height = photoH;
    const int newW = Nearest(photoH * cellAR);
    if (roi.width > newW) {
        fit.width = newW;
        fit.x_pos = std::max(baseX + (roi.width - newW) / 2, 0);
    } else {
        fit.width = roi.width;
        fit.x_pos = std::max(baseX, 0);
    }
    return fit;
}

// A ROI not wider than its cell keeps its height and grows in width, first
// to the right, then to the left as far as the photo's right edge demands.
Rect GrowWidth(const Rect& roi, float cellAR, int coreLeftX, int photoW) {
    const int newW = Nearest(roi.height * cellAR);
    const int rightGap = photoW - (roi.x_pos + roi.width);
    const int offset = std::abs(newW - roi.width);
    Rect fit;
    fit.y_pos = std::max(roi.y_pos, 0);
    if (newW > photoW) {
        fit.x_pos = 0;
        fit.width = photoW;
        fit.height = Nearest(photoW / cellAR);
        return fit;
    }
    fit.width = newW;
    fit.height = roi.height;
    fit.x_pos = roi.x_pos;
    if (offset - rightGap > 0) fit.x_pos = std::max(fit.x_pos - (offset - rightGap), 0);
    fit.x_pos = std::min(fit.x_pos, coreLeftX);
    return fit;
}

// A fitted ROI that reaches past the photo's right or bottom edge moves back
// into the photo, keeping its size, so that the picture is not stretched in
// its cell; only a size the photo cannot provide is cut later.
void KeepInsidePhoto(Rect& fit, int photoW, int photoH) {
    if (fit.width <= photoW && fit.x_pos + fit.width > photoW) fit.x_pos = photoW - fit.width;
    if (fit.height <= photoH && fit.y_pos + fit.height > photoH) fit.y_pos = photoH - fit.height;
}

// Moves [start, start + extent) the least that puts [from, to) inside it, when
// it can hold it, without leaving [0, limit).
void FrameAxis(int& start, int extent, int from, int to, int limit) {
    if (to - from > extent) return;
    if (from < start) start = from;
    if (to > start + extent) start = to - extent;
    if (extent <= limit) start = std::min(std::max(start, 0), limit - extent);
}

// A fitted ROI that leaves a kept face out moves, keeping its size, to frame
// all of them where it can hold their union: the growth to the cell's shape
// may have pushed a face near the ROI's edge out of it.
void FrameKeptFaces(Rect& fit, const TIVImgRankerImageInfo* ranker, int photoW, int photoH) {
    if (!ranker || !ranker->HasKeptFaces() || CountOf(ranker->m_pFixedFaceList) < 1) return;
    int left = photoW, top = photoH, right = 0, bottom = 0;
    for (int i = 0; i < CountOf(ranker->m_pFixedFaceList); ++i) {
        const Rect& face = *RectAt(ranker->m_pFixedFaceList, i);
        left = std::min(left, std::max(face.x_pos, 0));
        top = std::min(top, std::max(face.y_pos, 0));
        right = std::max(right, std::min(face.x_pos + face.width, photoW));
        bottom = std::max(bottom, std::min(face.y_pos + face.height, photoH));
    }
    if (right <= left || bottom <= top) return;
    FrameAxis(fit.x_pos, fit.width, left, right, photoW);
    FrameAxis(fit.y_pos, fit.height, top, bottom, photoH);
}

// The ROI-relative faces follow the new ROI, recomputed from the fixed
// image-coordinate faces.
void RelateFacesToRoi(TIVImageInfoUnit* image, int x, int y) {
    TIVImgRankerImageInfo* ranker = image->m_pRankerInfo;
    if (!ranker || ranker->m_nFaceScore < 1) return;
    if (!ranker->m_pFaceList) {
        TIVDebugMsgFlow("TIVROIModifyRoiOfSpecificImageBasedOnCellStage2 pObj is null");
        return;
    }
    const int count = std::min(CountOf(ranker->m_pFaceList), CountOf(ranker->m_pFixedFaceList));
    for (int i = 0; i < count; ++i) {
        Rect* face = RectAt(ranker->m_pFaceList, i);
        *face = *RectAt(ranker->m_pFixedFaceList, i);
        face->x_pos = std::max(face->x_pos - x, 0);
        face->y_pos = std::max(face->y_pos - y, 0);
    }
}

// Repairs degenerate sizes and cuts what the photo cannot provide.
void CutToPhoto(Rect& fit, int photoW, int photoH) {
    if (fit.width < 1) fit.width = photoW;
    if (fit.height < 1) fit.height = photoH;
    if (fit.x_pos + fit.width > photoW) fit.width = photoW - fit.x_pos;
    if (fit.y_pos + fit.height > photoH) fit.height = photoH - fit.y_pos;
}

}  // namespace

// The simpler fitting: the ROI grows to the cell's aspect ratio around its
// centre, and the faces keep their place in the photo.
void TIVROISelector::GrowAroundCentre(TIVImageInfoUnit* image, const TIVImgWindowDimension& cell) {
    Rect& roi = *image->m_pFinalROIDimension;
    const float roiAR = static_cast<float>(roi.width) / roi.height;
    const float cellAR = static_cast<float>(cell.width) / cell.height;
    int dx = 0;
    int dy = 0;
    if (roiAR > cellAR) {
        const int newH = static_cast<int>(roi.width / cellAR);
        const int y = std::max(roi.y_pos - (newH - roi.height) / 2, 0);
        dy = roi.y_pos - y;
        roi.y_pos = y;
        roi.height = newH;
    } else {
        const int newW = static_cast<int>(roi.height * cellAR);
        const int x = std::max(roi.x_pos - (newW - roi.width) / 2, 0);
        dx = roi.x_pos - x;
        roi.x_pos = x;
        roi.width = newW;
    }
    if (image->m_pRankerInfo && image->m_pRankerInfo->m_pFaceList)
        MoveRects(image->m_pRankerInfo->m_pFaceList, dx, dy);
    if (roi.x_pos + roi.width > image->m_nImgWidth) roi.width = image->m_nImgWidth - roi.x_pos;
    if (roi.y_pos + roi.height > image->m_nImgHeight) roi.height = image->m_nImgHeight - roi.y_pos;
}

int TIVROISelector::TIVContentBasedCellAssignment(TIVImageAnalysisInfo* info, int tallCells,
                                                  int wideCells) {
    const int n = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    TIVCollectionUtility* freeCells = info ? CopyOf(info->m_pCellList) : nullptr;
    if (!freeCells || !info->m_pImgInfoList) {
        TIVDebugMsgException("TIVContentBasedCellAssignment pTempCellPlacementList is null");
        TIVDeleteList(freeCells);
        return -2;
    }
    TIVCollectionUtility* images = info->m_pImgInfoList;
    images->TIVSortList(TIVImageInfoUnit::TIVROISelectorMergedRectComparator);
    // Every shown image needs a cell and every cell an image: a request for more
    // images than the files could provide leaves blank cells otherwise.
    if (CountOf(freeCells) != n || CountOf(images) != n) {
        TIVDebugMsgException("TIVContentBasedCellAssignment Image count mismatch cellCount = %d nImages = %d",
                             CountOf(freeCells), CountOf(images));
        TIVDeleteList(freeCells);
        return -2;
    }
    AssignTallCells(images, freeCells, tallCells);
    AssignWideCells(images, freeCells, wideCells);
    images->TIVSortList(TIVImageInfoUnit::TIVObjectComparer);
    AssignRemainingCells(images, freeCells, n - tallCells - wideCells);
    TIVDeleteList(freeCells);
    images->TIVSortList(TIVImageInfoUnit::ImgInfoComparator);
    info->m_pCellList->TIVSortList(TIVImgWindowDimension::TIVCellCoordinateComparator);
    return 1;
}

int TIVROISelector::TIVROIModifyRoiBasedOnCellStage2(TIVImageAnalysisInfo* info) {
    if (!info || CountOf(info->m_pCellList) != ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES)) {
        TIVDebugMsgException("TIVROIModifyRoiBasedOnCellStage2 Image count mismatch");
        return -2;
    }
    for (int i = 0; i < CountOf(info->m_pImgInfoList); ++i)
        TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(ImageAt(info->m_pImgInfoList, i));
    return 1;
}

int TIVROISelector::TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(TIVImageInfoUnit* image) {
    const Rect* cell = image ? image->m_pFixedCellDimension : nullptr;
    if (!cell || !image->m_pFinalROIDimension || cell->width < 1 || cell->height < 1) return 1;
    Rect& roi = *image->m_pFinalROIDimension;
    const int photoW = image->m_nImgWidth;
    const int photoH = image->m_nImgHeight;
    const int coreLeftX = LeastFaceX(image->m_pRankerInfo);
    const float roiAR = static_cast<float>(roi.width) / roi.height;
    const float cellAR = static_cast<float>(cell->width) / cell->height;

    Rect fit = roiAR > cellAR ? GrowHeight(roi, cellAR, coreLeftX, photoH)
                              : GrowWidth(roi, cellAR, coreLeftX, photoW);
    KeepInsidePhoto(fit, photoW, photoH);
    FrameKeptFaces(fit, image->m_pRankerInfo, photoW, photoH);
    RelateFacesToRoi(image, fit.x_pos, fit.y_pos);
    CutToPhoto(fit, photoW, photoH);
    roi.x_pos = fit.x_pos;
    roi.y_pos = fit.y_pos;
    roi.width = fit.width;
    roi.height = fit.height;
    return 1;
}

TIVCollectionUtility* TIVROISelector::TIVCreateRoiComponentList(TIVImageAnalysisInfo* info) {
    TIVCollectionUtility* components = new TIVCollectionUtility();
    components->TIVConstruct();
    if (!info) return components;
    const int count = std::min(CountOf(info->m_pCellList), CountOf(info->m_pImgInfoList));
    for (int k = 0; k < count; ++k) {
        const TIVImageInfoUnit* image = ImageAt(info->m_pImgInfoList, k);
        const TIVImgRankerImageInfo* ranker = image->m_pRankerInfo;
        components->TIVInsertItem(new TIVRoiComponentUnit(
            CopyOf(image->m_pFinalROIDimension), ranker ? CopyOf(ranker->m_pFaceList) : nullptr,
            CopyOf(image->m_pFinalROIDimension), ranker ? CopyOf(ranker->m_pFixedFaceList) : nullptr));
    }
    return components;
}

int TIVROISelector::GetIndexByRowAndCol(const int* counts, int row, int col) {
    int index = col;
    for (int k = 0; counts && k < row; ++k) index += counts[k];
    return index;
}

int TIVROISelector::TIVROIModifyRoiBasedOnCell(TIVImageAnalysisInfo* info) {
    if (!info || CountOf(info->m_pCellList) != CountOf(info->m_pImgInfoList)) {
        TIVDebugMsgException("Image count mismatch");
        return -2;
    }
    TIVCollectionUtility* images = info->m_pImgInfoList;
    images->TIVSortList(TIVImageInfoUnit::TIVROISelectorMergedRectComparator);
    for (int i = 0; i < CountOf(images); ++i) {
        TIVImageInfoUnit* image = ImageAt(images, i);
        const Rect& cell = *RectAt(info->m_pCellList, i);
        delete image->m_pCellDimension;
        image->m_pCellDimension = new Rect(cell);
        if (image->m_pFinalROIDimension && cell.width > 0 && cell.height > 0)
            GrowAroundCentre(image, cell);
    }
    images->TIVSortList(TIVImageInfoUnit::ImgInfoComparator);
    return 1;
}

// Exchanging the pictures of two cells, and the query for cells of equal size.
#include "collage/TIVController.h"

#include <utility>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TivInteger.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "roi/TIVROISelector.h"

namespace {

// Both lists are read at the same index up to the picture count. A missing picture or a cell list
// that ends early only drops that trace line, because TIVGetAtPosition answers nullptr past the
// end.
void LogLayout(TIVImageAnalysisInfo* info) {
    for (int k = 0; k < info->m_pImgInfoList->TIVGetCount(); ++k) {
        const TIVImageInfoUnit* image =
            static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
        const TIVImgWindowDimension* canvas = image ? image->m_pCellDimension : nullptr;
        const TIVImgWindowDimension* cell =
            static_cast<TIVImgWindowDimension*>(info->m_pCellList->TIVGetAtPosition(k));
        if (canvas)
            TIVDebugMsgFlow("DoRoiSwapping canvas rect %d: %d %d %d %d", k, canvas->x_pos, canvas->y_pos,
                            canvas->width, canvas->height);
        if (cell)
            TIVDebugMsgFlow("DoRoiSwapping cell %d: %d %d %d %d", k, cell->x_pos, cell->y_pos, cell->width,
                            cell->height);
    }
}

// The snapshot belongs to the position's picture, so it moves with it.
void ExchangeSnapshots(TIVRoiComponentUnit* a, TIVRoiComponentUnit* b) {
    // Pointers change hands and no rectangle or list is copied, so each component still holds one
    // set of its own, and a face list that is null on one side simply ends up null on the other.
    std::swap(a->m_pInitialRoiDimension, b->m_pInitialRoiDimension);
    std::swap(a->m_pRoiDimension, b->m_pRoiDimension);
    std::swap(a->m_pFaceList, b->m_pFaceList);
    std::swap(a->m_pFixedFaceList, b->m_pFixedFaceList);
}

struct RankingValues {
    int prefRank = 0;
    float edgeDensity = 0.0f;
    int faceScore = 0;
};

// Works on values, not on the record itself, so the result survives a later overwrite of that
// record. A picture without a ranker record yields zeros, which its partner then receives.
RankingValues RankingOf(const TIVImageInfoUnit* image) {
    RankingValues values;
    if (image->m_pRankerInfo) {
        values.prefRank = image->m_pRankerInfo->m_nPrefRank;
        values.edgeDensity = image->m_pRankerInfo->m_fEdgeDensity;
        values.faceScore = image->m_pRankerInfo->m_nFaceScore;
    }
    return values;
}

// `which` is the whole format string, so it must hold exactly four integer conversions, taken in
// the order x, y, width, height.
void LogCell(const char* which, const TIVImgWindowDimension& cell) {
    TIVDebugMsgFlow(which, cell.x_pos, cell.y_pos, cell.width, cell.height);
}

// Everything that moves with the picture apart from ROI, faces and ranking.
void ExchangePictures(TIVImageInfoUnit* a, TIVImageInfoUnit* b) {
    std::swap(a->m_nImgWidth, b->m_nImgWidth);
    std::swap(a->m_nImgHeight, b->m_nImgHeight);
    std::swap(a->m_pImgBuffer, b->m_pImgBuffer);
    std::swap(a->m_nRotation, b->m_nRotation);
    std::swap(a->m_pFilePath, b->m_pFilePath);
}

// Divides as float, so 300 x 200 gives 1.5 and not 1; a missing rectangle gives 0.
float AspectRatioOf(const TIVImgWindowDimension* roi) {
    return roi ? static_cast<float>(roi->width) / static_cast<float>(roi->height) : 0.0f;
}

}   // namespace

// Positions keep their cells and ranker records while the pictures, snapshots and ranking values
// change places. Returns -1 before touching anything when either index is not editable, otherwise
// the status of the final overlap pass.
int TIVController::DoRoiSwapping(TIVImageAnalysisInfo* info, int first, int second) {
    TIVDebugMsgFlow("DoRoiSwapping for index %d and %d ", first, second);
    if (!IsEditable(info, first) || !IsEditable(info, second)) {
        TIVDebugMsgException("DoRoiSwapping: no image at %d or %d", first, second);
        return -1;
    }
    // Has to precede the lookups below: both indices are resolved against the order this call
    // leaves.
    SortIntoCells(info);
    LogLayout(info);
    TIVImageInfoUnit* a = ImageAt(info, first);
    TIVImageInfoUnit* b = ImageAt(info, second);
    const TIVImgWindowDimension firstCell = *CellAt(info, first);
    const TIVImgWindowDimension secondCell = *CellAt(info, second);
    LogCell("DoRoiSwapping cell place i %d %d %d %d ", firstCell);
    LogCell("DoRoiSwapping cell place j %d %d %d %d ", secondCell);
    TIVRoiComponentUnit* firstComponent = ComponentAt(info, first);
    TIVRoiComponentUnit* secondComponent = ComponentAt(info, second);
    // With equal indices both pointers name one component, so there is nothing to exchange; the
    // refit and overlap steps below still run.
    if (first != second) ExchangeSnapshots(firstComponent, secondComponent);

    // Relies on the exchange above: firstComponent now holds the ROI of the picture that came from
    // `second`, so `a` receives the arriving picture's ROI but keeps the cell of its own position.
    CopyRectangle(a->m_pFinalROIDimension, firstComponent->m_pRoiDimension);
    CopyRectangle(b->m_pFinalROIDimension, secondComponent->m_pRoiDimension);
    CopyRectangle(a->m_pCellDimension, &firstCell);
    CopyRectangle(b->m_pCellDimension, &secondCell);

    // The ranker record stays with the position but takes the values and
    // faces of the picture that arrives there.
    const auto takeOverRanking = [](TIVImageInfoUnit* image, const RankingValues& values,
                                    const TIVRoiComponentUnit* component) {
        TIVImgRankerImageInfo* ranking = image->m_pRankerInfo;
        // A position without a record stays without one, and the arriving picture's ranking values
        // are dropped.
        if (!ranking) return;
        ranking->m_nPrefRank = values.prefRank;
        ranking->m_fEdgeDensity = values.edgeDensity;
        ranking->m_nFaceScore = values.faceScore;
        CopyFaceList(ranking->m_pFaceList, component->m_pFaceList);
        CopyFaceList(ranking->m_pFixedFaceList, component->m_pFixedFaceList);
    };
    // Saved first because the next call overwrites the record of `a`. With preference ranks 3 and
    // 7, `a` takes 7 and `b` takes the saved 3; reading `a` afterwards would hand 7 back to `b`.
    const RankingValues aValues = RankingOf(a);
    takeOverRanking(a, RankingOf(b), firstComponent);
    takeOverRanking(b, aValues, secondComponent);
    ExchangePictures(a, b);
    a->m_fRoiAspectRatio = AspectRatioOf(a->m_pFinalROIDimension);
    b->m_fRoiAspectRatio = AspectRatioOf(b->m_pFinalROIDimension);

    const int count = info->m_pImgInfoList->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        TIVImageInfoUnit* image = ImageAt(info, k);
        // Stands before the `continue` so that the two exchanged pictures lose their pasted flag
        // as well.
        image->bIsAlreadyPasted = false;
        // These two were already set from the exchanged snapshots; the others return to their own,
        // which discards changes not recorded there.
        if (k == first || k == second) continue;
        TIVDebugMsgFlow("Reseting remaining image info index = %d file %s", k, image->m_pFilePath);
        ResetToSnapshot(image, CellAt(info, k), ComponentAt(info, k), true);
    }

    // The selector call is an argument of the trace, so removing the trace would also remove the
    // work. Its status is logged and does not affect the return value.
    TIVDebugMsgFlow("TIVROIModifyRoiBasedOnCellStage2 i return %d",
                    m_pRoiSelector->TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(a));
    TIVDebugMsgFlow("TIVROIModifyRoiBasedOnCellStage2 j return %d",
                    m_pRoiSelector->TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(b));
    // Makes the adjusted ROIs the new snapshot, both initial and current, so a later reset returns
    // to the swapped state. It runs before the overlap pass, whose changes therefore stay out of
    // the snapshot.
    for (int k : {first, second}) {
        TIVRoiComponentUnit* component = ComponentAt(info, k);
        TIVImageInfoUnit* image = ImageAt(info, k);
        CopyRectangle(component->m_pInitialRoiDimension, image->m_pFinalROIDimension);
        CopyRectangle(component->m_pRoiDimension, image->m_pFinalROIDimension);
        if (component->m_pFaceList && image->m_pRankerInfo)
            CopyFaceList(component->m_pFaceList, image->m_pRankerInfo->m_pFaceList);
    }

    const int result = m_pRoiSelector->TIVROISelectorModifyOverLapRegion(info);
    TIVDebugMsgFlow("TIVROISelectorModifyOverLapRegion return %d", result);
    return result;
}

// Returns nullptr for bad state, a bad index and also when no other cell matches, so callers never
// get an empty list. No pointer to the list or its items is kept here, which leaves their release
// to the caller.
TIVCollectionUtility* TIVController::GetSwappableCellList(int index) {
    TIVImageAnalysisInfo* info = m_pImgAnalysisInfo;
    if (!info || !info->m_pImgInfoList || !info->m_pCellList) {
        TIVDebugMsgException("m_pImgAnalysisInfo is NULL");
        return nullptr;
    }
    const int count = info->m_pImgInfoList->TIVGetCount();
    TIVDebugMsgFlow("Index %d count = %d", index, count);
    // An unconstructed picture list counts -1 and is refused here too, since every index from 0 up
    // is >= -1. The cell list may be longer than the picture list but not shorter, as the loop
    // reads one cell per picture.
    if (index < 0 || index >= count || info->m_pCellList->TIVGetCount() < count) {
        TIVDebugMsgException("Index Out of bound error %d", index);
        return nullptr;
    }
    SortIntoCells(info);
    const TIVImgWindowDimension* reference = CellAt(info, index);
    TIVCollectionUtility* swappable = nullptr;
    for (int k = 0; k < count; ++k) {
        const TIVImgWindowDimension* cell = CellAt(info, k);
        TIVDebugMsgFlow("GetSwappableCellList checking index %d", k);
        // Both sides must match exactly. For cells of 300x200, 300x200 and 200x300, index 0 yields
        // a list holding just 1; the turned cell does not count.
        if (k == index || cell->width != reference->width || cell->height != reference->height) continue;
        if (!swappable) swappable = NewList();
        swappable->TIVInsertItem(new TivInteger(k));
        TIVDebugMsgFlow("GetSwappableCellList item index %d  %s can be swap with index %d  %s", index,
                        ImageAt(info, index)->m_pFilePath, k, ImageAt(info, k)->m_pFilePath);
    }
    return swappable;
}

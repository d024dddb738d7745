/*
 * Implements an image record's cleanup, its cell assignment, the selection of faces that survive
 * cropping, and the orders its lists are sorted by. GiveCell replaces rectangles that the
 * destructor later frees, while KeptFaces only reads the ranking data and the ROI. The comparators
 * keep no state, cast the list items to images without a check, and return true when the first one
 * belongs ahead.
 */
#include "model/TIVImageInfoUnit.h"

#include <algorithm>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVImgRankerImageInfo.h"

std::vector<TIVImgWindowDimension> TIVImageInfoUnit::KeptFaces() const {
    std::vector<TIVImgWindowDimension> kept;
    const TIVImgRankerImageInfo* ranker = m_pRankerInfo;
    const TIVImgWindowDimension* roi = m_pFinalROIDimension;
    // Missing ranking data, faces or ROI give an empty result, not an error.
    if (!ranker || !ranker->HasKeptFaces() || !ranker->m_pFixedFaceList || !roi) return kept;
    for (int i = 0; i < ranker->m_pFixedFaceList->TIVGetCount(); ++i) {
        const auto* face = static_cast<const TIVImgWindowDimension*>(ranker->m_pFixedFaceList->TIVGetAtPosition(i));
        if (!face) continue;
        TIVImgWindowDimension cut;
        cut.x_pos = std::max(face->x_pos, 0);
        cut.y_pos = std::max(face->y_pos, 0);
        // The far edge comes from the uncut face, so trimming the near side also shrinks the size.
        // With x -10 and width 50 in an image 640 wide, x becomes 0 and the width min(40, 640) - 0
        // = 40. A face wholly outside the image ends up below 1 and is dropped by the next test;
        // one that touches the ROI's edge from inside is kept.
        cut.width = std::min(face->x_pos + face->width, m_nImgWidth) - cut.x_pos;
        cut.height = std::min(face->y_pos + face->height, m_nImgHeight) - cut.y_pos;
        if (cut.width < 1 || cut.height < 1 || cut.x_pos < roi->x_pos || cut.y_pos < roi->y_pos ||
            cut.x_pos + cut.width > roi->x_pos + roi->width || cut.y_pos + cut.height > roi->y_pos + roi->height)
            continue;
        kept.push_back(cut);
    }
    return kept;
}

// Releases the parts in a fixed order; the buffer wrapper is expected to be
// detached from host memory (or to own its bytes) by now.
TIVImageInfoUnit::~TIVImageInfoUnit() {
    delete m_pPasteCellDimension;
    // The face lists have to go before the record, which is the only way to reach them and does
    // not free them itself.
    if (m_pRankerInfo) {
        TIVDeleteList(m_pRankerInfo->m_pFaceList);
        TIVDeleteList(m_pRankerInfo->m_pFixedFaceList);
        delete m_pRankerInfo;
    }
    delete m_pFinalROIDimension;
    delete m_pCellDimension;
    delete m_pFixedCellDimension;
    delete m_pImgBuffer;
    delete[] m_pFilePath;
    delete m_pDrawnDimension;
    delete m_pSourceDimension;
    delete m_pVisibleDimension;
}

// Makes two separate copies because the destructor deletes both pointers. The argument must not be
// one of this image's own two cell rectangles, as each is freed before its replacement is copied.
void TIVImageInfoUnit::GiveCell(const TIVImgWindowDimension& cell) {
    delete m_pFixedCellDimension;
    m_pFixedCellDimension = new TIVImgWindowDimension(cell);
    delete m_pCellDimension;
    m_pCellDimension = new TIVImgWindowDimension(cell);
    m_bCellAssigned = true;
}

namespace {

const TIVImageInfoUnit* AsImage(Obj* o) { return static_cast<const TIVImageInfoUnit*>(o); }

}  // namespace

bool TIVImageInfoUnit::ImgInfoComparator(Obj* a, Obj* b) {
    const TIVImgWindowDimension* ca = AsImage(a)->m_pFixedCellDimension;
    const TIVImgWindowDimension* cb = AsImage(b)->m_pFixedCellDimension;
    if (!ca || !cb) return false;
    // Top row first, then left to right: a cell at x 300, y 0 comes ahead of one at x 0, y 100.
    return ca->y_pos < cb->y_pos || (ca->y_pos == cb->y_pos && ca->x_pos < cb->x_pos);
}

bool TIVImageInfoUnit::TIVObjectComparer(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_nFaceScore > rb->m_nFaceScore;
}

bool TIVImageInfoUnit::TIVStage1Sort(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_nPrefRank > rb->m_nPrefRank;
}

bool TIVImageInfoUnit::TIVContrastComparer(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_fEdgeDensity > rb->m_fEdgeDensity;
}

bool TIVImageInfoUnit::TIVROISelectorMergedRectComparator(Obj* a, Obj* b) {
    return AsImage(a)->m_fRoiAspectRatio < AsImage(b)->m_fRoiAspectRatio;
}

bool TIVImageInfoUnit::TIVAspectRatioComparer(Obj* a, Obj* b) {
    return AsImage(a)->m_fRoiAspectRatio > AsImage(b)->m_fRoiAspectRatio;
}

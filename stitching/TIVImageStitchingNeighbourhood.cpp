/*
 * Works out which paste cells overlap on the canvas and keeps one record per overlapping pair in
 * m_pNeighbourhoodTable, which the seam smoothing later walks. A fill passes each pair through
 * isNeighbor, IsAlreadyExist and getOverLapArea before a record is made. TIVStitchROI fills the
 * table through createNeighborHoodTable, lets PlanDrawings change the paste cells, then has the
 * table rebuilt before pasting. IsFaceOverlap stands apart from this: it reads m_pAllFaceList,
 * which fills up while images are pasted.
 */
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMathUtility.h"
#include "core/TIVTimeUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "stitching/TIVImageStitching.h"

namespace {

// Of the overlap, `a` is relative to the first cell's corner, `b` to the second's, and `c` is on
// the canvas. All three have the same size, so only c's is stored.
TIVRoiNeighbourInfoNode* NewNeighbour(int i, const TIVImgWindowDimension& first, int j,
                                      const TIVImgWindowDimension& second,
                                      const TIVImgWindowDimension& a,
                                      const TIVImgWindowDimension& b,
                                      const TIVImgWindowDimension& c, bool diagonal) {
    auto* node = new TIVRoiNeighbourInfoNode();
    node->nFirstImage = i;
    node->x1 = first.x_pos;
    node->y1 = first.y_pos;
    node->h1 = first.height;
    node->w1 = first.width;
    node->nSecondImage = j;
    node->x2 = second.x_pos;
    node->y2 = second.y_pos;
    node->h2 = second.height;
    node->w2 = second.width;
    node->ovX1 = a.x_pos;
    node->ovY1 = a.y_pos;
    node->ovX2 = b.x_pos;
    node->ovY2 = b.y_pos;
    node->ovX = c.x_pos;
    node->ovY = c.y_pos;
    node->overlapW = c.width;
    node->overlapH = c.height;
    // A square overlap counts as 2: 200 x 40 gives 1, while 40 x 200 and 40 x 40 give 2.
    node->dir = c.width > c.height ? 1 : 2;
    node->bDiagonal = diagonal;
    return node;
}

void SetRect(TIVImgWindowDimension& rect, int x, int y, int width, int height) {
    rect.x_pos = x;
    rect.y_pos = y;
    rect.width = width;
    rect.height = height;
}

// Test corners of a face: its top-left and the points 3/4 of the way along
// its width and height, so a mere touch of the outer quarters is no collision.
bool CornerHits(float px, float py, const TIVImgWindowDimension& other) {
    // Both ends are inclusive. With `other` at x 100 and 80 wide, px from 100 to 160 can hit, and
    // 161 cannot.
    return px >= static_cast<float>(other.x_pos) &&
           px <= static_cast<float>(other.x_pos) + 0.75f * static_cast<float>(other.width) &&
           py >= static_cast<float>(other.y_pos) &&
           py <= static_cast<float>(other.y_pos) + 0.75f * static_cast<float>(other.height);
}

bool SameRect(const TIVImgWindowDimension& a, const TIVImgWindowDimension& b) {
    return a.x_pos == b.x_pos && a.y_pos == b.y_pos && a.width == b.width && a.height == b.height;
}

}  // namespace

// Returns 1 only when at least one overlap was recorded; TIVStitchROI turns a 0 into -2 and pastes
// nothing.
int TIVImageStitching::createNeighborHoodTable(TIVImageAnalysisInfo* info) {
    if (!info) {
        TIVDebugMsgException("createNeighborHoodTable: pImgAnalysisInfo is NULL");
        return 0;
    }
    if (!m_pTIVConfig) {
        TIVDebugMsgException("createNeighborHoodTable: m_pTIVConfig is NULL");
        return 0;
    }
    const double start = TIVGetTime();
    const int n = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    m_pImageList = info->m_pImgInfoList;

    FillNeighbourhoodTable(n);
    if (m_pNeighbourhoodTable->TIVGetCount() < 1) {
        TIVDebugMsgException("NeighborHoodTable is empty");
        return 0;
    }
    // The smoothing visits records by position and changes pixels in place, so this order decides
    // which seam is smoothed on top of another's result.
    m_pNeighbourhoodTable->TIVSortList(TIVRoiNeighbourInfoNode::neightbourDirectionComparer);
    TIVDebugMsgFlow("Stitching: neighbourhood table of %d records in %f ms",
                    m_pNeighbourhoodTable->TIVGetCount(), TIVGetTime() - start);
    return 1;
}

// Every overlapping pair of paste cells once, in (first, second) order.
void TIVImageStitching::FillNeighbourhoodTable(int n) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int direction = 0;
            // The mirrored pair (j, i) comes up later in the scan and is dropped by
            // IsAlreadyExist, so the lower index ends up as the first image. That check walks the
            // whole table, hence its place after the cheap ones.
            if (j == i || !isNeighbor(i, j, direction) || IsAlreadyExist(i, j)) continue;
            TIVImgWindowDimension a, b, c;
            bool diagonal = false;
            if (getOverLapArea(i, j, a, b, c, diagonal) != 1) continue;
            // isNeighbor lets some separate cells through. Cells of 100 x 100 at (0, 500) and (50,
            // 0) pass it, but their overlap height is 100 - 500 = -400, and they are dropped here.
            if (c.width < 1 || c.height < 1) {
                TIVDebugMsgFlow("Stitching: images %d and %d do not overlap (%d x %d)", i, j,
                                c.width, c.height);
                continue;
            }
            // Neither cell can be null here, because isNeighbor has already refused such pairs.
            m_pNeighbourhoodTable->TIVInsertItem(
                NewNeighbour(i, *PasteCellOf(i), j, *PasteCellOf(j), a, b, c, diagonal));
            TIVDebugMsgFlow("Stitching: neighbours %d %d overlap %d x %d at %d %d", i, j, c.width,
                            c.height, c.x_pos, c.y_pos);
        }
    }
}

// Records hold copies of the cell rectangles, so they go stale once the cells change. Emptying
// comes first, or IsAlreadyExist would keep the old records. Unlike the first build, an empty
// result is accepted.
void TIVImageStitching::RebuildNeighbourhoodTable() {
    m_pNeighbourhoodTable->TIVRemoveAll();
    FillNeighbourhoodTable(ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES));
    m_pNeighbourhoodTable->TIVSortList(TIVRoiNeighbourInfoNode::neightbourDirectionComparer);
}

// An image without a paste cell (a damaged model) has no neighbours.
bool TIVImageStitching::isNeighbor(int i, int j, int&) {
    const TIVImgWindowDimension* cellI = PasteCellOf(i);
    const TIVImgWindowDimension* cellJ = PasteCellOf(j);
    if (!cellI || !cellJ) return false;
    // Ordered by x, then y, so only the right end of `first` needs testing horizontally.
    const bool iFirst = cellI->x_pos < cellJ->x_pos ||
                        (cellI->x_pos == cellJ->x_pos && cellI->y_pos <= cellJ->y_pos);
    const TIVImgWindowDimension& first = iFirst ? *cellI : *cellJ;
    const TIVImgWindowDimension& second = iFirst ? *cellJ : *cellI;
    // Strict comparisons: a cell ending at x 100 is no neighbour of one starting there.
    return first.x_pos + first.width > second.x_pos && first.y_pos + first.height > second.y_pos;
}

// -1 when either image has no paste cell; the rectangles are then not written.
int TIVImageStitching::getOverLapArea(int i, int j, TIVImgWindowDimension& a,
                                      TIVImgWindowDimension& b, TIVImgWindowDimension& c,
                                      bool& diagonal) {
    const TIVImgWindowDimension* p = PasteCellOf(i);
    const TIVImgWindowDimension* q = PasteCellOf(j);
    if (!p || !q) return -1;
    const int left = TIVMathUtility::TIVMax(p->x_pos, q->x_pos);
    const int top = TIVMathUtility::TIVMax(p->y_pos, q->y_pos);
    const int right = TIVMathUtility::TIVMin(p->x_pos + p->width, q->x_pos + q->width);
    const int bottom = TIVMathUtility::TIVMin(p->y_pos + p->height, q->y_pos + q->height);
    // Not clamped: zero or negative means no overlap, which the caller must test since the return
    // value is still 1.
    const int width = right - left, height = bottom - top;
    SetRect(c, left, top, width, height);
    // Cells of 300 x 200 at (0, 0) and (260, 170) give c = (260, 170) at 40 x 30, a = (260, 170)
    // and b = (0, 0).
    SetRect(a, left - p->x_pos, top - p->y_pos, width, height);
    SetRect(b, left - q->x_pos, top - q->y_pos, width, height);
    // Diagonal needs both extents within half of both cells. In that example 40 <= 150 and 30 <=
    // 100 hold; with the second cell at (260, 0) the height is 200, so it is a side overlap.
    diagonal = width <= p->width / 2 && height <= p->height / 2 && width <= q->width / 2 &&
               height <= q->height / 2;
    if (diagonal) TIVDebugMsgFlow("Stitching: images %d and %d overlap at a corner", i, j);
    return 1;
}

// Matches the pair in either order.
bool TIVImageStitching::IsAlreadyExist(int i, int j) {
    const int count = m_pNeighbourhoodTable->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        const auto* node =
            static_cast<const TIVRoiNeighbourInfoNode*>(m_pNeighbourhoodTable->TIVGetAtPosition(k));
        if (!node) continue;
        if ((node->nFirstImage == j && node->nSecondImage == i) ||
            (node->nFirstImage == i && node->nSecondImage == j))
            return true;
    }
    return false;
}

// ConvertFaces adds just the first listed face of an image as that image is pasted, so the answer
// depends on the paste order so far.
bool TIVImageStitching::IsFaceOverlap(TIVImgWindowDimension* face, int a, int b) {
    if (a == b || !face || !m_pAllFaceList || m_pAllFaceList->TIVGetCount() < 1) return false;
    const float x = static_cast<float>(face->x_pos), y = static_cast<float>(face->y_pos);
    // The offset is cut to whole pixels: a width of 50 gives 37, not 37.5.
    const float dx = static_cast<float>(static_cast<int>(0.75f * static_cast<float>(face->width)));
    const float dy = static_cast<float>(static_cast<int>(0.75f * static_cast<float>(face->height)));
    const int count = m_pAllFaceList->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        const auto* other =
            static_cast<const TIVImgWindowDimension*>(m_pAllFaceList->TIVGetAtPosition(k));
        // The list holds copies, so a face is recognised as itself by its rectangle, not its
        // pointer.
        if (!other || SameRect(*other, *face)) continue;
        if (CornerHits(x, y, *other) || CornerHits(x + dx, y, *other) ||
            CornerHits(x, y + dy, *other) || CornerHits(x + dx, y + dy, *other))
            return true;
    }
    return false;
}

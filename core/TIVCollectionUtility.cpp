#include "core/TIVCollectionUtility.h"

#include <cstddef>

#include "collage/TIVImageInfoUnit.h"
#include "collage/TIVImgRankerImageInfo.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVStringUtility.h"
#include "ranking/TIVImgRankerDateTimeData.h"
#include "stitching/TIVRoiNeighbourInfoNode.h"

namespace {

using ObjList = std::list<Obj*>;
typedef bool (*Comparator)(Obj* a, Obj* b);

const TIVImageInfoUnit* AsImage(Obj* o) { return static_cast<const TIVImageInfoUnit*>(o); }
const TIVImgWindowDimension* AsRect(Obj* o) { return static_cast<const TIVImgWindowDimension*>(o); }

// Each comparator answers whether `a` (the item being placed) goes ahead of `b`.

bool ImgInfoComparator(Obj* a, Obj* b) {
    const TIVImgWindowDimension* ca = AsImage(a)->m_pFixedCellDimension;
    const TIVImgWindowDimension* cb = AsImage(b)->m_pFixedCellDimension;
    if (!ca || !cb) return false;
    return ca->y_pos < cb->y_pos || (ca->y_pos == cb->y_pos && ca->x_pos < cb->x_pos);
}

bool neightbourDirectionComparer(Obj* a, Obj* b) {
    return static_cast<TIVRoiNeighbourInfoNode*>(a)->dir > static_cast<TIVRoiNeighbourInfoNode*>(b)->dir;
}

bool TIVObjectComparer(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_nFaceScore > rb->m_nFaceScore;
}

// Places a ahead of b for any two different texts: no ordering, so the result
// depends on the merge pattern below, which the preference filter relies on.
bool TIVDateTimeComparer(Obj* a, Obj* b) {
    return TIVStringUtility::TIVStrcmp(static_cast<TIVImgRankerDateTimeData*>(a)->m_pDateTime,
                                       static_cast<TIVImgRankerDateTimeData*>(b)->m_pDateTime) != 0;
}

bool TIVStage1Sort(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_nPrefRank > rb->m_nPrefRank;
}

bool TIVContrastComparer(Obj* a, Obj* b) {
    const TIVImgRankerImageInfo* ra = AsImage(a)->m_pRankerInfo;
    const TIVImgRankerImageInfo* rb = AsImage(b)->m_pRankerInfo;
    return ra && rb && ra->m_fEdgeDensity > rb->m_fEdgeDensity;
}

bool MergedRectComparator(Obj* a, Obj* b) {
    if (!a || !b) return false;
    const float ka = static_cast<float>(AsRect(a)->width) / static_cast<float>(AsRect(a)->height);
    const float kb = static_cast<float>(AsRect(b)->width) / static_cast<float>(AsRect(b)->height);
    return ka < kb;
}

bool TIVROISelectorMergedRectComparator(Obj* a, Obj* b) {
    return AsImage(a)->m_fRoiAspectRatio < AsImage(b)->m_fRoiAspectRatio;
}

bool TIVAspectRatioComparer(Obj* a, Obj* b) {
    return AsImage(a)->m_fRoiAspectRatio > AsImage(b)->m_fRoiAspectRatio;
}

// Raster order of cells; both keys use the canvas width of the item being
// placed, and equal keys place the later item first (<=).
bool TIVCellCoordinateComparator(Obj* a, Obj* b) {
    const long long canvasWidth = AsRect(a)->canvas_width;
    const long long ka = AsRect(a)->y_pos * canvasWidth + AsRect(a)->x_pos;
    const long long kb = AsRect(b)->y_pos * canvasWidth + AsRect(b)->x_pos;
    return ka <= kb;
}

// The comparator of a sort order; null for the orders that leave a list alone.
Comparator ComparatorFor(e_comparatorType type) {
    switch (type) {
        case TIV_SORT_IMG_INFO: return ImgInfoComparator;
        case TIV_SORT_NEIGHBOUR_DIRECTION: return neightbourDirectionComparer;
        case TIV_SORT_OBJECT: return TIVObjectComparer;
        case TIV_SORT_DATE_TIME: return TIVDateTimeComparer;
        case TIV_SORT_STAGE1: return TIVStage1Sort;
        case TIV_SORT_CONTRAST: return TIVContrastComparer;
        case TIV_SORT_MERGED_RECT: return MergedRectComparator;
        case TIV_SORT_ROI_SELECTOR_MERGED_RECT: return TIVROISelectorMergedRectComparator;
        case TIV_SORT_ASPECT_RATIO: return TIVAspectRatioComparer;
        case TIV_SORT_CELL_COORDINATE: return TIVCellCoordinateComparator;
        default: return nullptr;
    }
}

// Merges `second` into `first` by walking `first`: the head of `second` moves in
// front of the current item whenever the comparator places it ahead.
void MergeInto(ObjList& first, ObjList& second, Comparator placesAhead) {
    auto current = first.begin();
    while (current != first.end() && !second.empty()) {
        if (placesAhead(second.front(), *current)) {
            first.splice(current, second, second.begin());
        } else {
            ++current;
        }
    }
    first.splice(first.end(), second);
}

// Bottom-up merge sort with up to 64 partial runs. The exact merge pattern is
// part of the contract: it fixes the order a non-ordering comparator leaves.
void BottomUpMergeSort(ObjList& list, Comparator placesAhead) {
    if (list.size() < 2) return;
    ObjList runs[64];
    int fill = 0;
    while (!list.empty()) {
        ObjList carry;
        carry.splice(carry.begin(), list, list.begin());
        int i = 0;
        for (; i < fill && !runs[i].empty(); ++i) {
            MergeInto(runs[i], carry, placesAhead);
            carry.swap(runs[i]);
        }
        carry.swap(runs[i]);
        if (i == fill) ++fill;
    }
    for (int i = 1; i < fill; ++i) MergeInto(runs[i], runs[i - 1], placesAhead);
    list.swap(runs[fill - 1]);
}

}  // namespace

TIVCollectionUtility::TIVCollectionUtility() : m_pList(nullptr) {}

TIVCollectionUtility::TIVCollectionUtility(const char*, int) : m_pList(nullptr) {}

TIVCollectionUtility::~TIVCollectionUtility() { delete m_pList; }

int TIVCollectionUtility::TIVConstruct() {
    if (m_pList) return -2;
    m_pList = new ObjList();
    return 1;
}

int TIVCollectionUtility::TIVInsertItem(Obj* item) {
    if (!m_pList) return -2;
    if (!item) return -1;
    m_pList->push_back(item);
    return 1;
}

int TIVCollectionUtility::TIVInsertItem(Obj* item, int pos) {
    if (!m_pList) return -2;
    if (!item || pos < 0 || static_cast<size_t>(pos) > m_pList->size()) return -1;
    m_pList->insert(std::next(m_pList->begin(), pos), item);
    return 1;
}

Obj* TIVCollectionUtility::TIVGetAtPosition(int pos) {
    if (!m_pList || pos < 0 || static_cast<size_t>(pos) >= m_pList->size()) return nullptr;
    return *std::next(m_pList->begin(), pos);
}

int TIVCollectionUtility::TIVGetCount() {
    if (!m_pList) return -1;
    return static_cast<int>(m_pList->size());
}

int TIVCollectionUtility::TIVRemoveAt(int pos) {
    if (!m_pList) return -2;
    if (pos < 0 || static_cast<size_t>(pos) >= m_pList->size()) return -1;
    auto it = std::next(m_pList->begin(), pos);
    delete *it;
    m_pList->erase(it);
    return 1;
}

int TIVCollectionUtility::TIVRemoveAll() {
    if (!m_pList) return -2;
    for (Obj* item : *m_pList) delete item;
    m_pList->clear();
    return 1;
}

TIVCollectionUtility* TIVCollectionUtility::TIVDuplicateListN(TIVCollectionUtility* src,
                                                              e_TIVObjectType type) {
    if (!src) {
        TIVDebugMsgFlow("TIVDuplicateListN = NULL");
        return nullptr;
    }
    const int count = src->TIVGetCount();
    if (count == 0) {
        TIVDebugMsgFlow("duplicate count = ZERO");
        return nullptr;
    }
    TIVCollectionUtility* copy = new TIVCollectionUtility();
    copy->TIVConstruct();
    TIVDebugMsgFlow("duplicate count =%d", count);
    if (type != TIV_OBJECT_IMG_WINDOW_DIMENSION) {
        copy->TIVRemoveAll();
        delete copy;
        return nullptr;
    }
    for (int pos = 0; pos < count; ++pos) {
        const TIVImgWindowDimension* rect = AsRect(src->TIVGetAtPosition(pos));
        if (rect) copy->TIVInsertItem(new TIVImgWindowDimension(*rect));
    }
    return copy;
}

int TIVCollectionUtility::TIVSortList(e_comparatorType type) {
    if (!m_pList || type < 1 || type > 16) return -2;
    Comparator placesAhead = ComparatorFor(type);
    if (placesAhead) BottomUpMergeSort(*m_pList, placesAhead);
    return 1;
}

void TIVDeleteList(TIVCollectionUtility* list) {
    if (!list) return;
    list->TIVRemoveAll();
    delete list;
}

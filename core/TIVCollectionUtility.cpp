/*
 * Wraps a std::list of Obj pointers with access by position, sorting and copying. TIVConstruct
 * must run first: until then edits and sorting return -2, the count is -1 and lookups give
 * nullptr. Removing an item deletes it, but the destructor frees only the list itself, so
 * TIVDeleteList is the call that releases items and list together.
 */
#include "core/TIVCollectionUtility.h"

#include <cstddef>

#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"

namespace {

using ObjList = std::list<Obj*>;

// Merges `second` into `first` by walking `first`: the head of `second` moves in
// front of the current item whenever the comparator places it ahead.
void MergeInto(ObjList& first, ObjList& second, TIVComparator placesAhead) {
    // On a tie the item of `first` stays ahead, so equal items keep their order under a strict
    // comparator. Nodes are relinked, never copied, and `second` ends up empty.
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

// Bottom-up merge sort with up to 64 partial runs, step for step libstdc++'s
// std::list::sort (and MergeInto its std::list::merge). The exact merge
// pattern is part of the contract: it fixes the order a non-ordering
// comparator leaves, and another library's sort would leave another.
void BottomUpMergeSort(ObjList& list, TIVComparator placesAhead) {
    if (list.size() < 2) return;
    ObjList runs[64];
    int fill = 0;
    while (!list.empty()) {
        ObjList carry;
        carry.splice(carry.begin(), list, list.begin());
        int i = 0;
        // Works like carrying in a binary counter: a filled runs[i] holds 2^i items. The third
        // item rests in runs[0] beside a pair in runs[1]; the fourth merges with runs[0], then
        // with runs[1], and the four land in runs[2].
        for (; i < fill && !runs[i].empty(); ++i) {
            MergeInto(runs[i], carry, placesAhead);
            carry.swap(runs[i]);
        }
        carry.swap(runs[i]);
        if (i == fill) ++fill;
    }
    // Higher runs hold earlier items, so they are the `first` argument and win ties.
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
    // A position equal to the count is allowed and appends.
    if (!item || pos < 0 || static_cast<size_t>(pos) > m_pList->size()) return -1;
    m_pList->insert(std::next(m_pList->begin(), pos), item);
    return 1;
}

Obj* TIVCollectionUtility::TIVGetAtPosition(int pos) {
    if (!m_pList || pos < 0 || static_cast<size_t>(pos) >= m_pList->size()) return nullptr;
    // Walks the list node by node, so the cost grows with the position.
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
    // An empty source gives nullptr, while an unconstructed one counts -1, passes this test and
    // gives an empty, constructed list.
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
        // The cast rests on the caller's `type` alone; the items themselves are not checked.
        const auto* rect = static_cast<const TIVImgWindowDimension*>(src->TIVGetAtPosition(pos));
        if (rect) copy->TIVInsertItem(new TIVImgWindowDimension(*rect));
    }
    return copy;
}

int TIVCollectionUtility::TIVSortList(TIVComparator placesAhead) {
    if (!m_pList || !placesAhead) return -2;
    BottomUpMergeSort(*m_pList, placesAhead);
    return 1;
}

void TIVDeleteList(TIVCollectionUtility* list) {
    if (!list) return;
    list->TIVRemoveAll();
    delete list;
}

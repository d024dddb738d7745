// The engine's list: an ordered, position-indexed sequence of Obj pointers that
// owns its items and sorts them by one of the engine's fixed orders. The owner
// calls TIVRemoveAll() before deleting the container (the destructor frees only
// the nodes). Not locked: one thread at a time.
#pragma once

#include <list>

#include "core/Obj.h"

enum e_TIVObjectType {
    TIV_OBJECT_IMG_WINDOW_DIMENSION = 0,
};

enum e_comparatorType {
    TIV_SORT_NONE = 0,
    TIV_SORT_RESERVED_1 = 1,
    TIV_SORT_RESERVED_2 = 2,
    TIV_SORT_RESERVED_3 = 3,
    TIV_SORT_IMG_INFO = 4,
    TIV_SORT_RESERVED_5 = 5,
    TIV_SORT_NEIGHBOUR_DIRECTION = 6,
    TIV_SORT_OBJECT = 7,
    TIV_SORT_DATE_TIME = 8,
    TIV_SORT_STAGE1 = 9,
    TIV_SORT_CONTRAST = 10,
    TIV_SORT_MERGED_RECT = 11,
    TIV_SORT_ROI_SELECTOR_MERGED_RECT = 12,
    TIV_SORT_RESERVED_13 = 13,
    TIV_SORT_RESERVED_14 = 14,
    TIV_SORT_ASPECT_RATIO = 15,
    TIV_SORT_CELL_COORDINATE = 16,
};

class TIVCollectionUtility : public Obj {
public:
    TIVCollectionUtility();
    TIVCollectionUtility(const char* file, int line);   // debugging position, ignored
    ~TIVCollectionUtility() override;

    TIVCollectionUtility(const TIVCollectionUtility&) = delete;
    TIVCollectionUtility& operator=(const TIVCollectionUtility&) = delete;

    int TIVConstruct();
    int TIVInsertItem(Obj* item);
    int TIVInsertItem(Obj* item, int pos);
    Obj* TIVGetAtPosition(int pos);
    int TIVGetCount();
    int TIVRemoveAt(int pos);
    int TIVRemoveAll();
    // A new list of independent copies of the rectangles in `src` (type 0 only),
    // or null for a null or empty source or another type.
    static TIVCollectionUtility* TIVDuplicateListN(TIVCollectionUtility* src, e_TIVObjectType type);
    int TIVSortList(e_comparatorType type);

private:
    std::list<Obj*>* m_pList;
};

// Empties `list` (deleting its items) and deletes it; does nothing for null.
void TIVDeleteList(TIVCollectionUtility* list);

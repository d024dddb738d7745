// The engine's list: an ordered, position-indexed sequence of Obj pointers that
// owns its items and sorts them with a comparator of the records it holds. The owner
// calls TIVRemoveAll() before deleting the container (the destructor frees only
// the nodes). Not locked: one thread at a time.
#pragma once

#include <list>

#include "core/Obj.h"

enum e_TIVObjectType {
    TIV_OBJECT_IMG_WINDOW_DIMENSION = 0,
};

// Whether `a`, the item being placed, goes ahead of `b`. Each record type
// that lists are sorted by keeps its comparators beside it.
typedef bool (*TIVComparator)(Obj* a, Obj* b);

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
    // Sorts with `placesAhead`: 1, or -2 without a list or a comparator.
    // The merge pattern is that of libstdc++'s std::list::sort, kept here so
    // that every standard library gives the same order: for a comparator that
    // orders nothing (the date texts) the order left depends on that pattern.
    int TIVSortList(TIVComparator placesAhead);

private:
    std::list<Obj*>* m_pList;
};

// Empties `list` (deleting its items) and deletes it; does nothing for null.
void TIVDeleteList(TIVCollectionUtility* list);

#include "layout/CellLookupTable.h"

// Rows are {landscape, portrait, horizontal merges, vertical merges}, in scan
// order; the remaining entries of each array are zero.

const CellLookupTable_t gLookupTableForTwo[TIV_LOOKUP_TWO_ENTRIES] = {
    {0, 2, 0, 2}, {0, 1, 0, 2}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 2}, {2, 0, 0, 0},
};

// The second row repeats the key of the first and is never reached.
const CellLookupTable_t gLookupTableForThree[TIV_LOOKUP_THREE_ENTRIES] = {
    {0, 3, 0, 1}, {0, 3, 1, 2}, {0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {1, 2, 1, 2},
    {1, 1, 1, 0}, {1, 0, 1, 0}, {2, 1, 1, 0}, {2, 0, 1, 0}, {3, 0, 3, 0},
};

const CellLookupTable_t gLookupTableForFour[TIV_LOOKUP_FOUR_ENTRIES] = {
    {0, 4, 0, 4}, {0, 3, 0, 4}, {0, 2, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0},
    {1, 3, 0, 2}, {1, 2, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}, {2, 2, 1, 1},
    {2, 1, 1, 1}, {2, 0, 2, 0}, {3, 1, 1, 1}, {3, 0, 2, 0}, {4, 0, 4, 0},
};

const CellLookupTable_t gLookupTableForFive[TIV_LOOKUP_FIVE_ENTRIES] = {
    {0, 5, 0, 2}, {0, 4, 0, 1}, {0, 3, 0, 1}, {0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1},
    {1, 4, 0, 3}, {1, 3, 0, 3}, {1, 2, 1, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}, {2, 3, 1, 3},
    {2, 2, 2, 1}, {2, 1, 2, 1}, {2, 0, 1, 0}, {3, 2, 2, 1}, {3, 1, 2, 1}, {3, 0, 3, 0},
    {4, 1, 2, 1}, {4, 0, 3, 0}, {5, 0, 3, 0},
};

void GetRealCellCountFromLUT(const CellLookupTable_t* table, int entryCount, int& h, int& v) {
    if (!table) return;
    for (int i = 0; i < entryCount; ++i) {
        if (table[i].hCellCnt == h && table[i].vCellCnt == v) {
            h = table[i].realHCellCnt;
            v = table[i].realVCellCnt;
            return;
        }
    }
}

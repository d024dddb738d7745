// The four constant tables that map the numbers of landscape and portrait
// images of a 2-, 3-, 4- or 5-image collage on a square canvas to the numbers
// of horizontal and vertical merges to ask for. Read-only data; any thread.
#pragma once

struct CellLookupTable_t {
    int hCellCnt;       // key: landscape images
    int vCellCnt;       // key: portrait images
    int realHCellCnt;   // result: horizontal merges
    int realVCellCnt;   // result: vertical merges
};

// Declared entry counts; entries past the listed ones are zero and never
// match, because each table holds an earlier (0, 0) entry.
enum {
    TIV_LOOKUP_TWO_ENTRIES = 8,
    TIV_LOOKUP_THREE_ENTRIES = 27,
    TIV_LOOKUP_FOUR_ENTRIES = 16,
    TIV_LOOKUP_FIVE_ENTRIES = 25,
};

extern const CellLookupTable_t gLookupTableForTwo[TIV_LOOKUP_TWO_ENTRIES];
extern const CellLookupTable_t gLookupTableForThree[TIV_LOOKUP_THREE_ENTRIES];
extern const CellLookupTable_t gLookupTableForFour[TIV_LOOKUP_FOUR_ENTRIES];
extern const CellLookupTable_t gLookupTableForFive[TIV_LOOKUP_FIVE_ENTRIES];

// Replaces (h, v) by the result of the first entry whose key equals (h, v);
// leaves both unchanged when no entry matches, entryCount < 1 or table is null.
void GetRealCellCountFromLUT(const CellLookupTable_t* table, int entryCount, int& h, int& v);

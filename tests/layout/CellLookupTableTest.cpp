/*
 * Checks the lookup of merge counts by running a table of cases through GetRealCellCountFromLUT.
 * The cases cover duplicate keys, absent keys, an empty scan and a null table.
 */
#include "layout/CellLookupTable.h"

#include <gtest/gtest.h>

namespace {

// One lookup: the key goes in as h and v, and the same two variables carry the counts out. A miss
// therefore shows as expected values equal to the key, as with 7, 7.
struct LookupCase {
    const char* name;
    const CellLookupTable_t* table;
    int entries;
    int h, v;                  // key
    int expectedH, expectedV;  // counts afterwards
};

const LookupCase kLookupCases[] = {
    {"three: first of two equal keys wins",
     gLookupTableForThree, TIV_LOOKUP_THREE_ENTRIES, 0, 3, 0, 1},
    {"two: landscape pair gets no merges",
     gLookupTableForTwo, TIV_LOOKUP_TWO_ENTRIES, 2, 0, 0, 0},
    {"two: one portrait gets two tall cells",
     gLookupTableForTwo, TIV_LOOKUP_TWO_ENTRIES, 0, 1, 0, 2},
    {"four: three portrait ask for four",
     gLookupTableForFour, TIV_LOOKUP_FOUR_ENTRIES, 0, 3, 0, 4},
    {"five: all square still asks for a tall cell",
     gLookupTableForFive, TIV_LOOKUP_FIVE_ENTRIES, 0, 0, 0, 1},
    {"five: last listed entry",
     gLookupTableForFive, TIV_LOOKUP_FIVE_ENTRIES, 5, 0, 3, 0},
    {"absent key is left unchanged",
     gLookupTableForFour, TIV_LOOKUP_FOUR_ENTRIES, 7, 7, 7, 7},
    {"zero-filled tail never matches",
     gLookupTableForFive, TIV_LOOKUP_FIVE_ENTRIES, 0, 6, 0, 6},
    {"no entries scanned",
     gLookupTableForThree, 0, 0, 3, 0, 3},
    {"no table",
     nullptr, TIV_LOOKUP_TWO_ENTRIES, 0, 2, 0, 2},
};

}  // namespace

TEST(CellLookupTable, FirstEntryWithTheKeyGivesTheMergeCounts) {
    for (const LookupCase& c : kLookupCases) {
        // Copies, because the call overwrites its key and the cases are const.
        int h = c.h;
        int v = c.v;
        GetRealCellCountFromLUT(c.table, c.entries, h, v);
        EXPECT_EQ(h, c.expectedH) << c.name;
        EXPECT_EQ(v, c.expectedV) << c.name;
    }
}

/*
 * Runs the three cell size adjustments of the placement on small hand-made lists and compares the
 * complete list afterwards, so cells that must stay put are checked along with those that move. A
 * table entry holds the cells before and after, and one helper runs it through whichever
 * adjustment it is given. The adjustments change the records in place, so each case gets its own
 * configuration, placement and list.
 */
#include <vector>

#include <gtest/gtest.h>

#include "PlacementRun.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"

namespace {

constexpr int S = 2;   // single
constexpr int T = 0;   // tall
constexpr int W = 1;   // wide

// A pointer to member lets the three tests share one helper; the adjustments have to keep this
// common signature.
typedef int (TIVROIPlacement::*Adjustment)(TIVCollectionUtility*);

struct AdjustmentCase {
    const char* name;
    // The canvas handed to the list, not the extent of the boxes, which may cover just a part of
    // it.
    int width, height;
    std::vector<Box> before;   // raster order
    std::vector<Box> after;
};

void ExpectAdjusts(Adjustment adjust, const AdjustmentCase& c) {
    TIVConfig config;
    TIVROIPlacement placement(&config);
    CellList cells(c.before, c.width, c.height);
    // The result is 1 even for cases that change nothing, so it tells that the adjustment ran, not
    // that a cell moved. The parentheses are needed because a call binds tighter than the member
    // pointer operator.
    EXPECT_EQ((placement.*adjust)(cells.get()), 1) << c.name;
    EXPECT_EQ(cells.Boxes(), c.after) << c.name;
}

}  // namespace

// A tall cell of height 600 gives 15 %, 90 pixels: the edge at 300 moves to 390 and the tall cell
// keeps 510. The second one adjusted in the same list gives 20 %, 120 pixels, and keeps 480.
// Fractions are dropped: 15 % of 532 is 79.8, so 79 pixels move and 453 remain.
TEST(CellSizeAdjustment, TallCellsGiveAShareOfTheirHeightToTheCellAboveOrBelow) {
    // The last case shows the reach condition: the partner and its follower end at x = 600 while
    // the tall cell ends at 700, so moving the edge would leave a strip uncovered and nothing
    // changes. In the case before it the pair ends at 600, beyond the first tall cell's edge at
    // 400, and both cells grow from 268 to 347.
    const AdjustmentCase cases[] = {
        {"edge below a wider upper cell moves down 15 %, its row neighbour follows", 1200, 900,
         {{0, 0, 600, 300, S}, {600, 0, 600, 300, S}, {0, 300, 400, 600, T},
          {400, 300, 800, 300, S}, {400, 600, 800, 300, S}},
         {{0, 0, 600, 390, S}, {600, 0, 600, 390, S}, {0, 390, 400, 510, T},
          {400, 300, 800, 300, S}, {400, 600, 800, 300, S}}},
        {"edge above a lower cell of equal width moves up", 1200, 900,
         {{0, 0, 600, 600, T}, {600, 0, 600, 300, S}, {600, 300, 600, 300, S},
          {0, 600, 600, 300, S}, {600, 600, 600, 300, S}},
         {{0, 0, 600, 510, T}, {600, 0, 600, 300, S}, {600, 300, 600, 300, S},
          {0, 510, 600, 390, S}, {600, 600, 600, 300, S}}},
        {"the second adjusted tall cell gives 20 %", 1200, 900,
         {{0, 0, 600, 300, S}, {600, 0, 600, 300, S},
          {0, 300, 600, 600, T}, {600, 300, 600, 600, T}},
         {{0, 0, 600, 390, S}, {600, 0, 600, 420, S},
          {0, 390, 600, 510, T}, {600, 420, 600, 480, T}}},
        {"the list entry after the partner follows only from the partner's row", 1601, 899,
         {{0, 0, 1066, 299, W}, {1066, 0, 535, 299, S}, {0, 299, 400, 600, T},
          {400, 299, 800, 299, W}, {1200, 299, 401, 600, T}, {400, 598, 800, 301, W}},
         {{0, 0, 1066, 299, W}, {1066, 0, 535, 389, S}, {0, 299, 400, 600, T},
          {400, 299, 800, 299, W}, {1200, 389, 401, 510, T}, {400, 598, 800, 301, W}}},
        {"a partner starting right of the tall cell takes nothing", 1200, 800,
         {{0, 0, 400, 532, T}, {400, 0, 400, 532, T}, {800, 0, 400, 532, T},
          {0, 532, 300, 268, S}, {300, 532, 300, 268, S},
          {600, 532, 300, 268, S}, {900, 532, 300, 268, S}},
         {{0, 0, 400, 453, T}, {400, 0, 400, 532, T}, {800, 0, 400, 532, T},
          {0, 453, 300, 347, S}, {300, 453, 300, 347, S},
          {600, 532, 300, 268, S}, {900, 532, 300, 268, S}}},
        {"partner and follower must reach the tall cell's right edge", 1200, 800,
         {{0, 0, 700, 500, T}, {700, 0, 500, 500, S}, {0, 500, 400, 300, S},
          {400, 500, 200, 300, S}, {600, 500, 600, 300, S}},
         {{0, 0, 700, 500, T}, {700, 0, 500, 500, S}, {0, 500, 400, 300, S},
          {400, 500, 200, 300, S}, {600, 500, 600, 300, S}}},
    };
    for (const AdjustmentCase& c : cases)
        ExpectAdjusts(&TIVROIPlacement::TIVDoCellHeightAdjustment, c);
}

// A wide cell of 600 gives 120 pixels, 40 to each of three cells. The left cell grows to 340,
// which pushes the wide cell to x = 340; it ends at 820, where the first right cell now starts.
// With a width of 400 the share is 80, and 80 / 3 = 26 per cell hands out 78, so the wide cell
// keeps 322 rather than 320 and the row still ends at 1200.
TEST(CellSizeAdjustment, WideCellsGiveAFifthOfTheirWidthToTheSingleCellsOfTheirRow) {
    const AdjustmentCase cases[] = {
        {"one cell left and two right share a third and two thirds", 1200, 400,
         {{0, 0, 300, 400, S}, {300, 0, 600, 400, W},
          {900, 0, 150, 400, S}, {1050, 0, 150, 400, S}},
         {{0, 0, 340, 400, S}, {340, 0, 480, 400, W},
          {820, 0, 190, 400, S}, {1010, 0, 190, 400, S}}},
        {"a share that does not divide evenly stays with the wide cell", 1200, 800,
         {{0, 200, 200, 400, T}, {200, 400, 200, 200, S}, {400, 400, 200, 200, S},
          {600, 400, 200, 200, S}, {800, 400, 400, 200, W}},
         {{0, 200, 200, 400, T}, {200, 400, 226, 200, S}, {426, 400, 226, 200, S},
          {652, 400, 226, 200, S}, {878, 400, 322, 200, W}}},
        {"without wide cells nothing changes", 1200, 400,
         {{0, 0, 600, 400, S}, {600, 0, 600, 400, S}},
         {{0, 0, 600, 400, S}, {600, 0, 600, 400, S}}},
        {"only cells spanning the wide cell's rows take part", 1200, 400,
         {{0, 0, 300, 400, S}, {300, 100, 600, 300, W}, {900, 100, 300, 300, S}},
         {{0, 0, 300, 400, S}, {300, 100, 480, 300, W}, {780, 100, 420, 300, S}}},
        {"only cells touching the wide cell take part", 1200, 800,
         {{600, 200, 300, 400, T}, {0, 400, 600, 200, W}, {900, 400, 300, 200, S}},
         {{600, 200, 300, 400, T}, {0, 400, 600, 200, W}, {900, 400, 300, 200, S}}},
    };
    for (const AdjustmentCase& c : cases)
        ExpectAdjusts(&TIVROIPlacement::TIVDoCellWidthAdjustment, c);
}

// The growth is a tenth of the width: 400 becomes 440, and 266 becomes 292 with the fraction
// dropped. The right neighbour then starts 20 pixels before the grown cell's new end, 440 - 20 =
// 420 or 558 - 20 = 538, and keeps its right edge at 800. In the third case the neighbour from 600
// to 900 reaches below the tall cell's bottom at 800, so it keeps its place.
TEST(CellSizeAdjustment, PortraitCellsBesideTheRightEdgeWiden) {
    const AdjustmentCase cases[] = {
        {"a cell grows over its right neighbour; a wide cell never grows", 800, 1200,
         {{0, 0, 400, 600, S}, {400, 0, 400, 600, S}, {0, 600, 800, 600, W}},
         {{0, 0, 440, 600, S}, {420, 0, 380, 600, S}, {0, 600, 800, 600, W}}},
        {"a left neighbour keeps its left edge and narrows", 800, 1200,
         {{200, 0, 400, 300, W}, {600, 0, 200, 300, S}},
         {{200, 0, 390, 300, W}, {590, 0, 220, 300, S}}},
        {"a neighbour reaching below the growing cell stays", 800, 1200,
         {{0, 0, 266, 800, T}, {266, 0, 266, 800, T}, {532, 0, 268, 300, S},
          {532, 300, 268, 300, S}, {532, 600, 268, 300, S}, {0, 800, 532, 400, W},
          {532, 900, 268, 300, S}},
         {{0, 0, 266, 800, T}, {266, 0, 292, 800, T}, {538, 0, 262, 300, S},
          {538, 300, 262, 300, S}, {532, 600, 268, 300, S}, {0, 800, 532, 400, W},
          {532, 900, 268, 300, S}}},
    };
    for (const AdjustmentCase& c : cases)
        ExpectAdjusts(&TIVROIPlacement::TIVDoCellWidthAdjustmentInPortraitMode, c);
}

// The configuration is valid here, so the -1 comes from the null list alone.
TEST(CellSizeAdjustment, AdjustmentsRefuseAMissingList) {
    TIVConfig config;
    TIVROIPlacement placement(&config);
    EXPECT_EQ(placement.TIVDoCellHeightAdjustment(nullptr), -1);
    EXPECT_EQ(placement.TIVDoCellWidthAdjustment(nullptr), -1);
    EXPECT_EQ(placement.TIVDoCellWidthAdjustmentInPortraitMode(nullptr), -1);
}

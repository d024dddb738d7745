/*
 * Checks how a canvas is cut into rows or columns of cells, how two neighbouring cells merge, how
 * merge requests that do not fit are lowered, and how rects are bound to cells. Grids without
 * merges are built first and then merged by direct calls, while requests passed to the RectP
 * constructor are merged during construction. Results are read from pCells, from the counts
 * written back and from the log. The global gPlacementCounter steers the draws, so tests whose
 * result depends on it set it before the first draw.
 */
#include "layout/RectP.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PlacementRun.h"
#include "core/TIVCollectionUtility.h"

namespace {

Box BoxOf(const rectShape& c) { return {c.x_pos, c.y_pos, c.width, c.height, c.mergedType}; }

std::vector<Box> Cells(const RectP& grid) {
    std::vector<Box> boxes;
    for (const rectShape& c : grid.pCells) boxes.push_back(BoxOf(c));
    return boxes;
}

// An absorbed cell stays in pCells with its flag set, so the indices of the other cells do not
// shift after a merge.
std::vector<int> Absorbed(const RectP& grid) {
    std::vector<int> indices;
    for (size_t i = 0; i < grid.pCells.size(); ++i)
        if (grid.pCells[i].bIsAbsorbed) indices.push_back(static_cast<int>(i));
    return indices;
}

// A grid of `cells` unmerged cells on a width x height canvas.
struct Grid {
    // Members are initialised in the order of their declaration, and RectP takes h and v by
    // reference, so both have to stay declared above grid.
    Grid(int cells, int width, int height) : h(0), v(0), grid(cells, width, height, h, v, false) {}
    int h, v;
    RectP grid;
};

// Needs at least one earlier insert: getRectList() is null on a grid that has received no rect.
rectShape* RectAt(RectP& grid, int index) {
    return static_cast<rectShape*>(grid.getRectList()->TIVGetAtPosition(index));
}

// Ids run from 0 in insertion order, so id and list position agree. Each rect is handed over to
// the grid's list and is not deleted by the test.
void InsertRects(RectP& grid, int count) {
    for (int k = 0; k < count; ++k) grid.insertRectInList(new rectShape(0, 0, k));
}

constexpr int S = 2;   // single
constexpr int T = 0;   // tall (merged vertically)
constexpr int W = 1;   // wide (merged horizontally)

}  // namespace

TEST(RectShape, ConstructorsAndSettersKeepTheirContract) {
    const rectShape plain;
    EXPECT_EQ(plain.id, -1);
    EXPECT_EQ(plain.mergedType, S);
    EXPECT_FALSE(plain.IsPasted());
    EXPECT_FALSE(plain.bIsAbsorbed);

    rectShape sized(30, 20, 7);
    EXPECT_EQ(sized.area, 600);
    EXPECT_EQ(sized.perimeter, 100);
    EXPECT_EQ(sized.id, 7);
    // setX raises a negative value to 0, while setXY stores it unchanged, so the two are not
    // interchangeable for a cell left of the canvas.
    sized.setX(-5);
    sized.setY(12);
    EXPECT_EQ(sized.x_pos, 0);
    EXPECT_EQ(sized.y_pos, 12);
    sized.setXY(-5, -6);
    EXPECT_EQ(sized.x_pos, -5);
    EXPECT_EQ(sized.y_pos, -6);
    sized.setPasted();
    EXPECT_TRUE(sized.IsPasted());
}

// Each row first gets the whole quotient, then the remainder is dealt out one by one from the last
// row. 11 cells in 3 rows give 3 each with 2 left over, hence 3, 4, 4; 13 cells leave 1, hence 4,
// 4, 5.
TEST(RectP, LeftoverCellsGoToTheRowsFromTheBottomUp) {
    const struct {
        int cells;
        std::vector<int> rows;
    } cases[] = {
        {2, {2}}, {3, {3}}, {5, {2, 3}}, {7, {3, 4}}, {8, {4, 4}}, {11, {3, 4, 4}}, {13, {4, 4, 5}},
    };
    for (const auto& c : cases) {
        Grid g(c.cells, 1200, 800);
        EXPECT_EQ(g.grid.pCellsInRow, c.rows) << c.cells << " cells";
        EXPECT_EQ(g.grid.totalCellCount, c.cells);
    }
}

// Cells are stored row by row on a landscape canvas and column by column otherwise, which is why
// the same index means different places. Widths are cut by integer division: 1001 / 3 = 333, so
// the last cell starts at 666 and takes 335. In the column of four on a height of 303, the inner
// tops are 303 * 1 / 4 = 75 and 303 * 2 / 4 = 151; the last cell starts at 226, where the one
// before it ends, and takes the remaining 77.
TEST(RectP, LayoutFollowsTheCanvasShape) {
    const struct {
        const char* name;
        int width, height, cells;
        std::vector<Box> expected;
    } cases[] = {
        {"landscape rows", 1200, 800, 5,
         {{0, 0, 600, 400, S}, {600, 0, 600, 400, S},
          {0, 400, 400, 400, S}, {400, 400, 400, 400, S}, {800, 400, 400, 400, S}}},
        {"last row and last cells take the remainders", 1001, 701, 5,
         {{0, 0, 500, 350, S}, {500, 0, 501, 350, S},
          {0, 350, 333, 351, S}, {333, 350, 333, 351, S}, {666, 350, 335, 351, S}}},
        {"portrait columns", 800, 1200, 5,
         {{0, 0, 400, 600, S}, {0, 600, 400, 600, S},
          {400, 0, 400, 400, S}, {400, 400, 400, 400, S}, {400, 800, 400, 400, S}}},
        {"inner cells of a column start at H * j / m", 200, 303, 8,
         {{0, 0, 100, 75, S}, {0, 75, 100, 75, S}, {0, 151, 100, 75, S}, {0, 226, 100, 77, S},
          {100, 0, 100, 75, S}, {100, 75, 100, 75, S},
          {100, 151, 100, 75, S}, {100, 226, 100, 77, S}}},
        {"a square canvas uses columns", 500, 500, 2, {{0, 0, 500, 250, S}, {0, 250, 500, 250, S}}},
    };
    for (const auto& c : cases) {
        Grid g(c.cells, c.width, c.height);
        EXPECT_EQ(Cells(g.grid), c.expected) << c.name;
    }
}

// Reads back the merge counts of every attempt from the grid's trace.
std::vector<std::pair<int, int>> Attempts(const LogCapture& log) {
    std::vector<std::pair<int, int>> attempts;
    for (const LoggedLine& line : log.Lines()) {
        int cells = 0, h = 0, v = 0;
        // sscanf returns the number of fields it converted, so a log line counts as an attempt
        // when all three numbers are found; other lines are skipped.
        if (std::sscanf(line.text.c_str(),
                        "CoreMsg:RectP attempt cells = %d horizontal = %d vertical = %d", &cells,
                        &h, &v) == 3)
            attempts.push_back({h, v});
    }
    return attempts;
}

// The 89 attempts of the second case are eight full rounds and one more. Each round tries the
// vertical request at 100 ... 0 %, eleven attempts, while the horizontal one still asks for one
// cell at 100 ... 30 %. At 20 % it asks for none, and the first attempt of that round, no wide and
// two tall cells, succeeds: 8 x 11 + 1 = 89.
TEST(RectP, UnreachableRequestsAreLoweredTenPercentAtATime) {
    const struct {
        const char* name;
        int images, width, height, h, v;
        std::vector<std::pair<int, int>> firstAttempts;
        int expectedH, expectedV;
        size_t attempts;
    } cases[] = {
        // No horizontal merge fits beside the tall column: 2 x 100 % asks for two,
        // 2 x 90 % ... 20 % (1.8 ... 0.4) for one and 2 x 10 % (0.2) for none.
        {"larger request lowered first", 2, 800, 1200, 2, 1,
         {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 1}},
         0, 1, 10},
        // A landscape pair never takes a wide cell: the vertical request runs
        // 100 ... 0 %, then the horizontal one drops to 90 % and the vertical restarts.
        {"other request drops and the first restarts", 2, 1200, 800, 1, 2,
         {{1, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
          {1, 1}, {1, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 2}},
         0, 2, 89},
    };
    for (const auto& c : cases) {
        // The capture has to exist before the grid, because the attempts are logged inside the
        // constructor.
        LogCapture log;
        int h = c.h;
        int v = c.v;
        // A merge turns two cells into one, so each requested merge needs one cell beyond the
        // number of images. The constructor overwrites h and v with the counts it achieved.
        RectP grid(c.images + h + v, c.width, c.height, h, v, false);
        const auto attempts = Attempts(log);
        // Stops the test before the iterator range below could run past the end of a shorter list.
        ASSERT_GE(attempts.size(), c.firstAttempts.size()) << c.name;
        const std::vector<std::pair<int, int>> first(attempts.begin(),
                                                      attempts.begin() + c.firstAttempts.size());
        EXPECT_EQ(first, c.firstAttempts) << c.name;
        EXPECT_EQ(attempts.size(), c.attempts) << c.name;
        EXPECT_EQ(h, c.expectedH) << c.name;
        EXPECT_EQ(v, c.expectedV) << c.name;
        // The grid is resized to the achieved counts, so one unabsorbed cell per image remains.
        EXPECT_EQ(grid.totalCellCount, c.images + h + v) << c.name;
    }
}

TEST(RectP, LandscapeVerticalMergeJoinsTheSamePositionInConsecutiveRows) {
    Grid unequal(5, 1200, 800);   // rows of 2 and 3: no cell lines up
    EXPECT_FALSE(unequal.grid.CombineCellsVertically(0));
    EXPECT_FALSE(unequal.grid.CombineCellsVertically(1));
    EXPECT_FALSE(unequal.grid.CombineCellsVertically(2));
    EXPECT_TRUE(Absorbed(unequal.grid).empty());

    Grid equal(6, 1200, 800);   // rows of 3 and 3
    // Argument 0 takes the first fitting pair, cells 0 and 3, and argument 1 the last, cells 2 and
    // 5. The upper cell survives with the full height and the lower one is absorbed.
    ASSERT_TRUE(equal.grid.CombineCellsVertically(0));
    ASSERT_TRUE(equal.grid.CombineCellsVertically(1));
    EXPECT_EQ(BoxOf(equal.grid.pCells[0]), (Box{0, 0, 400, 800, T}));
    EXPECT_EQ(BoxOf(equal.grid.pCells[2]), (Box{800, 0, 400, 800, T}));
    EXPECT_EQ(Absorbed(equal.grid), (std::vector<int>{3, 5}));
    // The absorbed partner takes on the merged type too, so a count by type has to leave out
    // absorbed cells.
    EXPECT_EQ(equal.grid.pCells[3].mergedType, T);
}

TEST(RectP, VerticalMergeSpansBothCellsExactly) {
    // 1601 x 899 in five rows of five: tops 0, 179, 359, 539, 716 with height
    // 179 (183 for the last), so the middle rows leave one-pixel seams and the
    // last two rows overlap.
    Grid seam(25, 1601, 899);
    // These five merges use up the pairs between rows 0 and 1, so the next call from the start
    // reaches cell 10 in row 2.
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(seam.grid.CombineCellsVertically(0));   // rows 0 and 1
    ASSERT_TRUE(seam.grid.CombineCellsVertically(0));                               // rows 2 and 3
    // The height runs from the upper top to the lower bottom, 539 + 179 - 359 = 359. Adding the
    // two heights would give 358 and lose the seam pixel.
    EXPECT_EQ(BoxOf(seam.grid.pCells[10]), (Box{0, 359, 320, 359, T}));

    Grid overlap(25, 1601, 899);
    ASSERT_TRUE(overlap.grid.CombineCellsVertically(1));
    // Here adding the heights, 179 + 183 = 362, would reach below the canvas; top to bottom gives
    // 716 + 183 - 539 = 360.
    EXPECT_EQ(BoxOf(overlap.grid.pCells[19]), (Box{1280, 539, 321, 360, T}));
}

TEST(RectP, LandscapeHorizontalMergeStaysInOneRow) {
    Grid row(3, 1200, 800);   // one row of three
    ASSERT_TRUE(row.grid.CombineCellsHorizontally(0));
    EXPECT_EQ(BoxOf(row.grid.pCells[0]), (Box{0, 0, 800, 800, W}));
    EXPECT_FALSE(row.grid.CombineCellsHorizontally(0));   // (1, 2) ends at the last cell
    EXPECT_FALSE(row.grid.CombineCellsHorizontally(1));   // needs two rows

    Grid rows(5, 1200, 800);   // rows of 2 and 3
    ASSERT_TRUE(rows.grid.CombineCellsHorizontally(1));   // from the end: cells 3 and 4
    EXPECT_EQ(BoxOf(rows.grid.pCells[3]), (Box{400, 400, 800, 400, W}));
    LogCapture log;
    EXPECT_FALSE(rows.grid.CombineCellsHorizontally(1));   // row 0 is never merged from the end
    EXPECT_TRUE(log.Contains("CoreMsg:CombineCellsHorizontally failed"));
    EXPECT_FALSE(rows.grid.CombineCellsHorizontally(2));
    ASSERT_TRUE(rows.grid.CombineCellsHorizontally(0));
    EXPECT_EQ(BoxOf(rows.grid.pCells[0]), (Box{0, 0, 1200, 400, W}));
    // The left cell of a pair survives whether the search starts at the first or at the last cell.
    EXPECT_EQ(Absorbed(rows.grid), (std::vector<int>{1, 4}));
}

// Cells 0 and 1 form the left column and 2 and 3 the right one. From the start, cell 0 absorbs its
// right neighbour 2; from the end, cell 3 absorbs its left neighbour 1 and moves to x = 0. The
// survivor's index therefore does not tell on which side it began.
TEST(RectP, PortraitMergesJoinNeighboursOfAColumnOrOfARow) {
    Grid fromStart(4, 800, 1200);   // columns of 2 and 2
    ASSERT_TRUE(fromStart.grid.CombineCellsHorizontallyForPortraitMode(0));
    EXPECT_EQ(BoxOf(fromStart.grid.pCells[0]), (Box{0, 0, 800, 600, W}));
    EXPECT_EQ(Absorbed(fromStart.grid), (std::vector<int>{2}));

    Grid fromEnd(4, 800, 1200);
    ASSERT_TRUE(fromEnd.grid.CombineCellsHorizontallyForPortraitMode(1));
    EXPECT_EQ(BoxOf(fromEnd.grid.pCells[3]), (Box{0, 600, 800, 600, W}));
    EXPECT_EQ(Absorbed(fromEnd.grid), (std::vector<int>{1}));
    EXPECT_FALSE(fromEnd.grid.CombineCellsHorizontallyForPortraitMode(2));

    Grid column(3, 800, 1200);   // one column of three
    ASSERT_TRUE(column.grid.CombineCellsVerticallyForPortraitMode());
    EXPECT_EQ(BoxOf(column.grid.pCells[0]), (Box{0, 0, 800, 800, T}));
    LogCapture log;
    // The column now holds the tall cell and one single cell, so no two unmerged neighbours are
    // left.
    EXPECT_FALSE(column.grid.CombineCellsVerticallyForPortraitMode());
    EXPECT_TRUE(log.Contains("CoreMsg:CombineCellsVerticallyForPortraitMode failed"));
}

TEST(RectP, PortraitHorizontalMergeNeedsCellsSpanningTheSameRows) {
    // 333 x 777 in columns of 3 and 4; after the two vertical merges the bottom
    // cells (0, 518) and (166, 582) share only their bottom edge.
    Grid g(7, 333, 777);
    ASSERT_TRUE(g.grid.CombineCellsVerticallyForPortraitMode());
    ASSERT_TRUE(g.grid.CombineCellsVerticallyForPortraitMode());
    // The two bottom cells are 259 and 195 pixels high, so they do not join into a rectangle. The
    // snapshot proves that a refused merge leaves every cell as it was.
    const std::vector<Box> before = Cells(g.grid);
    LogCapture log;
    EXPECT_FALSE(g.grid.CombineCellsHorizontallyForPortraitMode(1));
    EXPECT_FALSE(g.grid.CombineCellsHorizontallyForPortraitMode(0));
    EXPECT_TRUE(log.Contains("CoreMsg:CombineCellsHorizontallyForPortraitMode failed"));
    EXPECT_EQ(Cells(g.grid), before);
}

TEST(RectP, NextImageWithoutRandomPlacementCyclesFromTheCounter) {
    Grid g(4, 800, 1200);
    InsertRects(g.grid, 4);
    gPlacementCounter = 0;
    std::vector<int> drawn;
    // The counter is raised before it is used, modulo the number of rects: 0 gives 1, then 2, 3
    // and back to 0. Drawing alone does not mark a rect as pasted.
    for (int k = 0; k < 4; ++k) drawn.push_back(g.grid.getNextImage(false));
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 0}));

    RectAt(g.grid, 2)->setPasted();
    gPlacementCounter = 1;
    LogCapture log;
    // Counter 1 moves on to rect 2, which is pasted already, so the draw logs it and goes on to 3.
    EXPECT_EQ(g.grid.getNextImage(false), 3);
    EXPECT_TRUE(log.Contains("CoreMsg:already selected 2"));
    for (int k = 0; k < 4; ++k) RectAt(g.grid, k)->setPasted();
    // With every rect pasted both modes give up with -1 instead of searching on.
    EXPECT_EQ(g.grid.getNextImage(false), -1);
    EXPECT_EQ(g.grid.getNextImage(true), -1);
}

TEST(RectP, PastingBindsEveryRectToOneCellClippedToTheCanvas) {
    // Set before construction, because the merge inside the constructor consumes a draw. The cells
    // are then filled from counter 2 on, which binds rects 2, 3, 0, 1 to cells 0, 1, 2, 3.
    gPlacementCounter = 0;
    int h = 1;
    int v = 0;
    RectP grid(4, 800, 1200, h, v, false);   // the merge draws counter 1: from the end
    ASSERT_EQ(h, 1);
    // Widened by hand to force the clipping: rect 2 is expected to receive 800, not 900. The
    // absorbed cell 1 still gets a rect, which carries the absorbed flag.
    grid.pCells[0].width = 900;   // reaches past the canvas
    InsertRects(grid, 4);
    grid.PasteOnTheGrid(false);
    const struct {
        int rect, cell;
        Box box;
        bool absorbed;
    } expected[] = {
        {2, 0, {0, 0, 800, 600, S}, false},
        {3, 1, {0, 600, 400, 600, W}, true},
        {0, 2, {400, 0, 400, 600, S}, false},
        {1, 3, {0, 600, 800, 600, W}, false},
    };
    for (const auto& e : expected) {
        const rectShape* rect = RectAt(grid, e.rect);
        EXPECT_TRUE(rect->IsPasted()) << "rect " << e.rect;
        EXPECT_EQ(rect->cellIndex, e.cell) << "rect " << e.rect;
        EXPECT_EQ(BoxOf(*rect), e.box) << "rect " << e.rect;
        EXPECT_EQ(rect->bIsAbsorbed, e.absorbed) << "rect " << e.rect;
    }
}

TEST(RectP, PastingNeedsARectForEveryCell) {
    Grid g(4, 800, 1200);
    InsertRects(g.grid, 3);
    g.grid.PasteOnTheGrid(false);
    // Three rects for four cells bind nothing at all, rather than filling the first three cells.
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(RectAt(g.grid, k)->IsPasted());
}

TEST(RectP, RectIndexByIdFallsBackToZero) {
    RectP grid;
    EXPECT_EQ(grid.getRectList(), nullptr);
    EXPECT_EQ(grid.getRectIndexById(5), 0);
    grid.insertRectInList(new rectShape(1, 1, 5));
    grid.insertRectInList(new rectShape(1, 1, 7));
    EXPECT_EQ(grid.getRectIndexById(7), 1);
    // An unknown id gives the same index as the first rect, and so does a missing list, so a
    // result of 0 does not prove that the id is present.
    EXPECT_EQ(grid.getRectIndexById(9), 0);
}

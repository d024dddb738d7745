/*
 * Checks the near-square grid arithmetic, where the truncated root of the cell count fixes the
 * number of lines, the counts per line share the cells among them and a lookup walks those counts
 * to find a cell's line, and then the tables that widen colour fields to eight bits.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "pixel/TIVUtility.h"

TEST(Grid, RowCountIsTheTruncatedSquareRoot) {
    const int counts[][2] = {{1, 1},  {3, 1},  {4, 2}, {8, 2}, {9, 3},
                             {15, 3}, {16, 4}, {0, 0}, {-4, 0}};
    for (const auto& c : counts) EXPECT_EQ(TIVUtility::TIVGetRowCount(c[0]), c[1]) << c[0];
}

TEST(Grid, SurplusCellsGoToTheLastLinesFirst) {
    // 14 cells give 3 lines of 14 / 3 = 4 with 2 left over, so the last two lines take one more
    // each: 4, 5, 5.
    struct Case {
        int n;
        std::vector<int> counts;
    } cases[] = {{5, {2, 3}}, {7, {3, 4}}, {8, {4, 4}},     {10, {3, 3, 4}},
                 {4, {2, 2}}, {3, {3}},    {14, {4, 5, 5}}, {0, {}}};
    for (const Case& c : cases) {
        for (auto spread :
             {TIVUtility::TIVGetColumnCountInEachRowN, TIVUtility::TIVGetRowCountInEachColN}) {
            std::unique_ptr<int[]> counts(spread(c.n));
            const int lines = TIVUtility::TIVGetRowCount(c.n);
            EXPECT_EQ(std::vector<int>(counts.get(), counts.get() + lines), c.counts) << c.n;
        }
    }
}

TEST(Grid, LineOfACellIsWhereTheRunningSumPassesIt) {
    int counts[] = {2, 3};
    struct Case {
        int index, rows, line;
    } cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {4, 2, 1}, {5, 2, -1}, {4, 1, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TIVUtility::TIVRowIndexByImageIndex(c.index, counts, c.rows), c.line) << c.index;
        EXPECT_EQ(TIVUtility::TIVColumnIndexByImageIndex(c.index, counts, c.rows), c.line)
            << c.index;
    }
}

TEST(ExpansionTables, RoundFiveAndSixBitFieldsToEightBits) {
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(RGB565To888_RB[i], static_cast<uint32_t>(std::floor(i * 255.0 / 31 + 0.5))) << i;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(RGB565To888_G[i], static_cast<uint32_t>(std::floor(i * 255.0 / 63 + 0.5))) << i;
    EXPECT_EQ(RGB565To888_RB[31], 255u);
    // 32 * 255 / 63 is 129.52, so rounding gives 130 where truncation would give 129.
    EXPECT_EQ(RGB565To888_G[32], 130u);
}

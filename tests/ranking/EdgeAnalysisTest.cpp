/*
 * Checks the building blocks of the edge search on images small enough to work out by hand: the
 * Laplacian edge map, the count of edge pixels in a window, the distance to the nearest edge below
 * a row, and a few statistics. EdgeBytes runs the detector and turns its result into a plain
 * vector, so whole maps can be compared at once. The band tests draw their edge map on an
 * EdgeCanvas instead, so a fault in edge detection can't disturb them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RankingTestSupport.h"
#include "core/TIVBuffer.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

using Filter = TIVImgRankerEdgeFilter;

// The detector's result is owned here and freed on return. A null result becomes an empty vector,
// which differs from an expected map of w * h bytes and so fails the comparison.
std::vector<unsigned char> EdgeBytes(const std::vector<unsigned char>& grey, int w, int h, int threshold) {
    std::unique_ptr<TIVBuffer> edge(Filter::EdgeDetect(grey.data(), w, h, threshold));
    if (!edge) return {};
    EXPECT_EQ(edge->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_GREY8);
    return std::vector<unsigned char>(edge->GetBuffer(), edge->GetBuffer() + w * h);
}

TEST(EdgeDetect, UniformImageHasEdgesOnlyWhereTheThresholdIsAtMostZero) {
    const int w = 5, h = 4;
    const std::vector<unsigned char> grey(w * h, 90);
    EXPECT_EQ(EdgeBytes(grey, w, h, 1), std::vector<unsigned char>(w * h, 0));
    // On a flat image the response is 8 x 90 - 8 x 90 = 0, which reaches 0 and -40 but not 1.
    // Border pixels lack a full 3 x 3 neighbourhood and stay 0 whatever the threshold.
    for (int threshold : {0, -40}) {
        const std::vector<unsigned char> edge = EdgeBytes(grey, w, h, threshold);
        ASSERT_EQ(edge.size(), static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool interior = x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
                EXPECT_EQ(edge[y * w + x], interior ? 255 : 0) << x << "," << y << " threshold " << threshold;
            }
    }
}

TEST(EdgeDetect, ImagesOfFewerThanThreeRowsHaveNoEdges) {
    const std::vector<unsigned char> grey = {0, 255, 0, 255, 0, 255, 0, 255};
    // The same 8 bytes are read as 8 x 1 and as 4 x 2. No response of 8-bit pixels goes below -8 x
    // 255 = -2040, so a threshold of -10000 would mark whatever pixel was tested at all.
    for (int rows : {1, 2}) {
        const int w = 8 / rows;
        EXPECT_EQ(EdgeBytes(grey, w, rows, -10000), std::vector<unsigned char>(8, 0)) << rows << " rows";
    }
}

TEST(EdgeDetect, MarksPixelsWhoseLaplacianReachesTheThreshold) {
    // A lone bright pixel of 10 on black: its response is 80, its neighbours' -10.
    std::vector<unsigned char> grey(5 * 5, 0);
    grey[2 * 5 + 2] = 10;
    std::vector<unsigned char> expected(25, 0);
    expected[12] = 255;
    // The pair 80 and 81 pins the comparison as inclusive: a response equal to the threshold is an
    // edge.
    EXPECT_EQ(EdgeBytes(grey, 5, 5, 80), expected);
    EXPECT_EQ(EdgeBytes(grey, 5, 5, 81), std::vector<unsigned char>(25, 0));
    EXPECT_EQ(Filter::EdgeDetect(nullptr, 5, 5, 0), nullptr);
}

TEST(BandCounts, CountEdgePixelsInsideTheWindowOnly) {
    EdgeCanvas canvas(10, 6);
    // Right and bottom are exclusive: the first block is 3 x 3 = 9 pixels, the second 2 x 6 = 12.
    canvas.Fill(2, 1, 5, 4).Fill(8, 0, 10, 6);
    struct Case {
        int x, y, w, h, expected;
    };
    const Case cases[] = {
        {0, 0, 10, 6, 9 + 12}, {2, 1, 3, 3, 9}, {3, 2, 2, 3, 4}, {0, 0, 2, 6, 0}, {2, 1, 3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter::CountOneInaGivenBand(canvas.Data(), c.x, c.y, c.w, c.h, canvas.W), c.expected)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST(BandCounts, TopIndexIsTheNearestEdgeWithinAQuarterBandBelowTheStartRow) {
    EdgeCanvas canvas(6, 40);
    canvas.Fill(1, 7, 2, 8).Fill(3, 4, 4, 5).Fill(5, 2, 6, 3);
    struct Case {
        const char* what;
        int col, row, nCols, bandH, expected;
    };
    // The limit is bandH / 4 in whole numbers, and it is also the answer when no edge is found: 40
    // gives 10, 24 gives 6, 3 gives 0. In the first case column 1 has its edge 5 rows down and
    // column 3 only 2, so 2 wins.
    const Case cases[] = {
        {"nearest of several columns", 0, 2, 5, 40, 2},      // column 3 meets an edge 2 rows down
        {"edge on the start row", 5, 2, 1, 40, 0},
        {"no edge within the limit", 0, 0, 1, 40, 10},
        {"edge beyond the limit", 1, 0, 1, 24, 6},           // column 1's edge is 7 rows down
        {"limit below 1", 1, 0, 1, 3, 0},
        {"no columns", 0, 0, 0, 40, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter::GetTopOneIndexInaGivenBand(canvas.Data(), c.col, c.row, c.nCols, c.bandH, canvas.W),
                  c.expected)
            << c.what;
}

TEST(BandStatistics, DensityMaxBelowALimitAndAverageLuma) {
    const int counts[] = {4, 6, 9, 1};
    EXPECT_FLOAT_EQ(Filter::GetEdgeDensity(counts, 0, 1, 2, 6), 2.5f);
    EXPECT_FLOAT_EQ(Filter::GetEdgeDensity(counts, 0, 3, 2, 6), 0.0f);

    const int values[] = {5, 9, 7, 9, 12};
    // The result is an index, not a value, and the limit itself is excluded: below 10 the largest
    // is 9, below 8 it is 7 at index 2, and below 5 nothing is left, hence -1.
    EXPECT_EQ(Filter::GetMaxLessThanGivenNumber(values, 5, 10), 1) << "first of the tied 9s";
    EXPECT_EQ(Filter::GetMaxLessThanGivenNumber(values, 5, 8), 2);
    EXPECT_EQ(Filter::GetMaxLessThanGivenNumber(values, 5, 5), -1);
    EXPECT_EQ(Filter::GetMaxLessThanGivenNumber(values, 0, 100), -1);

    const unsigned char grey[] = {1, 2, 3, 5};
    // The sum 11 over 4 pixels truncates to 2; an empty image yields 0 instead of a division by
    // zero.
    EXPECT_EQ(Filter::CalculateAvgLumaValue(grey, 2, 2), 2);
    EXPECT_EQ(Filter::CalculateAvgLumaValue(grey, 0, 2), 0);
}

}  // namespace

/*
 * Feeds hand-drawn edge maps straight into ExtractRoi, without grey conversion or edge detection,
 * so that single decisions of the search can be provoked: which bands merge, where rows are cut,
 * where the subject sits and which content rectangle follows. Cases() supplies the maps with their
 * expected rectangles, and one loop runs them all. The second test reads the log for decisions
 * that are reported there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "RankingTestSupport.h"
#include "core/TIVCollectionUtility.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

// Bands 0..9 filled bottom-aligned with the given number of rows (of 100).
EdgeCanvas BottomAlignedBands(const std::vector<int>& rows) {
    EdgeCanvas canvas(100, 100);
    // Columns are 10 pixels wide, so a value of 60 fills rows 40-99 and gives that band 600 edge
    // pixels. Bands past the end of the vector stay empty.
    for (size_t band = 0; band < rows.size(); ++band)
        canvas.Fill(static_cast<int>(band) * 10, 100 - rows[band], static_cast<int>(band) * 10 + 10, 100);
    return canvas;
}

struct RoiCase {
    const char* why;
    EdgeCanvas canvas;
    int avg;
    bool withFace;   // the face list already holds kPresetFace
    TIVImgWindowDimension roi;
    // Measured from the region's left edge, not the image's: it starts a quarter of the way in and
    // is half as wide. For Rect(40, 0, 30, 100) that is x = 30 / 4 = 7 and width 30 / 2 = 15. When
    // the whole image is returned for lack of edges, the core is the whole image too.
    TIVImgWindowDimension core;
    // The expected face list after the call, which includes a face that was there before. Its y is
    // the distance from the region's top to the first edge, up to a quarter of the height: with
    // the top cut at row 50 and edges from row 60 it is 10, while edges from row 30 of 60 give 60
    // / 4 = 15.
    std::vector<TIVImgWindowDimension> content;
};

const TIVImgWindowDimension kPresetFace = Rect(1, 1, 1, 1);
// No search result has negative sizes, so this value shows that the core was left alone.
const TIVImgWindowDimension kUntouched = Rect(-7, -7, -7, -7);

// Every expected rectangle below was worked out by hand from the band counts
// (bw = W / 10, merge threshold 85% of the busiest count, cuts in 20-row blocks).
std::vector<RoiCase> Cases() {
    // Fill(50, 0, 60, 100) is exactly band 5 at bw = 10, with 1000 edge pixels. For a subject in a
    // middle band the content rectangle is 5 x bw wide and 2 x bw high: 50 x 20 at width 100, 15 x
    // 6 at width 30, and 5 x 2 at width 15, where bw = 15 / 10 = 1. In the sparse case 10 x 19 =
    // 190 edge pixels fall short of 100 x 100 / 50 = 200.
    return {
        {"lone band 5 widens to bands 4-6; subject top on row 0", EdgeCanvas(100, 100).Fill(50, 0, 60, 100), 9,
         false, Rect(40, 0, 30, 100), Rect(7, 0, 15, 100), {Rect(0, 0, 50, 20)}},
        {"lone band 0 gives bands 0-2; subject in band 0 (case m <= 2)", EdgeCanvas(100, 100).Fill(0, 0, 10, 100),
         9, false, Rect(0, 0, 30, 100), Rect(7, 0, 15, 100), {Rect(20, 0, 40, 20)}},
        {"band 6 merges after a miss but grows the ROI only by band 5",
         EdgeCanvas(100, 100).Fill(20, 0, 25, 100).Fill(30, 0, 50, 100).Fill(60, 0, 70, 100), 9, false,
         Rect(20, 0, 40, 100), Rect(10, 0, 20, 100), {Rect(0, 0, 50, 20)}},
        {"empty block 31-50 above H/4 cuts the top; empty block 152-171 the bottom",
         EdgeCanvas(100, 200).Fill(50, 60, 60, 140), 9, false, Rect(40, 50, 30, 122), Rect(7, 0, 15, 122),
         {Rect(0, 10, 50, 20)}},
        {"an empty block reaching row 1 cuts nothing; subject top at the quarter limit",
         EdgeCanvas(100, 60).Fill(50, 30, 60, 60), 9, false, Rect(40, 0, 30, 60), Rect(7, 0, 15, 60),
         {Rect(0, 15, 50, 20)}},
        {"a 9-pixel ROI tests no columns: top cut at H/4, bottom after the next block",
         EdgeCanvas(30, 100).Fill(15, 0, 18, 100), 9, false, Rect(12, 25, 9, 51), Rect(2, 0, 4, 51),
         {Rect(0, 0, 15, 6)}},
        {"bw 1 on a 15-pixel grey image", EdgeCanvas(15, 60).Fill(5, 0, 6, 60), 9, false, Rect(4, 0, 3, 60),
         Rect(0, 0, 1, 60), {Rect(0, 0, 5, 2)}},
        {"subject moves from band 4 to band 3 (drop 10%), then stops (drop 30%)",
         BottomAlignedBands({60, 60, 80, 95, 100, 70}), 9, false, Rect(0, 0, 60, 100), Rect(15, 0, 30, 100),
         {Rect(20, 0, 50, 20)}},
        {"subject stays in band 4: its right band drops less than its left",
         BottomAlignedBands({60, 60, 80, 95, 100, 98}), 9, false, Rect(0, 0, 60, 100), Rect(15, 0, 30, 100),
         {Rect(30, 0, 60, 20)}},
        {"the recount runs from band x / bw = 4 while below the width in bands (3): none counted, m stays 5",
         EdgeCanvas(100, 100).Fill(40, 0, 50, 60).Fill(50, 0, 60, 100).Fill(60, 0, 70, 80), 9, false,
         Rect(40, 0, 30, 100), Rect(7, 0, 15, 100), {Rect(0, 0, 50, 20)}},
        {"case m >= 8: content x 70 - 80 is clamped at 0", EdgeCanvas(100, 100).Fill(80, 0, 100, 100), 9, false,
         Rect(80, 0, 20, 100), Rect(5, 0, 10, 100), {Rect(0, 0, 20, 10)}},
        {"case m >= 8 adds nothing to a list that holds a face", EdgeCanvas(100, 100).Fill(80, 0, 100, 100), 9,
         true, Rect(80, 0, 20, 100), Rect(5, 0, 10, 100), {kPresetFace}},
        {"190 edge pixels are fewer than W x H / 50", EdgeCanvas(100, 100).Fill(0, 0, 10, 19), 9, false,
         Rect(0, 0, 100, 100), Rect(0, 0, 100, 100), {}},
        {"average 0 returns before the content rectangle", EdgeCanvas(100, 100).Fill(50, 0, 60, 100), 0, false,
         Rect(40, 0, 30, 100), Rect(7, 0, 15, 100), {}},
        {"narrower than 10 pixels: whole image, core untouched", EdgeCanvas(9, 30).Fill(0, 0, 9, 30), 9, false,
         Rect(0, 0, 9, 30), kUntouched, {}},
    };
}

TEST(ExtractRoi, FindsTheHandWorkedRectangles) {
    for (const RoiCase& c : Cases()) {
        TIVCollectionUtility faces;
        faces.TIVConstruct();
        // Inserted before the call, because the search behaves differently when the list already
        // holds something.
        if (c.withFace) faces.TIVInsertItem(new TIVImgWindowDimension(kPresetFace));
        // Set anew for each case; the image narrower than 10 pixels must leave it as it is.
        TIVImgWindowDimension core = kUntouched;
        float density = 0.25f;
        const TIVImgWindowDimension roi =
            TIVImgRankerEdgeFilter::ExtractRoi(c.canvas.Data(), c.canvas.W, c.canvas.H, &core, &faces, &density, c.avg);
        EXPECT_EQ(roi, c.roi) << c.why;
        EXPECT_EQ(core, c.core) << c.why;
        EXPECT_EQ(Rects(&faces), c.content) << c.why;
        // ExtractRoi accepts a density pointer but must not write through it in any of these
        // cases. 0.25 is exact in a float, so plain equality is enough.
        EXPECT_EQ(density, 0.25f) << c.why;
        faces.TIVRemoveAll();
    }
}

TEST(ExtractRoi, LogsTheBottomCutAndTheContentCase) {
    LogCapture log;
    TIVImgWindowDimension core;
    const EdgeCanvas canvas = EdgeCanvas(100, 200).Fill(50, 60, 60, 140);
    // The face list and the density may both be null; the row cuts and the content case are logged
    // all the same.
    TIVImgRankerEdgeFilter::ExtractRoi(canvas.Data(), canvas.W, canvas.H, &core, nullptr, nullptr, 9);
    // The region starts at row 50 and is 122 rows high, so it ends at 172, and 200 - 172 = 28 rows
    // are dropped.
    EXPECT_TRUE(log.Contains("CoreMsg:ExtractRoi CUT FROM BOTTOM = 28"));

    const EdgeCanvas left = EdgeCanvas(100, 100).Fill(0, 0, 10, 100);
    TIVImgRankerEdgeFilter::ExtractRoi(left.Data(), left.W, left.H, &core, nullptr, nullptr, 9);
    EXPECT_TRUE(log.Contains("CoreMsg:ExtractRoi no face case 3"));
    // The same map as before with an average of 0, so the average alone causes the early return.
    TIVImgRankerEdgeFilter::ExtractRoi(left.Data(), left.W, left.H, &core, nullptr, nullptr, 0);
    EXPECT_TRUE(log.Contains("CoreMsg:ExtractRoi average is zero so returning"));
}

}  // namespace

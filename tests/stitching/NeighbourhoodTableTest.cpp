// The neighbourhood table: which pairs of paste cells overlap, where, and how.
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StitchModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "stitching/TIVImageStitching.h"

namespace {

// The cast is not checked and the result is dereferenced at once, so k must be below
// TIVGetCount(). The callers assert the count before they read a record.
const TIVRoiNeighbourInfoNode& Record(TIVImageStitching& stitcher, int k) {
    return *static_cast<TIVRoiNeighbourInfoNode*>(stitcher.m_pNeighbourhoodTable->TIVGetAtPosition(k));
}

// One pair of cells and the record it should leave. When `recorded` is false the fields after it
// are not read, because the loop moves on to the next case.
struct PairCase {
    const char* name;
    Rect first, second;
    bool recorded;
    Rect overlap;          // on the canvas
    // The overlap's canvas origin minus the cell's own origin. With the first cell at x = 480 and
    // the second at 0, an overlap starting at 480 gives ax = 480 - 480 = 0 and bx = 480 - 0 = 480.
    int ax, ay, bx, by;    // relative to the first and second cell
    // 2 for an overlap taller than wide, 1 for one wider than tall; the 50 x 50 corner case shows
    // that a tie counts as 2.
    int dir;
    bool diagonal;
};

TEST(NeighbourhoodTable, RecordsEveryPairOfCellsOverlappingWithPositiveArea) {
    // The last two cases leave no record for different reasons: touching cells share min(500,
    // 1000) - max(0, 500) = 0 columns, while the cell above shares 50 columns but min(200, 50) -
    // max(100, 0) = -50 rows. Both sizes have to be positive.
    const PairCase cases[] = {
        {"side by side", {0, 0, 500, 400}, {480, 0, 500, 400}, true, {480, 0, 20, 400}, 480, 0, 0, 0, 2, false},
        {"stacked", {0, 0, 500, 400}, {0, 390, 500, 400}, true, {0, 390, 500, 10}, 0, 390, 0, 0, 1, false},
        {"corner", {0, 0, 500, 400}, {450, 350, 500, 400}, true, {450, 350, 50, 50}, 450, 350, 0, 0, 2, true},
        {"second first in raster order", {480, 0, 500, 400}, {0, 0, 500, 400}, true, {480, 0, 20, 400}, 0, 0, 480, 0, 2, false},
        {"touching only", {0, 0, 500, 400}, {500, 0, 500, 400}, false, {}, 0, 0, 0, 0, 0, false},
        {"second entirely above", {0, 100, 100, 100}, {50, 0, 100, 50}, false, {}, 0, 0, 0, 0, 0, false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        StitchModel model(1000, 800, TIV_PIXEL_FORMAT_ARGB8888, true);
        model.AddImage("a.jpg", c.first);
        model.AddImage("b.jpg", c.second);
        TIVImageStitching stitcher(&model.Config());

        // The result is a status, not a number of records: it is 1 here with one record and also 1
        // for the 2 x 2 grid further down with six. A table left empty gives 0.
        ASSERT_EQ(stitcher.createNeighborHoodTable(&model.Info()), c.recorded ? 1 : 0);
        ASSERT_EQ(stitcher.m_pNeighbourhoodTable->TIVGetCount(), c.recorded ? 1 : 0);
        if (!c.recorded) continue;
        const TIVRoiNeighbourInfoNode& r = Record(stitcher, 0);
        EXPECT_EQ(r.nFirstImage, 0);
        EXPECT_EQ(r.nSecondImage, 1);
        EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.w1, r.h1}),
                  (std::vector<int>{c.first.x, c.first.y, c.first.w, c.first.h}));
        EXPECT_EQ((std::vector<int>{r.x2, r.y2, r.w2, r.h2}),
                  (std::vector<int>{c.second.x, c.second.y, c.second.w, c.second.h}));
        EXPECT_EQ(r.ovX, c.overlap.x);
        EXPECT_EQ(r.ovY, c.overlap.y);
        EXPECT_EQ(r.overlapW, c.overlap.w);
        EXPECT_EQ(r.overlapH, c.overlap.h);
        EXPECT_EQ(r.ovX1, c.ax);
        EXPECT_EQ(r.ovY1, c.ay);
        EXPECT_EQ(r.ovX2, c.bx);
        EXPECT_EQ(r.ovY2, c.by);
        EXPECT_EQ(r.dir, c.dir);
        EXPECT_EQ(r.bDiagonal, c.diagonal);
    }
}

// isNeighbor is a coarse check: it says yes in both directions although b ends at row 50 and a
// starts at row 100. A positive answer must not be taken as an overlap until the computed size has
// been looked at as well.
TEST(NeighbourhoodTable, QuickTestPassesCellsWhoseOverlapIsThenRefused) {
    StitchModel model(200, 200, TIV_PIXEL_FORMAT_ARGB8888, true);
    model.AddImage("a.jpg", {0, 100, 100, 100});
    model.AddImage("b.jpg", {50, 0, 100, 50});
    TIVImageStitching stitcher(&model.Config());
    stitcher.createNeighborHoodTable(&model.Info());

    // An arbitrary start value: still 7 after both calls, it shows that isNeighbor leaves its
    // third argument alone.
    int unused = 7;
    EXPECT_TRUE(stitcher.isNeighbor(0, 1, unused));
    EXPECT_TRUE(stitcher.isNeighbor(1, 0, unused));
    EXPECT_EQ(unused, 7);
    TIVImgWindowDimension a, b, c;
    bool diagonal = false;
    EXPECT_EQ(stitcher.getOverLapArea(0, 1, a, b, c, diagonal), 1);
    EXPECT_EQ(c.width, 50);
    // The rows shared are min(200, 50) - max(100, 0) = -50. The call still returns 1, so a caller
    // has to test the sign of the size itself.
    EXPECT_EQ(c.height, -50);
    EXPECT_EQ(stitcher.m_pNeighbourhoodTable->TIVGetCount(), 0);
}

// The ordering by direction has to be stable: moving (0,2) and (1,3) behind the dir 2 records must
// neither swap those two nor disturb the rest.
TEST(NeighbourhoodTable, PutsHeightWiseRecordsFirstKeepingPairOrderWithinEachDirection) {
    StitchModel model(200, 200, TIV_PIXEL_FORMAT_ARGB8888, true);
    for (const Rect& cell : GridCells(200, 200, 2, 2, 20)) model.AddImage("p.jpg", cell);
    TIVImageStitching stitcher(&model.Config());

    ASSERT_EQ(stitcher.createNeighborHoodTable(&model.Info()), 1);
    // Unsorted: (0,1) tall, (0,2) wide, (0,3) corner, (1,2) corner, (1,3) wide, (2,3) tall.
    const int expected[][3] = {{0, 1, 2}, {0, 3, 2}, {1, 2, 2}, {2, 3, 2}, {0, 2, 1}, {1, 3, 1}};
    ASSERT_EQ(stitcher.m_pNeighbourhoodTable->TIVGetCount(), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Record(stitcher, k).nFirstImage, expected[k][0]);
        EXPECT_EQ(Record(stitcher, k).nSecondImage, expected[k][1]);
        EXPECT_EQ(Record(stitcher, k).dir, expected[k][2]);
    }
    // The lookup ignores the order of the two indices, and an image does not count as its own
    // neighbour.
    EXPECT_TRUE(stitcher.IsAlreadyExist(3, 0));
    EXPECT_TRUE(stitcher.IsAlreadyExist(0, 3));
    EXPECT_FALSE(stitcher.IsAlreadyExist(0, 0));
}

TEST(NeighbourhoodTable, FailsWithoutModelConfigurationOrOverlap) {
    LogCapture log;
    StitchModel model(200, 200, TIV_PIXEL_FORMAT_ARGB8888, true);
    model.AddImage("a.jpg", {0, 0, 100, 200});
    // Starts exactly where a ends, at x = 100, so the shared width is 0 and the table stays empty.
    model.AddImage("b.jpg", {100, 0, 100, 200});

    TIVImageStitching stitcher(&model.Config());
    EXPECT_EQ(stitcher.createNeighborHoodTable(nullptr), 0);
    EXPECT_TRUE(log.Contains("CoreException:createNeighborHoodTable: pImgAnalysisInfo is NULL"));
    EXPECT_EQ(stitcher.createNeighborHoodTable(&model.Info()), 0);
    EXPECT_TRUE(log.Contains("CoreException:NeighborHoodTable is empty"));
    TIVImageStitching unconfigured(nullptr);
    EXPECT_EQ(unconfigured.createNeighborHoodTable(&model.Info()), 0);
    EXPECT_TRUE(log.Contains("CoreException:createNeighborHoodTable: m_pTIVConfig is NULL"));
}

TEST(NeighbourhoodTable, ImagesWithoutPasteCellOrRecordHaveNoNeighbours) {
    StitchModel model(200, 200, TIV_PIXEL_FORMAT_ARGB8888, true);
    model.AddImage("a.jpg", {0, 0, 120, 200});
    model.AddImage("b.jpg", {80, 0, 120, 200});
    // Columns 60 to 179 would overlap both other cells, so a count of 1 below shows that losing
    // the paste cell takes this image out of the table.
    model.AddImage("c.jpg", {60, 0, 120, 200});
    delete model.Image(2)->m_pPasteCellDimension;
    // Cleared right after the delete so that the old pointer cannot be followed or freed again;
    // the null is also how the stitcher sees that there is no paste cell.
    model.Image(2)->m_pPasteCellDimension = nullptr;
    model.Config().SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, 5);   // two more than the list holds
    TIVImageStitching stitcher(&model.Config());

    ASSERT_EQ(stitcher.createNeighborHoodTable(&model.Info()), 1);
    EXPECT_EQ(stitcher.m_pNeighbourhoodTable->TIVGetCount(), 1);
    int unused = 0;
    EXPECT_FALSE(stitcher.isNeighbor(0, 2, unused));
    TIVImgWindowDimension a, b, c;
    bool diagonal = false;
    // Index 4 is below the configured 5 but past the three images in the list, which gives -1 and
    // not the 1 returned for a pair whose size is merely negative.
    EXPECT_EQ(stitcher.getOverLapArea(0, 4, a, b, c, diagonal), -1);
}

struct FaceCase {
    const char* name;
    Rect face;
    int a, b;
    bool collides;
};

// Two points decide these cases: the face's top-left corner and the point three quarters along
// both sides. For (80, 80, 40, 40) the second is 80 + 30 = 110, inside 100 to 130; for (60, 60,
// 40, 40) it is 90, short of 100. A face with an identical rectangle is passed over although its
// corner lies inside.
TEST(FaceOverlap, FaceCollidesWhenOneOfItsTestPointsLiesInTheFirstThreeQuartersOfAnother) {
    // Faces on the canvas: one at (100, 100, 40, 40); its 3/4 box ends at (130, 130).
    const FaceCase cases[] = {
        {"top-left inside", {120, 120, 40, 40}, 1, 2, true},
        {"top-left on the 3/4 bound", {130, 130, 40, 40}, 1, 2, true},
        {"past the 3/4 bound", {131, 100, 40, 40}, 1, 2, false},
        {"3/4 corner reaches in", {80, 80, 40, 40}, 1, 2, true},
        {"3/4 corner stops short", {60, 60, 40, 40}, 1, 2, false},
        {"the same face", {100, 100, 40, 40}, 1, 2, false},
        {"equal arguments", {120, 120, 40, 40}, 3, 3, false},
    };
    TIVImageStitching stitcher(nullptr);
    TIVImgWindowDimension probe;
    EXPECT_FALSE(stitcher.IsFaceOverlap(&probe, 1, 2));   // no faces yet
    stitcher.m_pAllFaceList = new TIVCollectionUtility();
    stitcher.m_pAllFaceList->TIVConstruct();
    auto* onCanvas = new TIVImgWindowDimension();
    onCanvas->x_pos = onCanvas->y_pos = 100;
    onCanvas->width = onCanvas->height = 40;
    stitcher.m_pAllFaceList->TIVInsertItem(onCanvas);
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIVImgWindowDimension face;
        face.x_pos = c.face.x;
        face.y_pos = c.face.y;
        face.width = c.face.w;
        face.height = c.face.h;
        EXPECT_EQ(stitcher.IsFaceOverlap(&face, c.a, c.b), c.collides);
    }
}

}  // namespace

/*
 * Exercises panning and zooming the ROI of one picture directly on the controller. Build lays out
 * and stitches two photos and has to run first; StartFrom then overwrites the ROI snapshot in a
 * component. The edit computes from that snapshot and writes its result both there and to the
 * image's final ROI. It returns 1 for a change, -2 when it refuses to move or resize, and -1 for a
 * missing model or a position out of range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

namespace {

void SetBox(TIVImgWindowDimension* rect, const Box& box) {
    rect->x_pos = box.x;
    rect->y_pos = box.y;
    rect->width = box.width;
    rect->height = box.height;
}

TIVImgWindowDimension* FaceAt(TIVCollectionUtility* faces, int k) {
    return static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(k));
}

// Two 1000 x 800 photos laid out; a test then puts the ROI snapshot of
// position 0 where it needs it.
class TransformTest : public ::testing::Test {
protected:
    // Called by each test instead of a SetUp, as blending is chosen per test. Each photo gets a
    // face so that StartFrom has an entry 0 to overwrite.
    void Build(bool blending) {
        host.AddImage("a.jpg", 1000, 800);
        host.AddImage("b.jpg", 1000, 800);
        host.SetFaces("a.jpg", {{400, 300, 60, 60}});
        host.SetFaces("b.jpg", {{300, 400, 60, 60}});
        CollageRequest request({"a.jpg", "b.jpg"});
        request.faceDetection = true;
        request.blending = blending;
        collage.reset(new CollageFixture(request));
        ASSERT_EQ(collage->LayOut(), 1);
        ASSERT_EQ(collage->Stitch(), 1);
    }

    // The recorded ROI of `position`, with its face at `face` relative to it
    // when given, else not counted as a face.
    void StartFrom(const Box& roi, const Box* face = nullptr, int position = 0) {
        // The snapshot is set and not the image's final ROI, because the edits start from the
        // snapshot.
        SetBox(collage->Component(position)->m_pRoiDimension, roi);
        collage->Image(position)->m_pRankerInfo->m_nFaceScore = face ? 1 : 0;
        if (face) SetBox(FaceAt(collage->Component(position)->m_pFaceList, 0), *face);
    }

    TIVController& Controller() { return collage->Controller(); }
    Box Snapshot() { return BoxOf(collage->Component(0)->m_pRoiDimension); }
    Box Roi() { return BoxOf(collage->Image(0)->m_pFinalROIDimension); }

    FakeHost host;
    std::unique_ptr<CollageFixture> collage;
};

}   // namespace

TEST_F(TransformTest, TranslationMovesTheRoiInsideThePhotoOrIsRefused) {
    struct Case {
        Box start;
        int dx, dy;
        int result;
        Box end;
        const char* logged;   // exception line, or null
    };
    // The corner is limited to 0 and to photo minus ROI, here 1000 - 400 = 600 and 800 - 300 =
    // 500, so 100 + 900 ends at 600. Movement along one axis is enough: from x 600 a move by 5, 7
    // changes only y. The INT_MAX and INT_MIN row expects the limits even where a plain int sum
    // would overflow.
    const Case cases[] = {
        {{10, 10, 400, 300}, -20, -20, 1, {0, 0, 400, 300}, nullptr},
        {{100, 100, 400, 300}, 900, 900, 1, {600, 500, 400, 300}, nullptr},
        {{600, 10, 400, 300}, 5, 7, 1, {600, 17, 400, 300}, nullptr},
        {{100, 100, 400, 300}, INT_MAX, INT_MIN, 1, {600, 0, 400, 300}, nullptr},
        {{600, 10, 400, 300},
         5,
         0,
         -2,
         {600, 10, 400, 300},
         "CoreException:DoRoiTranslation  NO TRANSLATION finalX = 600 finalY = 10"},
        {{0, 500, 400, 300},
         -4,
         3,
         -2,
         {0, 500, 400, 300},
         "CoreException:DoRoiTranslation  NO TRANSLATION finalX = 0 finalY = 500"},
        {{100, 100, 400, 300},
         0,
         0,
         -2,
         {100, 100, 400, 300},
         "CoreException:DoRoiTranslation  NO TRANSLATION both x,y are zero"},
    };
    Build(true);
    for (const Case& c : cases) {
        StartFrom(c.start);
        // A new capture for each case, so that a line logged by an earlier one cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_EQ(Controller().DoRoiTranslation(collage->Model(), 0, c.dx, c.dy), c.result)
            << c.start << c.dx;
        EXPECT_EQ(Snapshot(), c.end) << c.start << " moved by " << c.dx << ", " << c.dy;
        // StartFrom sets only the snapshot, so after a refusal the final ROI need not match the
        // start of this case.
        if (c.result == 1) {
            EXPECT_EQ(Roi(), c.end);
        }
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        }
    }
}

TEST_F(TransformTest, RefusesPositionsOutsideTheImageList) {
    Build(true);
    for (int index : {-1, 2, 7}) {
        EXPECT_EQ(Controller().DoRoiTranslation(collage->Model(), index, 5, 5), -1) << index;
        EXPECT_EQ(Controller().DoRoiResize(collage->Model(), index, 5), -1) << index;
    }
    EXPECT_EQ(Controller().DoRoiTranslation(nullptr, 0, 0, 0), -2);   // refused before the model is read
    EXPECT_EQ(Controller().DoRoiTranslation(nullptr, 0, 5, 0), -1);
}

TEST_F(TransformTest, TranslationCarriesTheFacesWithTheRoi) {
    Build(true);
    const Box face = {30, 40, 60, 60};
    StartFrom({100, 100, 400, 300}, &face);

    ASSERT_EQ(Controller().DoRoiTranslation(collage->Model(), 0, 10, 5), 1);

    // Faces are stored relative to the ROI. The ROI goes from (100, 100) to (110, 105) and the
    // face from (30, 40) to (20, 35), which leaves it at (130, 140) in the photo.
    const Box moved = {20, 35, 60, 60};
    EXPECT_EQ(BoxOf(FaceAt(collage->Image(0)->m_pRankerInfo->m_pFaceList, 0)), moved);
    EXPECT_EQ(BoxOf(FaceAt(collage->Component(0)->m_pFaceList, 0)), moved);
}

TEST_F(TransformTest, EditsAccumulateInTheSnapshotAndResetTheOtherImages) {
    Build(true);
    StartFrom({100, 100, 400, 300});
    const Box other = BoxOf(collage->Component(1)->m_pRoiDimension);
    collage->Image(1)->m_pFinalROIDimension->width = 7;   // as the stitcher may leave it

    ASSERT_EQ(Controller().DoRoiTranslation(collage->Model(), 0, 10, 0), 1);
    ASSERT_EQ(Controller().DoRoiTranslation(collage->Model(), 0, 0, 20), 1);
    ASSERT_EQ(Controller().DoRoiResize(collage->Model(), 0, 10), 1);

    // The two pans lead to (110, 120). Growing 400 x 300 by 10 % adds 40 and 30, half on each
    // side, so the corner goes back by 20 and 15 to (90, 105).
    EXPECT_EQ(Snapshot(), (Box{90, 105, 440, 330}));
    EXPECT_EQ(BoxOf(collage->Image(1)->m_pFinalROIDimension), other);
    for (int k = 0; k < 2; ++k) {
        EXPECT_FALSE(collage->Image(k)->bIsAlreadyPasted);
        EXPECT_EQ(BoxOf(collage->Image(k)->m_pFixedCellDimension), BoxOf(collage->Cell(k)));
        EXPECT_NE(collage->Image(k)->m_pPasteCellDimension, nullptr);
    }
}

TEST_F(TransformTest, ResizeStepsByAtMostTenPercentAroundTheCentre) {
    struct Case {
        Box start;
        int value;
        int result;
        Box end;
    };
    // Values beyond 10 either way count as 10, so 25 and INT_MAX both give 440 x 330. The corner
    // is the centre minus half the new size, rounded down: for -3 the height is 291 and y is 400 -
    // 145 = 255. Zero still changes the ROI, taking two pixels off each dimension.
    const Case cases[] = {
        {{300, 250, 400, 300}, 25, 1, {280, 235, 440, 330}},
        {{300, 250, 400, 300}, 100, 1, {280, 235, 440, 330}},
        {{300, 250, 400, 300}, 10, 1, {280, 235, 440, 330}},
        {{300, 250, 400, 300}, INT_MAX, 1, {280, 235, 440, 330}},
        {{300, 250, 400, 300}, INT_MIN, 1, {320, 265, 360, 270}},
        {{300, 250, 400, 300}, 1, 1, {298, 249, 404, 303}},
        {{300, 250, 400, 300}, -3, 1, {306, 255, 388, 291}},
        {{300, 250, 400, 300}, 0, 1, {301, 251, 398, 298}},
        {{600, 500, 400, 300}, 10, 1, {560, 470, 440, 330}},    // kept inside at the bottom right
        {{0, 0, 1000, 800}, 10, -2, {0, 0, 1000, 800}},         // already the whole photo
        {{300, 250, 283, 283}, -1, -2, {300, 250, 283, 283}},   // would drop below 10 % of the photo
    };
    Build(true);
    for (const Case& c : cases) {
        StartFrom(c.start);
        EXPECT_EQ(Controller().DoRoiResize(collage->Model(), 0, c.value), c.result)
            << c.start << " by " << c.value;
        EXPECT_EQ(Snapshot(), c.end) << c.start << " by " << c.value;
    }
}

TEST_F(TransformTest, ResizeRefusalsAreLogged) {
    Build(true);
    StartFrom({0, 0, 1000, 800});
    LogCapture log;
    EXPECT_EQ(Controller().DoRoiResize(collage->Model(), 0, 5), -2);
    EXPECT_TRUE(log.Contains("CoreException:DoRoiResize  NO RESIZE new WH is same as old"));
    // 283 x 283 is 80089 pixels, just above 10 % of the photo's 800000. One percent less gives 280
    // x 280 = 78400, which is 9.8 % and is logged as 9.
    StartFrom({300, 250, 283, 283});
    EXPECT_EQ(Controller().DoRoiResize(collage->Model(), 0, -1), -2);
    EXPECT_TRUE(log.Contains("CoreException:DoRoiResize  NO RESIZE ROI has become very small 9"));
}

TEST_F(TransformTest, ResizeThatReachesOneSideOfThePhotoStaysInsideTheOther) {
    struct Case {
        Box start;
        Box end;
    };
    // When one side reaches the photo's edge, the other follows the old ratio. For 960 x 790,
    // width 1000 would need height 822, so height is held at 800 and width becomes 800 * 960 / 790
    // = 972; x is then the centre 500 minus 486 = 14.
    const Case cases[] = {
        {{20, 5, 960, 790}, {14, 0, 972, 800}},    // width reaches 1000, height would become 822
        {{0, 20, 990, 700}, {0, 17, 1000, 707}},   // width reaches 1000, height fits
    };
    Build(true);
    for (const Case& c : cases) {
        StartFrom(c.start);
        ASSERT_EQ(Controller().DoRoiResize(collage->Model(), 0, 10), 1) << c.start;
        EXPECT_EQ(Snapshot(), c.end) << c.start;
        EXPECT_TRUE(Inside(collage->Image(0)->m_pFinalROIDimension, 1000, 800)) << c.start;
    }
}

TEST_F(TransformTest, ResizeMovesTheFacesAndKeepsThemAtOrRightOfTheRoiEdge) {
    Build(true);
    const Box face = {1, 30, 50, 50};
    StartFrom({300, 250, 400, 300}, &face);

    ASSERT_EQ(Controller().DoRoiResize(collage->Model(), 0, -3), 1);   // the ROI moves to (306, 255)

    // The ROI moves by (6, 5), so the face's x would be 1 - 6 = -5 and is held at 0, while y is 30
    // - 5 = 25. The face keeps its size although the ROI shrinks.
    const Box moved = {0, 25, 50, 50};
    EXPECT_EQ(BoxOf(FaceAt(collage->Image(0)->m_pRankerInfo->m_pFaceList, 0)), moved);
    EXPECT_EQ(BoxOf(FaceAt(collage->Component(0)->m_pFaceList, 0)), moved);
}

TEST_F(TransformTest, WithoutBlendingTheEditedImageIsPastedLastOnce) {
    Build(false);
    StartFrom({100, 100, 400, 300}, nullptr, 1);
    ASSERT_EQ(Controller().DoRoiTranslation(collage->Model(), 1, 10, 10), 1);
    // The edit marks its position, and the next stitch uses the mark up and resets it to -1.
    EXPECT_EQ(Controller().m_nPasteLastIndex, 1);
    EXPECT_EQ(collage->Stitch(), 1);
    EXPECT_EQ(Controller().m_nPasteLastIndex, -1);
    EXPECT_TRUE(collage->CanvasFullyWritten());
}

TEST_F(TransformTest, WithBlendingNoImageIsPastedLast) {
    Build(true);
    StartFrom({100, 100, 400, 300}, nullptr, 1);
    ASSERT_EQ(Controller().DoRoiResize(collage->Model(), 1, 5), 1);
    EXPECT_EQ(Controller().m_nPasteLastIndex, -1);
}

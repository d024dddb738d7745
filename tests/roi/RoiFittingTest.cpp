#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "model/TIVImageInfoUnit.h"
#include "roi/TIVROISelector.h"

namespace {

struct FitCase {
    const char* name;
    int photoWidth, photoHeight;
    TIVImgWindowDimension roi;
    std::vector<TIVImgWindowDimension> fixedFaces;   // image coordinates
    int cellWidth, cellHeight;
    Box expected;
    std::vector<Box> facesAfter;                     // relative to the fitted ROI
};

}  // namespace

TEST(RoiFitting, GrowsTheRoiToTheCellsAspectRatioInsideThePhoto) {
    const FitCase cases[] = {
        // Wider than the cell: the height grows; the left edge goes to the
        // leftmost face, 0 without faces.
        {"400 x 300 into a square", 800, 600, Rect(100, 50, 400, 300), {}, 100, 100,
         {0, 50, 400, 400}, {}},
        // Taller than the photo allows: full height, width cut round the middle.
        {"wide strip into a square", 600, 400, Rect(0, 100, 600, 200), {}, 100, 100,
         {100, 0, 400, 400}, {}},
        // Narrower than the cell and wider than the photo once grown: full width.
        {"200 x 400 into a 3:1 cell", 1000, 800, Rect(300, 100, 200, 400), {}, 300, 100,
         {0, 100, 1000, 333}, {}},
        // Grows to the right, then left as far as the photo's right edge
        // demands, but no further left than the leftmost face.
        {"grows left up to the face", 800, 600, Rect(500, 0, 200, 300), {Rect(550, 10, 50, 50)}, 200, 100,
         {200, 0, 600, 300}, {{350, 10, 50, 50}}},
        // Past the photo's bottom: moved up instead of cut.
        {"moved up into the photo", 800, 600, Rect(100, 250, 400, 300), {}, 100, 100,
         {0, 200, 400, 400}, {}},
        // The face-anchored left edge pushes it past the right edge: moved left.
        {"moved left into the photo", 700, 600, Rect(100, 50, 400, 300), {Rect(450, 60, 50, 50)}, 100, 100,
         {300, 50, 400, 400}, {{150, 10, 50, 50}}},
        // A cell without area leaves the ROI alone.
        {"empty cell", 800, 600, Rect(100, 50, 400, 300), {}, 0, 100, {100, 50, 400, 300}, {}},
    };
    for (const FitCase& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("photo", c.photoWidth, c.photoHeight);
        SetRoi(image, c.roi);
        if (!c.fixedFaces.empty()) {
            SetFaces(image, c.fixedFaces);   // overwritten from the fixed faces
            SetFixedFaces(image, c.fixedFaces);
        }
        SetCell(image, Rect(0, 0, c.cellWidth, c.cellHeight));
        auto config = MakeConfig(1, 1200, 800);
        TIVROISelector selector(config.get());
        EXPECT_EQ(selector.TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(image), 1);
        EXPECT_EQ(RoiOf(image), c.expected) << c.name;
        if (!c.fixedFaces.empty()) {
            EXPECT_EQ(Faces(image), c.facesAfter) << c.name;
        }
    }
}

// The fitted ROI moves, keeping its size, to frame kept faces it would leave
// out; where it cannot hold them all it stays, and faces above or left of it
// are raised to its edges.
TEST(RoiFitting, AFittedRoiFramesTheFacesItCanHoldAndRaisesTheOthersToItsEdges) {
    struct Case {
        const char* name;
        std::vector<TIVImgWindowDimension> fixedFaces;
        Box roi;
        std::vector<Box> faces;
    };
    const Case cases[] = {
        // Leftmost face at 40 <= 100: the ROI starts there; the face above its top at 50 moves it up to 20.
        {"framable", {Rect(120, 60, 40, 40), Rect(40, 20, 30, 30)}, {40, 20, 400, 400}, {{80, 40, 40, 40}, {0, 0, 30, 30}}},
        // From 20 to 560 is more than the ROI's 400 rows: it keeps its top.
        {"too tall to frame", {Rect(120, 520, 40, 40), Rect(40, 20, 30, 30)}, {40, 50, 400, 400},
         {{80, 470, 40, 40}, {0, 0, 30, 30}}},
    };
    for (const Case& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("photo", 800, 600);
        SetRoi(image, Rect(100, 50, 400, 300));
        SetFaces(image, {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)});
        SetFixedFaces(image, c.fixedFaces);
        SetCell(image, Rect(0, 0, 100, 100));
        auto config = MakeConfig(1, 1200, 800);
        TIVROISelector selector(config.get());
        selector.TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(image);
        EXPECT_EQ(RoiOf(image), c.roi) << c.name;
        EXPECT_EQ(Faces(image), c.faces) << c.name;
    }
}

TEST(RoiFitting, EveryImageOfTheModelIsFittedToItsCell) {
    RoiModel model;
    for (int k = 0; k < 2; ++k) {
        TIVImageInfoUnit* image = model.AddImage(k ? "b" : "a", 800, 600);
        SetRoi(image, Rect(100, 50, 400, 300));
        SetCell(image, Rect(0, 0, 100, 100));
        model.AddCell(Rect(0, 0, 100, 100));
    }
    auto config = MakeConfig(2, 1200, 800);
    TIVROISelector selector(config.get());
    EXPECT_EQ(selector.TIVROIModifyRoiBasedOnCellStage2(&model.info), 1);
    EXPECT_EQ(RoiOf(model.Image(0)), (Box{0, 50, 400, 400}));
    EXPECT_EQ(RoiOf(model.Image(1)), (Box{0, 50, 400, 400}));
}

/*
 * Edits a collage that is already laid out and stitched by adding, deleting or replacing a
 * picture. SetUp builds the same three-photo collage for each test and has the host serve further
 * pictures that the request leaves out. A successful add or delete drops the layout, so those
 * tests check ExpectUnplaced first and then place and stitch again. A replacement keeps the cells,
 * so it can be stitched at once. Tests of refused edits compare the collage with values copied
 * beforehand.
 */
#include <gtest/gtest.h>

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

// Serves "short.jpg" with fewer pixel bytes than its size needs, so that it
// decodes but no edge map can be made from it.
class ShortImageHost : public FakeHost {
public:
    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override {
        TIVBuffer* decoded = FakeHost::DecodeFile(path, context, format);
        // A 200 x 200 picture has 40000 pixels, so 16 bytes cannot hold even one byte for each.
        // The null check lets failed decodes through unchanged.
        if (decoded && std::string(path) == "short.jpg") decoded->SetBufferSize(16);
        return decoded;
    }
};

// Blue and white: a photo with colour but no skin.
FakeRgba Checker(int x, int y) {
    // The squares are 20 pixels wide: (0, 0) has an even sum and is blue, (20, 0) has an odd one
    // and is white.
    const unsigned char level = ((x / 20) + (y / 20)) % 2 ? 255 : 0;
    return {level, level, 255, 255};
}

// Null counts as 0, because a dropped layout may leave either no list or an empty one.
int CountOf(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : 0; }

// The paths are copied into strings, so the result stays usable after the images it came from are
// deleted.
std::vector<std::string> PathsOf(CollageFixture& collage) {
    std::vector<std::string> paths;
    for (int k = 0; k < collage.Count(); ++k) paths.push_back(collage.Image(k)->m_pFilePath);
    return paths;
}

// Three photos laid out and stitched, plus pictures to bring in.
class ImageEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.AddImage("a.jpg", 400, 300);
        host.AddImage("b.jpg", 300, 400);
        host.AddImage("c.jpg", 360, 360);
        host.AddImage("new.jpg", 300, 200);
        host.AddImage("face.jpg", 400, 400);
        host.SetFaces("face.jpg", {{150, 150, 100, 100}});
        host.AddImage("checker.jpg", 400, 400, Checker);
        host.SetFaces("checker.jpg", {{100, 100, 20, 20}});
        host.AddImage("short.jpg", 200, 200);
        CollageRequest request({"a.jpg", "b.jpg", "c.jpg"});
        // The replacement tests count on the faces registered with the host being detected.
        request.faceDetection = true;
        collage.reset(new CollageFixture(request));
        // A fatal failure here keeps the test body from running on a half-built collage.
        ASSERT_EQ(collage->LayOut(), 1);
        ASSERT_EQ(collage->Stitch(), 1);
    }

    TIVController& Controller() { return collage->Controller(); }

    // Cells made for three pictures do not suit four or two, so no image may keep one. The number
    // to process and key 1 must both follow the new image count. The cell list is left to the
    // callers, as adding and deleting are held to different conditions for it.
    void ExpectUnplaced() {
        for (int k = 0; k < collage->Count(); ++k) {
            const TIVImageInfoUnit* image = collage->Image(k);
            EXPECT_FALSE(image->m_bCellAssigned) << k;
            EXPECT_FALSE(image->bIsAlreadyPasted) << k;
            EXPECT_EQ(image->m_pFixedCellDimension, nullptr) << k;
            EXPECT_EQ(image->m_pCellDimension, nullptr) << k;
            EXPECT_EQ(image->m_pPasteCellDimension, nullptr) << k;
        }
        EXPECT_EQ(collage->Model()->m_pRoiComponentList, nullptr);
        EXPECT_EQ(collage->Model()->GetNumImgtoProcess(), collage->Count());
        EXPECT_EQ(collage->Shown(), collage->Count());
    }

    // Placement and stitching as the worker runs them after an add or delete.
    void ExpectPlacedAgain() {
        // A fatal failure returns from this helper only; the calling test goes on.
        ASSERT_EQ(Controller().DoRoiPlacement(collage->Model()), 1);
        EXPECT_EQ(CountOf(collage->Model()->m_pCellList), collage->Count());
        EXPECT_EQ(collage->Stitch(), 1);
        EXPECT_TRUE(collage->CanvasFullyWritten());
    }

    // Declared before the collage and therefore destroyed after it, since the fixture needs its
    // host to the end.
    ShortImageHost host;
    std::unique_ptr<CollageFixture> collage;
};

}   // namespace

TEST_F(ImageEditTest, AddingAppendsTheNewPictureWithItsEdgeRoiAndDropsTheLayout) {
    EXPECT_EQ(Controller().DoAddImage(collage->Model(), "new.jpg"), 1);

    ASSERT_EQ(collage->Count(), 4);
    const TIVImageInfoUnit* added = collage->Image(3);
    EXPECT_STREQ(added->m_pFilePath, "new.jpg");
    EXPECT_TRUE(Inside(added->m_pFinalROIDimension, 300, 200));
    EXPECT_FLOAT_EQ(added->m_fRoiAspectRatio, static_cast<float>(added->m_pFinalROIDimension->width) /
                                                  static_cast<float>(added->m_pFinalROIDimension->height));
    EXPECT_EQ(added->m_pRankerInfo->m_nFaceScore, CountOf(added->m_pRankerInfo->m_pFaceList));
    EXPECT_EQ(CountOf(collage->Model()->m_pCellList), 0);
    ExpectUnplaced();
    ExpectPlacedAgain();
}

TEST_F(ImageEditTest, AddingAPictureThatCannotBeUsedLeavesTheCollageEditable) {
    const std::vector<std::string> paths = PathsOf(*collage);
    // The two paths fail at different steps: missing.jpg is not served at all, while short.jpg
    // decodes and then yields no edge map. Both must end in -2 with the three cells, components
    // and paths as they were.
    for (const char* path : {"missing.jpg", "short.jpg"}) {
        EXPECT_EQ(Controller().DoAddImage(collage->Model(), path), -2) << path;
        EXPECT_EQ(PathsOf(*collage), paths) << path;
        EXPECT_EQ(collage->Shown(), 3) << path;
        EXPECT_EQ(CountOf(collage->Model()->m_pCellList), 3) << path;
        EXPECT_EQ(CountOf(collage->Model()->m_pRoiComponentList), 3) << path;
        EXPECT_TRUE(collage->Image(0)->m_bCellAssigned) << path;
    }
    EXPECT_EQ(Controller().DoAddImage(collage->Model(), nullptr), -1);
    // A swap works on the existing layout, so its success shows that the refused adds left the
    // layout usable and not just the counts intact.
    EXPECT_EQ(Controller().DoRoiSwapping(collage->Model(), 0, 1), 1);
}

TEST_F(ImageEditTest, DeletingRemovesOnePictureAndDropsTheLayout) {
    // Ranking decides the order, so the expected paths are taken from the collage and not from the
    // request.
    const std::vector<std::string> paths = PathsOf(*collage);

    EXPECT_EQ(Controller().DoDeleteImage(collage->Model(), 0), 1);

    EXPECT_EQ(PathsOf(*collage), (std::vector<std::string>{paths[1], paths[2]}));
    EXPECT_EQ(collage->Model()->m_pCellList, nullptr);
    EXPECT_EQ(host.LiveImages(), 3);   // the deleted picture's memory is the host's
    ExpectUnplaced();
    ExpectPlacedAgain();
}

TEST_F(ImageEditTest, DeletingRefusesPositionsOutsideTheImageList) {
    // Positions 0 to 2 exist; 3 is the first one past the end.
    for (int index : {-1, 3}) EXPECT_EQ(Controller().DoDeleteImage(collage->Model(), index), -1) << index;
    EXPECT_EQ(collage->Count(), 3);
    EXPECT_EQ(collage->Shown(), 3);
    EXPECT_EQ(Controller().DoDeleteImage(nullptr, 0), -1);
}

TEST_F(ImageEditTest, ReplacingPutsTheNewPictureIntoTheSameCellAroundItsFace) {
    // Copied by value, because the replacement may free the rectangle behind the pointer.
    const Box cell = BoxOf(collage->Image(1)->m_pFixedCellDimension);

    EXPECT_EQ(Controller().DoReplaceROI(collage->Model(), "face.jpg", 1), 1);

    const TIVImageInfoUnit* replaced = collage->Image(1);
    EXPECT_STREQ(replaced->m_pFilePath, "face.jpg");
    EXPECT_EQ(replaced->m_nImgWidth, 400);
    EXPECT_EQ(BoxOf(replaced->m_pFixedCellDimension), cell);
    EXPECT_EQ(replaced->m_pRankerInfo->m_nFaceScore, 1);
    EXPECT_TRUE(Inside(replaced->m_pFinalROIDimension, 400, 400));
    // Both rectangles of the component must restart from the new picture's ROI; one left from the
    // old picture would make later edits begin in the wrong place.
    EXPECT_EQ(BoxOf(collage->Component(1)->m_pRoiDimension), BoxOf(replaced->m_pFinalROIDimension));
    EXPECT_EQ(BoxOf(collage->Component(1)->m_pInitialRoiDimension), BoxOf(replaced->m_pFinalROIDimension));
    EXPECT_EQ(CountOf(collage->Component(1)->m_pFixedFaceList), 1);
    EXPECT_EQ(collage->Stitch(), 1);
    EXPECT_TRUE(collage->CanvasFullyWritten());
}

TEST_F(ImageEditTest, ReplacingWithALoneSmallFaceWithoutSkinUsesTheEdgeRoi) {
    LogCapture log;
    EXPECT_EQ(Controller().DoReplaceROI(collage->Model(), "checker.jpg", 0), 1);

    const TIVImageInfoUnit* replaced = collage->Image(0);
    // The face covers 20 x 20 of 400 x 400 pixels, which is 0.25 percent and well under the 1.5
    // named in the message.
    EXPECT_TRUE(log.ContainsFragment("face is covering only 1.5 per"));
    EXPECT_GE(replaced->m_pRankerInfo->m_nFaceScore, 1);
    EXPECT_EQ(replaced->m_pRankerInfo->m_nFaceScore, CountOf(replaced->m_pRankerInfo->m_pFaceList));
    EXPECT_TRUE(Inside(replaced->m_pFinalROIDimension, 400, 400));
}

TEST_F(ImageEditTest, ReplacingKeepsTheOtherPicturesEarlierEdits) {
    // Translation starts from the component's rectangle, so setting it here gives a known start:
    // (10, 10) moved by (15, 5) is (25, 15). Each of the three photos is at least 300 pixels both
    // ways, so the 100 x 100 ROI fits whichever photo is ranked third.
    TIVImgWindowDimension* recorded = collage->Component(2)->m_pRoiDimension;
    recorded->x_pos = 10;
    recorded->y_pos = 10;
    recorded->width = 100;
    recorded->height = 100;
    ASSERT_EQ(Controller().DoRoiTranslation(collage->Model(), 2, 15, 5), 1);

    ASSERT_EQ(Controller().DoReplaceROI(collage->Model(), "new.jpg", 0), 1);

    EXPECT_EQ(BoxOf(collage->Image(2)->m_pFinalROIDimension), (Box{25, 15, 100, 100}));
}

TEST_F(ImageEditTest, ReplacingRefusesWhatItCannotUseAndChangesNothing) {
    struct Case {
        const char* path;
        int index;
        int result;
    };
    const TIVImageInfoUnit* first = collage->Image(0);
    const std::string path = first->m_pFilePath;
    // The pointer is kept to compare identity: a picture decoded again into another buffer would
    // show up even if its path and ROI matched.
    const TIVBuffer* buffer = first->m_pImgBuffer;
    const Box roi = BoxOf(first->m_pFinalROIDimension);
    // A usable position with an unserved file gives -2; a position outside the list or a null path
    // gives -1.
    for (const Case& c : {Case{"missing.jpg", 0, -2}, Case{"new.jpg", 3, -1}, Case{"new.jpg", -1, -1},
                          Case{nullptr, 0, -1}}) {
        EXPECT_EQ(Controller().DoReplaceROI(collage->Model(), c.path, c.index), c.result)
            << (c.path ? c.path : "null") << " at " << c.index;
        EXPECT_EQ(collage->Image(0)->m_pFilePath, path);
        EXPECT_EQ(collage->Image(0)->m_pImgBuffer, buffer);
        EXPECT_EQ(BoxOf(collage->Image(0)->m_pFinalROIDimension), roi);
    }
}

/*
 * Exercises swapping the pictures of two collage cells and looking up which cells could swap. A
 * fixture lays out and stitches three photos; a test then records values by copy, calls
 * DoRoiSwapping on the fixture's model and compares the image units and the ROI snapshots in the
 * components with the records. Cells stay tied to their position while the picture data travels.
 * The lookup test needs no photos: it gives a fresh controller a model built by hand and turns the
 * returned list into plain positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "FakeHost.h"
#include "PlacementList.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "model/TivROIInfo.h"

namespace {

// What moves with a picture when it changes cells.
struct Picture {
    std::string path;
    const TIVBuffer* buffer;
    int width, height, rotation, score, faces;
};

int CountOf(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : 0; }

// Copies the path into a string but keeps the buffer as a bare pointer, so that the record can
// later show whether the very same buffer arrived. The image must have a path and ranker info.
Picture PictureOf(const TIVImageInfoUnit* image) {
    return {image->m_pFilePath,
            image->m_pImgBuffer,
            image->m_nImgWidth,
            image->m_nImgHeight,
            image->m_nRotation,
            image->m_pRankerInfo->m_nFaceScore,
            CountOf(image->m_pRankerInfo->m_pFaceList)};
}

// The buffer is compared by address, so a copy with equal pixels would not pass.
void ExpectPicture(const TIVImageInfoUnit* image, const Picture& expected) {
    EXPECT_EQ(image->m_pFilePath, expected.path);
    EXPECT_EQ(image->m_pImgBuffer, expected.buffer) << expected.path;
    EXPECT_EQ(image->m_nImgWidth, expected.width) << expected.path;
    EXPECT_EQ(image->m_nImgHeight, expected.height) << expected.path;
    EXPECT_EQ(image->m_nRotation, expected.rotation) << expected.path;
    EXPECT_EQ(image->m_pRankerInfo->m_nFaceScore, expected.score) << expected.path;
    EXPECT_EQ(CountOf(image->m_pRankerInfo->m_pFaceList), expected.faces) << expected.path;
}

// Both sides are converted before dividing, because whole-number division would lose the shape:
// 400 x 300 gives 1.33 instead of 1.
float AspectOf(const TIVImgWindowDimension* rect) {
    return static_cast<float>(rect->width) / static_cast<float>(rect->height);
}

// Three photos of different sizes, one with two faces and one turned, so that
// everything that must move with a picture differs between the positions.
class SwapTest : public ::testing::Test {
protected:
    // The host must know the photos and faces, and the request must be complete, before the
    // fixture is built. A failed assertion here keeps the test body from running.
    void SetUp() override {
        host.AddImage("a.jpg", 400, 300);
        host.AddImage("b.jpg", 300, 400);
        host.AddImage("c.jpg", 500, 280);
        host.SetFaces("c.jpg", {{200, 100, 40, 40}, {260, 110, 30, 30}});
        request.angles = {0, 0, 180};
        request.faceDetection = true;
        collage.reset(new CollageFixture(request));
        ASSERT_EQ(collage->LayOut(), 1);
        ASSERT_EQ(collage->Stitch(), 1);
    }

    // Declared before the collage so that it is destroyed after it, as members go in reverse
    // order.
    FakeHost host;
    int PositionOf(const std::string& path) {
        for (int k = 0; k < collage->Count(); ++k)
            if (path == collage->Image(k)->m_pFilePath) return k;
        return -1;
    }

    CollageRequest request{{"a.jpg", "b.jpg", "c.jpg"}};
    std::unique_ptr<CollageFixture> collage;
};

}   // namespace

TEST_F(SwapTest, MovesThePicturesOfTwoCellsAndPutsTheOthersBackToTheirSnapshot) {
    const int turned = PositionOf("c.jpg");   // the picture with faces and a rotation
    // The positions add up to 0 + 1 + 2 = 3, so the one left over is 3 minus the two swapped. With
    // c.jpg at 1, other is 0 and resting is 2; with c.jpg at 0, they are 2 and 1.
    const int other = turned == 0 ? 2 : 0;
    const int resting = 3 - turned - other;
    const Picture first = PictureOf(collage->Image(turned));
    const Picture second = PictureOf(collage->Image(other));
    const Picture middle = PictureOf(collage->Image(resting));
    std::vector<Box> cells;
    for (int k = 0; k < 3; ++k) cells.push_back(BoxOf(collage->Image(k)->m_pFixedCellDimension));
    const Box restingSnapshot = BoxOf(collage->Component(resting)->m_pRoiDimension);

    EXPECT_EQ(collage->Controller().DoRoiSwapping(collage->Model(), turned, other), 1);

    ExpectPicture(collage->Image(turned), second);
    ExpectPicture(collage->Image(other), first);
    ExpectPicture(collage->Image(resting), middle);
    EXPECT_EQ(BoxOf(collage->Image(resting)->m_pFinalROIDimension), restingSnapshot);
    for (int k = 0; k < 3; ++k) {
        const TIVImageInfoUnit* image = collage->Image(k);
        EXPECT_EQ(BoxOf(image->m_pFixedCellDimension), cells[k]) << "cells stay where they are";
        EXPECT_FALSE(image->bIsAlreadyPasted);
        EXPECT_NE(image->m_pPasteCellDimension, nullptr);
        // The bounds are those of the picture now in the unit, so a ROI kept from the previous,
        // differently sized picture could fall outside.
        EXPECT_TRUE(Inside(image->m_pFinalROIDimension, image->m_nImgWidth, image->m_nImgHeight));
        // Snapshot and final ROI must agree, as a later edit starts from the snapshot.
        EXPECT_EQ(BoxOf(collage->Component(k)->m_pRoiDimension), BoxOf(image->m_pFinalROIDimension));
    }
    for (int k : {turned, other}) {
        const TIVImageInfoUnit* image = collage->Image(k);
        EXPECT_NEAR(AspectOf(image->m_pFinalROIDimension), AspectOf(image->m_pFixedCellDimension), 0.02f)
            << "picture at " << k << " refitted to its new cell";
    }
}

TEST_F(SwapTest, ReportsTheSwappedPathsWithUnchangedPlacements) {
    TIVCollectionUtility* before = collage->Controller().CreatePlacementInfoList(collage->Model());
    ASSERT_EQ(collage->Controller().DoRoiSwapping(collage->Model(), 0, 2), 1);
    ASSERT_EQ(collage->Stitch(), 1);
    TIVCollectionUtility* after = collage->Controller().CreatePlacementInfoList(collage->Model());

    // Entry k is the position from which the picture now at k came: 0 and 2 trade places and 1
    // stays. Path and key are compared through this table, but the placement at the same k,
    // because it belongs to the cell.
    const int swapped[] = {2, 1, 0};
    for (int k = 0; k < 3; ++k) {
        const TivROIInfo* was = static_cast<TivROIInfo*>(before->TIVGetAtPosition(swapped[k]));
        const TivROIInfo* now = static_cast<TivROIInfo*>(after->TIVGetAtPosition(k));
        EXPECT_STREQ(now->m_pFilePath, was->m_pFilePath);
        EXPECT_EQ(now->m_nKey, was->m_nKey);
        EXPECT_EQ(BoxOf(&now->m_placement),
                  BoxOf(&static_cast<TivROIInfo*>(before->TIVGetAtPosition(k))->m_placement));
    }
    EXPECT_TRUE(collage->CanvasFullyWritten());
    ReleasePlacementList(before);
    ReleasePlacementList(after);
}

TEST_F(SwapTest, SwappingAPositionWithItselfRefitsItAndResetsTheOthers) {
    const Picture middle = PictureOf(collage->Image(1));
    std::vector<Box> snapshots;
    for (int k = 0; k < 3; ++k) {
        snapshots.push_back(BoxOf(collage->Component(k)->m_pRoiDimension));
        // A changed ROI is planted in all three units. The outer two must return to their
        // snapshots; the middle one is fitted anew and is therefore compared with its own updated
        // snapshot.
        collage->Image(k)->m_pFinalROIDimension->x_pos = 1;   // as the stitcher may leave it
    }

    EXPECT_EQ(collage->Controller().DoRoiSwapping(collage->Model(), 1, 1), 1);

    for (int k : {0, 2}) EXPECT_EQ(BoxOf(collage->Image(k)->m_pFinalROIDimension), snapshots[k]) << k;
    ExpectPicture(collage->Image(1), middle);
    EXPECT_EQ(BoxOf(collage->Image(1)->m_pFinalROIDimension), BoxOf(collage->Component(1)->m_pRoiDimension));
    EXPECT_NEAR(AspectOf(collage->Image(1)->m_pFinalROIDimension),
                AspectOf(collage->Image(1)->m_pFixedCellDimension), 0.02f);
}

TEST_F(SwapTest, RefusesPositionsOutsideTheImageListAndChangesNothing) {
    const Picture first = PictureOf(collage->Image(0));
    const Box firstSnapshot = BoxOf(collage->Component(0)->m_pRoiDimension);
    // Valid positions are 0 to 2, so 3 is the first one past the end. Either argument is tried as
    // the bad one, and {3, 3} shows that equal positions are range checked too.
    for (const auto& positions : std::vector<std::pair<int, int>>{{-1, 0}, {0, 3}, {3, 3}, {0, -5}}) {
        EXPECT_EQ(collage->Controller().DoRoiSwapping(collage->Model(), positions.first, positions.second),
                  -1)
            << positions.first << ", " << positions.second;
    }
    ExpectPicture(collage->Image(0), first);
    EXPECT_EQ(BoxOf(collage->Component(0)->m_pRoiDimension), firstSnapshot);
    EXPECT_EQ(TIVController().DoRoiSwapping(nullptr, 0, 0), -1);
}

namespace {

// Makes a separate object per call. The canvas is fixed at 400 x 400, which the layouts below fill
// completely.
TIVImgWindowDimension* NewCell(const Box& box, int mergedType) {
    TIVImgWindowDimension* cell = new TIVImgWindowDimension();
    cell->x_pos = box.x;
    cell->y_pos = box.y;
    cell->width = box.width;
    cell->height = box.height;
    cell->canvas_width = 400;
    cell->canvas_height = 400;
    cell->mergedType = mergedType;
    return cell;
}

// A model of images placed in `cells` (given in any order), without photos.
void PlaceInCells(TIVController& controller, const std::vector<Box>& cells) {
    TIVImageAnalysisInfo* info = new TIVImageAnalysisInfo();
    info->m_pImgInfoList = new TIVCollectionUtility();
    info->m_pImgInfoList->TIVConstruct();
    info->m_pCellList = new TIVCollectionUtility();
    info->m_pCellList->TIVConstruct();
    for (size_t k = 0; k < cells.size(); ++k) {
        // A square cell takes the second value: 400 x 200 gives 1, 200 x 200 gives 2.
        const int mergedType = cells[k].width > cells[k].height ? 1 : 2;
        TIVImageInfoUnit* image = new TIVImageInfoUnit();
        image->m_pFilePath = TIVStringUtility::TIVStrdup(("p" + std::to_string(k)).c_str());
        image->m_pFixedCellDimension = NewCell(cells[k], mergedType);
        info->m_pImgInfoList->TIVInsertItem(image);
        info->m_pCellList->TIVInsertItem(NewCell(cells[k], mergedType), 0);
    }
    controller.m_pImgAnalysisInfo = info;
}

// Copies the values out and then deletes the list, which the caller must not use afterwards. A
// null list gives an empty result, which is how the cases express that there is no list.
std::vector<int> Positions(TIVCollectionUtility* list) {
    std::vector<int> positions;
    for (int k = 0; list && k < list->TIVGetCount(); ++k)
        positions.push_back(static_cast<TivInteger*>(list->TIVGetAtPosition(k))->m_nValue);
    TIVDeleteList(list);
    return positions;
}

}   // namespace

TEST(ControllerSwappableCells, ListsThePositionsWhoseCellHasTheSameSize) {
    struct Case {
        const char* layout;
        std::vector<Box> cells;
        int index;
        std::vector<int> expected;   // empty: no list
    };
    const std::vector<Box> grid = {
        {0, 0, 200, 200}, {200, 0, 200, 200}, {0, 200, 200, 200}, {200, 200, 200, 200}};
    // The top cell has no equal, while the two 200 x 200 cells below it are partners of each
    // other. A position is not listed as its own partner.
    const std::vector<Box> wideOnTop = {{0, 0, 400, 200}, {0, 200, 200, 200}, {200, 200, 200, 200}};
    const Case cases[] = {
        {"four equal cells", grid, 0, {1, 2, 3}},
        {"four equal cells", grid, 3, {0, 1, 2}},
        {"wide cell without partner", wideOnTop, 0, {}},
        {"single beside single", wideOnTop, 1, {2}},
        {"beyond the list", grid, 4, {}},
        {"negative position", grid, -1, {}},
    };
    for (const Case& c : cases) {
        TIVController controller;
        PlaceInCells(controller, c.cells);
        EXPECT_EQ(Positions(controller.GetSwappableCellList(c.index)), c.expected)
            << c.layout << " at " << c.index;
    }
    // Compared directly, because Positions would turn a null list and an empty one into the same
    // result.
    EXPECT_EQ(TIVController().GetSwappableCellList(0), nullptr);
}

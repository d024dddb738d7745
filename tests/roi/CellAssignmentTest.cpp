/*
 * Tests how TIVROISelector pairs images with layout cells and then fits ROIs to those cells. A
 * test fills a RoiModel with images and cells, builds a config for a given image count, runs a
 * selector step on model.info and reads the outcome back from the images. Assignment reorders the
 * images until image k belongs to cell k, so the expected values are often paths in cell order.
 * Assignment and fitting return 1 on success and -2 when the counts disagree.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "roi/TIVROISelector.h"

namespace {

const int kCanvas = 1200;

// In this file mergedType is 0 for tall cells, 1 for the wide one and 2 for the rest. The canvas
// size is filled in here because Rect is given only the rectangle and the type.
TIVImgWindowDimension Cell(int x, int y, int w, int h, int mergedType) {
    TIVImgWindowDimension cell = Rect(x, y, w, h, mergedType);
    cell.canvas_width = kCanvas;
    cell.canvas_height = kCanvas;
    return cell;
}

// The placement's order: most portrait-shaped first, the wide cell last.
const TIVImgWindowDimension kTall = Cell(0, 0, 400, 800, 0);
const TIVImgWindowDimension kTopMiddle = Cell(400, 0, 400, 400, 2);
const TIVImgWindowDimension kTopRight = Cell(800, 0, 400, 400, 2);
const TIVImgWindowDimension kMiddle = Cell(400, 400, 400, 400, 2);
const TIVImgWindowDimension kWide = Cell(0, 800, 1200, 400, 1);

// The path doubles as the key by which the tests tell photos apart, so it must stay unique.
struct Photo {
    const char* path;
    float aspect;
    int score;
};

// Five images: one very tall, one very wide, three with faces.
void AddFivePhotos(RoiModel& model) {
    const Photo photos[] = {{"tall", 0.4f, 0}, {"wide", 3.0f, 0}, {"two faces", 1.0f, 2},
                            {"five faces", 1.1f, 5}, {"one face", 0.9f, 1}};
    for (const Photo& p : photos) {
        TIVImageInfoUnit* image = model.AddImage(p.path, 1000, 1000);
        // The height is fixed at 500, so the width alone carries the shape: 0.4 gives 200 x 500
        // and 3.0 gives 1500 x 500.
        SetRoi(image, Rect(0, 0, static_cast<int>(p.aspect * 500), 500));
        image->m_fRoiAspectRatio = p.aspect;
        SetScore(image, p.score);
    }
    // The order matters, since the expectations count cells by their index in this list: kTall is
    // 0 and kWide is 4.
    for (const TIVImgWindowDimension& cell : {kTall, kTopMiddle, kTopRight, kMiddle, kWide})
        model.AddCell(cell);
}

}  // namespace

TEST(CellAssignment, TallestGoesToTheTallCellWidestToTheWideAndTheRestFromTheMiddle) {
    RoiModel model;
    AddFivePhotos(model);
    auto config = MakeConfig(5, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    // The two ones count the tall and the wide cells, here kTall and kWide. A failed call must end
    // the test, because the checks below dereference the cell pointers.
    ASSERT_EQ(selector.TIVContentBasedCellAssignment(&model.info, 1, 1), 1);

    // Image k sits in cell k, both in raster order; the most faces take the
    // middle free cell (index 1 of 3), then 2, then 0.
    EXPECT_EQ(model.Paths(),
              (std::vector<std::string>{"tall", "one face", "five faces", "two faces", "wide"}));
    const std::vector<Box> cells = Boxes(model.info.m_pCellList);
    EXPECT_EQ(cells, (std::vector<Box>{BoxOf(kTall), BoxOf(kTopMiddle), BoxOf(kTopRight),
                                       BoxOf(kMiddle), BoxOf(kWide)}));
    for (int k = 0; k < model.ImageCount(); ++k) {
        TIVImageInfoUnit* image = model.Image(k);
        EXPECT_TRUE(image->m_bCellAssigned);
        EXPECT_EQ(BoxOf(*image->m_pFixedCellDimension), cells[k]) << image->m_pFilePath;
        EXPECT_EQ(BoxOf(*image->m_pCellDimension), cells[k]) << image->m_pFilePath;
        // Two separate copies are needed: the overlap step rewrites m_pCellDimension, while
        // m_pFixedCellDimension has to keep the layout's cell.
        EXPECT_NE(image->m_pFixedCellDimension, image->m_pCellDimension);
    }
}

TEST(CellAssignment, AnImageAssignedBeforeKeepsItsCell) {
    RoiModel model;
    AddFivePhotos(model);
    const TIVImgWindowDimension own = Cell(10, 20, 30, 40, 2);
    // This cell is not in the layout's list, so any reassignment would show.
    SetCell(model.ImageNamed("five faces"), own);
    auto config = MakeConfig(5, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    ASSERT_EQ(selector.TIVContentBasedCellAssignment(&model.info, 1, 1), 1);
    EXPECT_EQ(BoxOf(*model.ImageNamed("five faces")->m_pFixedCellDimension), BoxOf(own));
    EXPECT_EQ(BoxOf(*model.ImageNamed("tall")->m_pFixedCellDimension), BoxOf(kTall));
    // With the five-face photo already placed, this one has the highest score left. It takes the
    // middle free cell, index 2, where the first test gave it kMiddle.
    EXPECT_EQ(BoxOf(*model.ImageNamed("two faces")->m_pFixedCellDimension), BoxOf(kTopRight));
}

TEST(CellAssignment, RefusesWhenCellsAndImagesDoNotMatch) {
    RoiModel model;
    AddFivePhotos(model);
    // The model holds five images and five cells, so a request for four is refused.
    auto config = MakeConfig(4, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    EXPECT_EQ(selector.TIVContentBasedCellAssignment(&model.info, 1, 1), -2);
    EXPECT_EQ(selector.TIVROIModifyRoiBasedOnCellStage2(&model.info), -2);
    // A refused call must leave the images alone: no cell flag set, and the ROI top still at the 0
    // it was created with.
    for (int k = 0; k < model.ImageCount(); ++k) {
        EXPECT_FALSE(model.Image(k)->m_bCellAssigned);
        EXPECT_EQ(RoiOf(model.Image(k)).y, 0);
    }

    TIVDeleteList(model.info.m_pCellList);
    // Cleared after the delete so that the selector meets a missing list and not a dangling
    // pointer.
    model.info.m_pCellList = nullptr;
    EXPECT_EQ(selector.TIVContentBasedCellAssignment(&model.info, 1, 1), -2);
}

TEST(CellAssignment, WithoutTallOrWideCellsEveryImageIsPlacedFromTheMiddle) {
    RoiModel model;
    AddFivePhotos(model);
    auto config = MakeConfig(5, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    // Zero tall and wide cells switch off the matching by shape, leaving only the score. The tall
    // and wide photos tie at 0 and keep their insertion order in cells 0 and 1.
    ASSERT_EQ(selector.TIVContentBasedCellAssignment(&model.info, 0, 0), 1);
    // Raster order of the cells: the highest score takes cell 2, then 3, 4, 0, 1.
    EXPECT_EQ(model.Paths(),
              (std::vector<std::string>{"tall", "wide", "five faces", "two faces", "one face"}));
}

TEST(RoiComponents, SnapshotIndependentCopiesOfEveryPlacedImage) {
    RoiModel model;
    TIVImageInfoUnit* faced = model.AddImage("faced", 800, 600);
    SetRoi(faced, Rect(10, 20, 300, 200));
    SetFaces(faced, {Rect(5, 5, 50, 50)});
    SetFixedFaces(faced, {Rect(15, 25, 50, 50)});
    TIVImageInfoUnit* plain = model.AddImage("plain", 800, 600);
    SetRoi(plain, Rect(0, 0, 800, 600));
    // A third image with only two cells: it must not produce a component.
    model.AddImage("no cell", 800, 600);
    model.AddCell(Cell(0, 0, 600, 1200, 0));
    model.AddCell(Cell(600, 0, 600, 1200, 0));
    auto config = MakeConfig(2, kCanvas, kCanvas);
    TIVROISelector selector(config.get());

    TIVCollectionUtility* components = selector.TIVCreateRoiComponentList(&model.info);
    ASSERT_EQ(components->TIVGetCount(), 2);
    auto* first = static_cast<TIVRoiComponentUnit*>(components->TIVGetAtPosition(0));
    EXPECT_EQ(BoxOf(*first->m_pRoiDimension), (Box{10, 20, 300, 200}));
    EXPECT_EQ(BoxOf(*first->m_pInitialRoiDimension), (Box{10, 20, 300, 200}));
    // Equal values in separate objects: a change to the current ROI must reach neither the initial
    // one nor the image's own.
    EXPECT_NE(first->m_pRoiDimension, first->m_pInitialRoiDimension);
    EXPECT_NE(first->m_pRoiDimension, faced->m_pFinalROIDimension);
    EXPECT_EQ(Boxes(first->m_pFaceList), (std::vector<Box>{{5, 5, 50, 50}}));
    EXPECT_EQ(Boxes(first->m_pFixedFaceList), (std::vector<Box>{{15, 25, 50, 50}}));
    EXPECT_NE(first->m_pFaceList, faced->m_pRankerInfo->m_pFaceList);
    auto* second = static_cast<TIVRoiComponentUnit*>(components->TIVGetAtPosition(1));
    // An image without faces gives null lists, not empty ones, so code reading a component has to
    // check for null.
    EXPECT_EQ(second->m_pFaceList, nullptr);
    EXPECT_EQ(second->m_pFixedFaceList, nullptr);
    TIVDeleteList(components);

    // Having no cells is not an error: the result is an empty list, which the caller still has to
    // free.
    model.info.m_pCellList->TIVRemoveAll();
    components = selector.TIVCreateRoiComponentList(&model.info);
    EXPECT_EQ(components->TIVGetCount(), 0);
    TIVDeleteList(components);
}

TEST(CellIndex, IsTheColumnPlusTheCellsOfTheRowsAbove) {
    // Cells per row. Row 1, column 2 is 2 + 2 = 4; row 2, column 0 is 2 + 3 = 5.
    const int counts[] = {2, 3, 3};
    auto config = MakeConfig(8, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    EXPECT_EQ(selector.GetIndexByRowAndCol(counts, 0, 1), 1);
    EXPECT_EQ(selector.GetIndexByRowAndCol(counts, 1, 2), 4);
    EXPECT_EQ(selector.GetIndexByRowAndCol(counts, 2, 0), 5);
}

TEST(CentredFitting, GrowsEachRoiAroundItsCentreToTheCellOfTheSameRank) {
    RoiModel model;
    TIVImageInfoUnit* image = model.AddImage("photo", 800, 600);
    SetRoi(image, Rect(100, 100, 400, 300));
    SetFaces(image, {Rect(20, 30, 40, 40)});
    model.AddCell(Cell(0, 0, 100, 100, 2));
    auto config = MakeConfig(1, kCanvas, kCanvas);
    TIVROISelector selector(config.get());
    ASSERT_EQ(selector.TIVROIModifyRoiBasedOnCell(&model.info), 1);
    // The square cell asks for a square ROI: 400 x 300 keeps its width and gains 100 in height,
    // half above and half below, so the top moves from 100 to 50.
    EXPECT_EQ(RoiOf(image), (Box{100, 50, 400, 400}));
    // Faces are relative to the ROI, so y grows by the 50 that the top moved up: 30 + 50 = 80.
    EXPECT_EQ(Faces(image), (std::vector<Box>{{20, 80, 40, 40}}));   // same place in the photo
    EXPECT_EQ(BoxOf(*image->m_pCellDimension), (Box{0, 0, 100, 100}));

    model.AddCell(Cell(100, 0, 100, 100, 2));
    // Two cells now stand against one image.
    EXPECT_EQ(selector.TIVROIModifyRoiBasedOnCell(&model.info), -2);
}

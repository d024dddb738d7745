/*
 * Builds the model records by hand and checks what they start with, what they take over and what
 * they copy. Most tests hand heap parts to a record and then destroy it, so that a leak or a
 * double free shows up in a sanitizer run. The others check values: which faces an image keeps for
 * its ROI, that ROI records hold copies of the rectangles given to them, and which return codes
 * the metadata setters give.
 */
#include <gtest/gtest.h>

#include "RectFixtures.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVMediaMetadata.h"
#include "model/TIVRoiComponentUnit.h"
#include "model/TivROIInfo.h"

namespace {
// The rectangles keep their default values, as callers need only the count. The caller owns the
// list until it gives it to a record; zero faces gives an empty list, not null.
TIVCollectionUtility* FaceList(int faces) {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    for (int i = 0; i < faces; ++i) list->TIVInsertItem(new TIVImgWindowDimension());
    return list;
}
}  // namespace

TEST(ImageInfoUnit, StartsEmptyAndDestroysWithPartsAbsent) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    EXPECT_EQ(image->m_pFilePath, nullptr);
    EXPECT_EQ(image->m_nRotation, 0);
    EXPECT_FALSE(image->m_bCellAssigned);
    EXPECT_FALSE(image->bIsAlreadyPasted);
    delete image;   // nothing to release, nothing fails

    TIVImageInfoUnit* partial = new TIVImageInfoUnit();
    partial->m_pRankerInfo = new TIVImgRankerImageInfo();   // ranker record without face lists
    delete partial;
}

TEST(ImageInfoUnit, ReleasesEveryPartButTheDetachedHostPixels) {
    unsigned char host[16] = {0};
    // A mark in the last byte, read again after the image is gone.
    host[15] = 9;
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pFilePath = TIVStringUtility::TIVStrdup("/p.jpg");
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pRankerInfo->m_pFaceList = FaceList(2);
    image->m_pRankerInfo->m_pFixedFaceList = FaceList(1);
    image->m_pFinalROIDimension = new TIVImgWindowDimension();
    image->m_pCellDimension = new TIVImgWindowDimension();
    image->m_pFixedCellDimension = new TIVImgWindowDimension();
    image->m_pPasteCellDimension = new TIVImgWindowDimension();
    image->m_pImgBuffer = new TIVBuffer(16);
    image->m_pImgBuffer->SetBufferPointer(host);
    // Detaches the array before the delete below: it lives on the stack, so the buffer must not
    // try to free it.
    image->m_pImgBuffer->SetBufferPointer(nullptr);
    delete image;   // the leak checker of the sanitizer build sees any part left behind
    EXPECT_EQ(host[15], 9);
}

// Kept faces: those of a face-based ROI (score 1 and up, not the edge
// search's candidates), cut to the photo, whole inside the ROI.
TEST(ImageInfoUnit, KeepsTheFacesOfAFaceRoiThatLieWholeInsideIt) {
    // Makes heap copies, because the face list and the image take ownership of what they are
    // given.
    auto rect = [](int x, int y, int w, int h) { return new TIVImgWindowDimension(Rect(x, y, w, h)); };
    TIVImageInfoUnit image;
    image.m_nImgWidth = 200;
    image.m_nImgHeight = 100;
    image.m_pFinalROIDimension = rect(0, 0, 150, 100);
    image.m_pRankerInfo = new TIVImgRankerImageInfo();
    // Default rectangles, four like the fixed list below; the positions expected at the end come
    // from the fixed list.
    image.m_pRankerInfo->m_pFaceList = FaceList(4);
    image.m_pRankerInfo->m_pFixedFaceList = new TIVCollectionUtility();
    image.m_pRankerInfo->m_pFixedFaceList->TIVConstruct();
    // The ROI spans x 0 to 150. The first face lies inside. The second runs from 140 to 160 and
    // crosses the edge. The third starts at -5 and ends at y 110, so it fits only once cut to the
    // photo. The fourth lies in the photo but right of the ROI.
    for (TIVImgWindowDimension* face : {rect(10, 10, 20, 20), rect(140, 10, 20, 20), rect(-5, 80, 20, 30),
                                        rect(160, 10, 20, 20)})
        image.m_pRankerInfo->m_pFixedFaceList->TIVInsertItem(face);
    struct Case {
        int score;
        size_t kept;
    };
    // Only the score changes between the cases, so the same image and faces give no face, two
    // faces and no face again.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{TIVImgRankerImageInfo::kEdgeCandidateScore, 0}}) {
        image.m_pRankerInfo->m_nFaceScore = c.score;
        const std::vector<TIVImgWindowDimension> kept = image.KeptFaces();
        ASSERT_EQ(kept.size(), c.kept) << "score " << c.score;
        // Entries 0 and 1 exist only in the case that keeps two.
        if (c.kept != 2) continue;
        EXPECT_EQ(kept[0].x_pos, 10);   // whole inside
        EXPECT_EQ(kept[1].x_pos, 0);    // cut to the photo: (0, 80, 15, 20)
        EXPECT_EQ(kept[1].width, 15);
        EXPECT_EQ(kept[1].height, 20);
    }
}

TEST(RoiComponentUnit, OwnsBothRectanglesAndBothLists) {
    TIVRoiComponentUnit* empty = new TIVRoiComponentUnit();
    EXPECT_EQ(empty->m_pRoiDimension, nullptr);
    delete empty;
    TIVImgWindowDimension* roi = new TIVImgWindowDimension();
    TIVImgWindowDimension* initial = new TIVImgWindowDimension();
    // The arguments are ROI, faces, initial ROI and fixed faces. The unit stores these very
    // pointers and deletes them with itself; a null list is accepted.
    TIVRoiComponentUnit* unit = new TIVRoiComponentUnit(roi, FaceList(1), initial, nullptr);
    EXPECT_EQ(unit->m_pRoiDimension, roi);
    EXPECT_EQ(unit->m_pInitialRoiDimension, initial);
    EXPECT_EQ(unit->m_pFaceList->TIVGetCount(), 1);
    EXPECT_EQ(unit->m_pFixedFaceList, nullptr);
    delete unit;
}

TEST(TivROIInfo, CopiesRectanglesAndTakesThePath) {
    TIVImgWindowDimension cell;
    cell.x_pos = 5;
    cell.canvas_width = 1080;
    cell.mergedType = 1;
    TIVImgWindowDimension roi;
    roi.height = 300;
    // The path must be a heap copy, since the record takes it over, while the two rectangles can
    // stay on the stack.
    TivROIInfo record(TIVStringUtility::TIVStrdup("/p.jpg"), &cell, nullptr, &roi, -1);
    // Changed after construction: had the record kept the address, it would now read 99 instead of
    // 5.
    cell.x_pos = 99;
    EXPECT_EQ(record.m_placement.x_pos, 5);
    EXPECT_EQ(record.m_placement.canvas_width, 1080);
    EXPECT_EQ(record.m_placement.mergedType, 1);
    EXPECT_EQ(record.m_roi.height, 300);
    EXPECT_EQ(record.m_pFaceList, nullptr);
    EXPECT_EQ(record.m_nKey, -1);
}

TEST(MediaMetadata, SettersRefuseBadValuesAndKeepTheOld) {
    TIVMediaMetadata metadata;
    EXPECT_EQ(metadata.TIVGetOrientation(), -1);
    EXPECT_EQ(metadata.TIVSetOrientation(0), -1);
    EXPECT_EQ(metadata.TIVSetWidth(640), 1);
    EXPECT_EQ(metadata.TIVGetWidth(), 640);
    EXPECT_EQ(metadata.TIVSetDateTime(nullptr), -1);
    EXPECT_EQ(metadata.TIVSetDateTime("2024:01:02 10:11:12"), 1);
    // Seven characters are one too few and give -2, distinct from the -1 for null; the eight below
    // are accepted. The refused text leaves the earlier date in place.
    EXPECT_EQ(metadata.TIVSetDateTime("1234567"), -2);
    EXPECT_STREQ(metadata.TIVGetDateTime(), "2024:01:02 10:11:12");
    EXPECT_EQ(metadata.TIVSetDateTime("12345678"), 1);
    EXPECT_STREQ(metadata.TIVGetDateTime(), "12345678");
}

TEST(ImageAnalysisInfo, StartsEmpty) {
    TIVImageAnalysisInfo info;
    // Setting the image count comes first, so the checks below also show that it creates no list.
    EXPECT_EQ(info.SetNumImgtoProcess(4), 1);
    EXPECT_EQ(info.GetNumImgtoProcess(), 4);
    EXPECT_EQ(info.m_pImgInfoList, nullptr);
    EXPECT_EQ(info.m_pRoiComponentList, nullptr);
    EXPECT_EQ(info.m_pCellList, nullptr);
    EXPECT_EQ(info.m_nPortraitCount, 0);
}

/*
 * Follows the controller from creation through placement and stitching to the placement records
 * and the final release. Apart from the missing-model test, each test sets up its own FakeHost,
 * request and CollageFixture. The request has to be complete before the fixture is constructed,
 * because the constructor builds the configuration from it. Tests of creation call DoCreateCollage
 * directly, later stages start from LayOut's known ROIs, and one test uses Create to include the
 * ROI search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "PlacementList.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "model/TivROIInfo.h"

namespace {

std::vector<std::string> Paths(int count) {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) paths.push_back("p" + std::to_string(k) + ".jpg");
    return paths;
}

// A request for `count` photos "p<k>.jpg" of 200 x 160 that `host` serves.
CollageRequest ServedRequest(FakeHost& host, int count) {
    CollageRequest request(Paths(count));
    // The host is given the very paths of the request, so each file can be decoded unless a test
    // makes it fail afterwards.
    for (const std::string& path : request.paths) host.AddImage(path, 200, 160);
    return request;
}

std::vector<std::string> PathsOf(CollageFixture& collage) {
    std::vector<std::string> paths;
    for (int k = 0; k < collage.Count(); ++k) paths.push_back(collage.Image(k)->m_pFilePath);
    return paths;
}

TivROIInfo* RecordAt(TIVCollectionUtility* records, int k) {
    return static_cast<TivROIInfo*>(records->TIVGetAtPosition(k));
}

}   // namespace

TEST(ControllerCreate, KeepsTheFirstShownImagesOfTheFaceOrderAndReleasesTheOthers) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 10);
    for (const char* withFace : {"p3.jpg", "p5.jpg", "p7.jpg"}) host.SetFaces(withFace, {{40, 40, 30, 30}});
    request.shown = 6;
    request.faceDetection = true;
    CollageFixture collage(request);

    EXPECT_EQ(collage.Controller().DoCreateCollage(), 1);

    // The three photos with faces lead in file order, and the other three places go to the first
    // photos without one. That leaves out p4, p6, p8 and p9.
    EXPECT_EQ(PathsOf(collage),
              (std::vector<std::string>{"p3.jpg", "p5.jpg", "p7.jpg", "p0.jpg", "p1.jpg", "p2.jpg"}));
    EXPECT_EQ(host.LiveImages(), 10);   // the released images' host memory is left to the host
}

TEST(ControllerCreate, TrimsTheRankedListToTheShownNumber) {
    struct Case {
        int files, shown, kept;
    };
    // The cases cover more files than places, as many, and fewer. With 2 files for 5 places there
    // is nothing to trim and both stay.
    for (const Case& c : {Case{5, 2, 2}, Case{3, 3, 3}, Case{2, 5, 2}}) {
        FakeHost host;
        CollageRequest request = ServedRequest(host, c.files);
        request.shown = c.shown;
        CollageFixture collage(request);
        EXPECT_EQ(collage.Controller().DoCreateCollage(), 1);
        EXPECT_EQ(collage.Count(), c.kept) << c.files << " files, " << c.shown << " shown";
        // Trimming leaves this number at the files requested: 5 files cut to 2 images still report
        // 5.
        EXPECT_EQ(collage.Model()->GetNumImgtoProcess(), c.files);
    }
}

TEST(ControllerCreate, GivesEachFileItsAngleAndZeroWhereTheAngleListEnds) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 3);
    request.angles = {90, 180};
    CollageFixture collage(request);

    ASSERT_EQ(collage.Controller().DoCreateCollage(), 1);

    // No photo has a face set, so the test expects ranking to keep file order and position k to
    // match angle k.
    EXPECT_EQ(collage.Image(0)->m_nRotation, 90);
    EXPECT_EQ(collage.Image(1)->m_nRotation, 180);
    EXPECT_EQ(collage.Image(2)->m_nRotation, 0);
    EXPECT_EQ(collage.Image(0)->m_nImgWidth, 160);   // decoded upright by the requested quarter turn
}

TEST(ControllerCreate, ReportsTheRankerFailureAndStillTrims) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 4);
    host.FailDecode("p1.jpg");
    request.shown = 2;
    CollageFixture collage(request);

    // A failed ranking does not skip the trim: the list still goes from 4 to 2. A caller therefore
    // has to look at the result, as the image count alone does not reveal the failure.
    EXPECT_EQ(collage.Controller().DoCreateCollage(), -2);
    EXPECT_EQ(collage.Count(), 2);
}

TEST(ControllerStages, MakeACollageOfTheShownImagesInsideTheirPhotosAndCells) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 7);
    // At 300 x 120 this photo has an aspect ratio of 2.5 among others of 1.25, so the stages have
    // to handle mixed shapes.
    host.AddImage("p3.jpg", 300, 120);
    host.SetFaces("p5.jpg", {{60, 40, 60, 60}});
    request.shown = 5;
    request.faceDetection = true;
    CollageFixture collage(request);

    ASSERT_EQ(collage.Create(), 1);

    std::vector<std::string> kept = PathsOf(collage);
    // Sorted because the test is about which photos are kept, not their order. p5 earns its place
    // by its face, and p0 to p3 fill the other four.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
    for (int k = 0; k < collage.Count(); ++k) {
        const TIVImageInfoUnit* image = collage.Image(k);
        // The ROI is measured in the photo's own pixels and the cell in canvas pixels, hence the
        // two different limits.
        EXPECT_TRUE(Inside(image->m_pFinalROIDimension, image->m_nImgWidth, image->m_nImgHeight))
            << image->m_pFilePath << " " << BoxOf(image->m_pFinalROIDimension);
        EXPECT_TRUE(Inside(image->m_pFixedCellDimension, request.width, request.height)) << image->m_pFilePath;
    }
    EXPECT_TRUE(collage.CanvasFullyWritten());
}

TEST(ControllerPlacement, GivesEveryImageACellAndTakesTheSnapshots) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 4);
    CollageFixture collage(request);

    ASSERT_EQ(collage.LayOut(), 1);

    ASSERT_EQ(collage.Model()->m_pCellList->TIVGetCount(), 4);
    ASSERT_EQ(collage.Model()->m_pRoiComponentList->TIVGetCount(), 4);
    for (int k = 0; k < 4; ++k) {
        TIVImageInfoUnit* image = collage.Image(k);
        EXPECT_TRUE(image->m_bCellAssigned);
        // Values are compared, not pointers, since the image and the cell list may hold separate
        // rectangles. Image k is expected in cell k.
        EXPECT_EQ(BoxOf(image->m_pFixedCellDimension), BoxOf(collage.Cell(k)))
            << "image " << k << " in cell " << k;
        EXPECT_EQ(BoxOf(collage.Component(k)->m_pRoiDimension), BoxOf(image->m_pFinalROIDimension));
        // Present after placement but gone after stitching, as the stitching test checks.
        EXPECT_NE(image->m_pPasteCellDimension, nullptr);
    }
}

TEST(ControllerPlacement, StopsAtTheFirstFailingStageAndLogsIt) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 2);
    CollageFixture collage(request);
    ASSERT_EQ(collage.LayOut(), 1);
    // LayOut has already built a component list. It is removed first, so that a null list at the
    // end shows the failed run never got as far as building a new one.
    collage.Controller().__DoRoiComponentCleanUp(collage.Model());
    // A canvas width of 0 makes the placement stage itself fail, with -1.
    collage.Controller().GetConfig()->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, 0);
    LogCapture log;

    EXPECT_EQ(collage.Controller().DoRoiPlacement(collage.Model()), -1);

    EXPECT_TRUE(log.Contains("CoreException:DoRoiPlacement:TIVROIPlacementDoProcess failed -1"));
    EXPECT_EQ(collage.Model()->m_pRoiComponentList, nullptr);
}

TEST(ControllerStitching, ReplacesTheStitcherAndForgetsThePasteState) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 3);
    CollageFixture collage(request);
    ASSERT_EQ(collage.LayOut(), 1);

    EXPECT_EQ(collage.Stitch(), 1);
    EXPECT_TRUE(collage.CanvasFullyWritten());
    // An edit between the two stitches gives the second one something to forget; otherwise the
    // check for -1 could be met by what the first stitch left.
    ASSERT_EQ(collage.Controller().DoRoiTranslation(collage.Model(), 0, 3, 3), 1);
    // Capturing starts only now, so the message must come from the second stitch, the one that
    // finds an existing stitcher.
    LogCapture log;
    EXPECT_EQ(collage.Stitch(), 1);

    EXPECT_TRUE(log.Contains("CoreMsg:deleting previous instance"));
    EXPECT_EQ(collage.Controller().m_nPasteLastIndex, -1);
    for (int k = 0; k < collage.Count(); ++k) {
        EXPECT_TRUE(collage.Image(k)->bIsAlreadyPasted);
        EXPECT_EQ(collage.Image(k)->m_pPasteCellDimension, nullptr);
    }
}

TEST(ControllerPlacementInfo, ReportsCellRoiFacesAndKeyOfEveryImage) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 3);
    host.SetFaces("p0.jpg", {{60, 50, 30, 30}});
    request.faceDetection = true;
    CollageFixture collage(request);
    ASSERT_EQ(collage.LayOut(), 1);
    TIVImageInfoUnit* undecoded = collage.Image(2);
    // The pixels belong to the host, so they are detached before the buffer object is deleted.
    undecoded->m_pImgBuffer->SetBufferPointer(nullptr);
    delete undecoded->m_pImgBuffer;
    // Cleared so that the controller sees an image without a buffer and nothing deletes the old
    // one twice.
    undecoded->m_pImgBuffer = nullptr;

    TIVCollectionUtility* records = collage.Controller().CreatePlacementInfoList(collage.Model());

    ASSERT_EQ(records->TIVGetCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const TIVImageInfoUnit* image = collage.Image(k);
        const TivROIInfo* record = RecordAt(records, k);
        EXPECT_STREQ(record->m_pFilePath, image->m_pFilePath);
        EXPECT_EQ(BoxOf(&record->m_placement), BoxOf(image->m_pFixedCellDimension));
        EXPECT_EQ(record->m_placement.canvas_width, request.width);
        EXPECT_EQ(BoxOf(&record->m_roi), BoxOf(image->m_pFinalROIDimension));
        EXPECT_EQ(record->m_nKey, image->m_pImgBuffer ? image->m_pImgBuffer->GetKey() : -1);
        const bool hasFaces = image->m_pRankerInfo->m_nFaceScore > 0;
        // An image without faces gets a null list in its record, not an empty one.
        EXPECT_EQ(record->m_pFaceList != nullptr, hasFaces) << image->m_pFilePath;
        if (hasFaces) {
            // The records are released on their own below, while the model goes on using its list.
            EXPECT_NE(record->m_pFaceList, image->m_pRankerInfo->m_pFaceList);   // a copy
        }
    }
    // Stated as a fixed value too, because the loop derives its expectation from the same model.
    EXPECT_EQ(RecordAt(records, 2)->m_nKey, -1);
    ReleasePlacementList(records);
}

TEST(ControllerPlacementInfo, IsEmptyForAMissingModel) {
    TIVController controller;
    // The controller has not been initialised and the model is null, yet the result is a real list
    // that the caller must release.
    TIVCollectionUtility* records = controller.CreatePlacementInfoList(nullptr);
    EXPECT_EQ(records->TIVGetCount(), 0);
    ReleasePlacementList(records);
}

TEST(ControllerDeInit, ReleasesEverythingButTheHostMemoryAndCanRunAgain) {
    FakeHost host;
    CollageRequest request = ServedRequest(host, 3);
    CollageFixture collage(request);
    ASSERT_EQ(collage.LayOut(), 1);
    ASSERT_EQ(collage.Stitch(), 1);
    // The controller is a member of the fixture, so this reference stays valid; only what the
    // controller holds is released.
    TIVController& controller = collage.Controller();

    EXPECT_EQ(controller.DoDeInitCollage(), 1);
    EXPECT_EQ(controller.m_pImgAnalysisInfo, nullptr);
    EXPECT_EQ(controller.GetConfig(), nullptr);
    EXPECT_EQ(controller.GetRoiPlacementObject(), nullptr);
    EXPECT_EQ(controller.m_pRoiSelector, nullptr);
    EXPECT_EQ(controller.m_pImageStitching, nullptr);
    // The second call finds the pointers already null and must still report 1.
    EXPECT_EQ(controller.DoDeInitCollage(), 1);
    EXPECT_EQ(host.LiveImages(), 3);
}

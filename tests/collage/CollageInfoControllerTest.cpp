/*
 * Saves a finished collage through one controller and brings it back through another, as happens
 * when a collage is reopened. The data goes from a saver built out of fixtures into a picture
 * file, then into a fresh loader by DoLoadRoiInfo, and only then does DoLoadDecodedBufferData
 * fetch the pixels. The order matters: decoding needs the loaded model and answers -1 without one.
 * Until pixels are there, an image's placement record carries the key -1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CollageInfoFixtures.h"
#include "FakeHost.h"
#include "PlacementList.h"
#include "collage/TIVController.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TivROIInfo.h"

namespace {

// A controller holding a placed model of `images` pictures with
// `images` input files (angles 0, 90, 180, ...), as after a finished collage.
std::unique_ptr<TIVController> FinishedController(int images) {
    std::unique_ptr<TIVController> controller(new TIVController());
    // release() gives up the fixtures' ownership, so from here on the controller's plain pointers
    // are the only hold on the configuration and the model.
    controller->m_pTIVConfig = MakeConfig(images, images).release();
    controller->m_pImgAnalysisInfo = MakePlacedModel(images).release();
    return controller;
}

// The keys of the placement records the host would receive.
std::vector<int> PlacementKeys(TIVController& controller) {
    TIVCollectionUtility* records =
        controller.CreatePlacementInfoList(controller.m_pImgAnalysisInfo);
    std::vector<int> keys;
    for (int k = 0; k < records->TIVGetCount(); ++k)
        keys.push_back(static_cast<TivROIInfo*>(records->TIVGetAtPosition(k))->m_nKey);
    // The keys are copied out as numbers first, since the records are gone after this call.
    ReleasePlacementList(records);
    return keys;
}

TIVImageInfoUnit* ImageAt(TIVController& controller, int k) {
    return static_cast<TIVImageInfoUnit*>(
        controller.m_pImgAnalysisInfo->m_pImgInfoList->TIVGetAtPosition(k));
}

}  // namespace

TEST(CollageInfoController, ALoadGivesAFreshControllerTheSavedCollageWithASelectorAndNoPixels) {
    TempPath path("controller.jpg");
    // The block is appended to a file that already has content, as it would be to a real collage
    // picture.
    WriteBytes(path.str(), PictureBytes(256));
    std::unique_ptr<TIVController> saver = FinishedController(3);
    ASSERT_EQ(saver->DoSaveRoiInfo(saver->m_pImgAnalysisInfo, path.c_str()), 1);

    TIVController loader;
    ASSERT_EQ(loader.DoLoadRoiInfo(path.c_str()), 1);
    ASSERT_NE(loader.m_pTIVConfig, nullptr);
    EXPECT_EQ(*static_cast<int*>(loader.m_pTIVConfig->GetConfig(TIV_CONFIG_COLLAGE_WIDTH)), 1280);
    ExpectSameModel(saver->m_pImgAnalysisInfo, loader.m_pImgAnalysisInfo);
    EXPECT_NE(loader.m_pRoiSelector, nullptr);
    // A load builds the selector but none of the other three stages.
    EXPECT_EQ(loader.m_pImgRanker, nullptr);
    EXPECT_EQ(loader.m_pRoiPlacement, nullptr);
    EXPECT_EQ(loader.m_pImageStitching, nullptr);
    // One record per image even without pixels, each with the key -1.
    EXPECT_EQ(PlacementKeys(loader), std::vector<int>({-1, -1, -1}));
}

TEST(CollageInfoController, AFailedLoadLeavesTheControllerWithNothing) {
    TempPath path("broken.jpg");
    // The footer claims a block of 40 bytes, so the reader takes the last 40 picture bytes for
    // fields and must refuse them.
    WriteBytes(path.str(), PictureBytes(256) + CollageInfoBytes::Footer(40));
    TIVController loader;
    EXPECT_EQ(loader.DoLoadRoiInfo(path.c_str()), -2);
    EXPECT_EQ(loader.m_pImgAnalysisInfo, nullptr);
    EXPECT_EQ(loader.m_pTIVConfig, nullptr);
    EXPECT_EQ(loader.m_pRoiSelector, nullptr);
    // With no model loaded there is nothing to decode for, which is an error and not an empty
    // success.
    EXPECT_EQ(loader.DoLoadDecodedBufferData(), -1);
}

TEST(CollageInfoController, DecodingAgainTurnsEachPhotoByItsSavedAngleAndKeepsPixelsItHas) {
    FakeHost host;
    // Both photos are 40x20 and differ only in their saved angle, 0 and 90, so a difference in the
    // decoded size comes from the turn alone.
    host.AddImage(PhotoPath(0), 40, 20);
    host.AddImage(PhotoPath(1), 40, 20);
    host.FailDecode(PhotoPath(2));
    TempPath path("decode.jpg");
    std::unique_ptr<TIVController> saver = FinishedController(3);  // angles 0, 90, 180
    ASSERT_EQ(saver->DoSaveRoiInfo(saver->m_pImgAnalysisInfo, path.c_str()), 1);
    TIVController loader;
    ASSERT_EQ(loader.DoLoadRoiInfo(path.c_str()), 1);

    // The answer is 1 although the third photo cannot be decoded: one failed photo does not fail
    // the whole call.
    ASSERT_EQ(loader.DoLoadDecodedBufferData(), 1);
    TIVBuffer* upright = ImageAt(loader, 0)->m_pImgBuffer;
    TIVBuffer* turned = ImageAt(loader, 1)->m_pImgBuffer;
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(upright->GetBufferWidth(), 40);
    EXPECT_EQ(turned->GetBufferWidth(), 20) << "a quarter turn swaps width and height";
    EXPECT_EQ(turned->GetBufferHeight(), 40);
    EXPECT_EQ(turned->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_EQ(ImageAt(loader, 2)->m_pImgBuffer, nullptr) << "a failed decode leaves no pixels";
    const std::vector<int> keys = PlacementKeys(loader);
    EXPECT_EQ(keys, std::vector<int>({upright->GetKey(), turned->GetKey(), -1}));

    // The second call decodes only what is still lacking. Photo 1 keeps the same buffer and stays
    // at one decode, while photo 2, which failed before, is tried again and reaches two.
    ASSERT_EQ(loader.DoLoadDecodedBufferData(), 1);
    EXPECT_EQ(ImageAt(loader, 1)->m_pImgBuffer, turned);
    EXPECT_EQ(host.CallCount(FakeService::Decode, PhotoPath(1)), 1);
    EXPECT_EQ(host.CallCount(FakeService::Decode, PhotoPath(2)), 2);
}

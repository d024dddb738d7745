// Faults the host cannot cause through the engine's entry points but a stage
// can still meet: an image that reaches ROI selection without its pixels.
// The stages run on the test thread, as the worker would run them.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "CollageRequest.h"
#include "FakeHost.h"
#include "collage/TIVController.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"

namespace {

TIVImageInfoUnit* ImageNamed(TIVController& controller, const char* path) {
    TIVCollectionUtility* images = controller.m_pImgAnalysisInfo->m_pImgInfoList;
    for (int k = 0; k < images->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(k));
        if (std::string(image->m_pFilePath) == path) return image;
    }
    return nullptr;
}

// Drops the decoded pixels of an image as if it had never been decoded.
void ForgetPixels(TIVImageInfoUnit* image) {
    image->m_pImgBuffer->SetBufferPointer(nullptr);
    delete image->m_pImgBuffer;
    image->m_pImgBuffer = nullptr;
}

}  // namespace

TEST(ControllerFaults, AnImageWithoutPixelsAtRoiSelectionIsDecodedThereOrEndsTheRunAtStitching) {
    struct Case {
        const char* name;
        bool decodeFails;
        int stitched;   // DoRoiStitching's result
    } cases[] = {{"decodable", false, 1}, {"no longer decodable", true, -2}};
    for (const Case& c : cases) {
        FakeHost host;
        for (const char* path : {"a.jpg", "b.jpg", "c.jpg"}) host.AddImage(path, 320, 240);
        CollageRequest request({"a.jpg", "b.jpg", "c.jpg"});
        TIVBuffer canvas(request.width, request.height, request.format);
        TIVConfig* config = NewCollageConfig(request);
        config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(&canvas));
        TIVController controller;
        ASSERT_EQ(controller.DoInitCollage(config), 1) << c.name;
        ASSERT_EQ(controller.DoCreateCollage(), 1) << c.name;
        TIVImageInfoUnit* image = ImageNamed(controller, "b.jpg");
        ASSERT_NE(image, nullptr) << c.name;
        ForgetPixels(image);
        if (c.decodeFails) host.FailDecode("b.jpg");

        TIVImageAnalysisInfo* info = controller.m_pImgAnalysisInfo;
        EXPECT_EQ(controller.DoRoiSelection(info), 1) << c.name;
        const TIVImgWindowDimension* roi = image->m_pFinalROIDimension;
        ASSERT_NE(roi, nullptr) << c.name;
        EXPECT_TRUE(roi->width > 0 && roi->height > 0 && roi->x_pos >= 0 && roi->y_pos >= 0 &&
                    roi->x_pos + roi->width <= 320 && roi->y_pos + roi->height <= 240)
            << c.name;
        EXPECT_EQ(image->m_pImgBuffer, nullptr) << c.name;   // the search released its own decode
        EXPECT_EQ(controller.DoRoiPlacement(info), 1) << c.name;
        EXPECT_EQ(controller.DoRoiStitching(info), c.stitched) << c.name;
        EXPECT_EQ(controller.DoDeInitCollage(), 1) << c.name;
    }
}

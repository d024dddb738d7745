/*
 * Drives a TIVController through its creation stages and gives tests plain values to compare. The
 * constructor puts the address of the fixture's own canvas into the configuration, so what the
 * controller stitches can be inspected here afterwards. Create and LayOut both begin with
 * DoCreateCollage and reach DoRoiPlacement, but LayOut stops there and leaves Stitch to the test.
 * The accessors look into the current model on each call, so fetch a pointer again after an edit
 * that may have replaced the object.
 */
#include "ControllerFixture.h"

#include <cstdint>
#include <cstring>

#include "core/TIVCollectionUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "roi/TIVROISelector.h"

namespace {

// Sets the ROI and makes the detected faces (image coordinates) relative to it.
void ApplyRoi(TIVImageInfoUnit* image, const Box& box) {
    // The image keeps a single ROI object, so the earlier one is freed before its pointer is
    // overwritten; deleting null does nothing.
    delete image->m_pFinalROIDimension;
    image->m_pFinalROIDimension = new TIVImgWindowDimension();
    image->m_pFinalROIDimension->x_pos = box.x;
    image->m_pFinalROIDimension->y_pos = box.y;
    image->m_pFinalROIDimension->width = box.width;
    image->m_pFinalROIDimension->height = box.height;
    // The casts come before the division: 100 x 80 gives 1.25, where integers would give 1. The
    // height must not be 0.
    image->m_fRoiAspectRatio = static_cast<float>(box.width) / static_cast<float>(box.height);
    image->m_bRoiExtracted = true;
    TIVCollectionUtility* faces = image->m_pRankerInfo->m_pFaceList;
    for (int k = 0; faces && k < faces->TIVGetCount(); ++k) {
        TIVImgWindowDimension* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(k));
        // A face at (60, 50) under an ROI at (50, 40) moves to (10, 10). The shift is made in
        // place, so a second call on the same faces would shift them again.
        face->x_pos -= box.x;
        face->y_pos -= box.y;
    }
}

}   // namespace

CollageFixture::CollageFixture(const CollageRequest& request)
    : m_canvas(new TIVBuffer(request.width, request.height, request.format)) {
    TIVConfig* config = NewCollageConfig(request);
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(m_canvas.get()));
    m_controller.DoInitCollage(config);
}

int CollageFixture::Create() {
    int result = m_controller.DoCreateCollage();
    if (result == 1) result = m_controller.DoRoiSelection(Model());
    if (result == 1) result = m_controller.DoRoiPlacement(Model());
    return result == 1 ? Stitch() : result;
}

int CollageFixture::LayOut(const RoiChoice& roi) {
    const int created = m_controller.DoCreateCollage();
    if (created != 1) return created;
    delete m_controller.m_pRoiSelector;
    m_controller.m_pRoiSelector = new TIVROISelector(m_controller.GetConfig());
    for (int k = 0; k < Count(); ++k) {
        ApplyRoi(Image(k), roi(*Image(k)));
        m_controller.m_pRoiSelector->TIVCreateFaceListWrtImage(Image(k));
    }
    Model()->m_nSquareCount = Count();
    return m_controller.DoRoiPlacement(Model());
}

int CollageFixture::Stitch() {
    // Without clearing, pixels of an earlier stitch would hide gaps from CanvasFullyWritten.
    std::memset(m_canvas->GetBuffer(), 0, static_cast<size_t>(m_canvas->GetBufferSize()));
    return m_controller.DoRoiStitching(Model());
}

bool CollageFixture::CanvasFullyWritten() const {
    const unsigned char* pixels = m_canvas->GetBuffer();
    const int pixelCount = m_canvas->GetBufferWidth() * m_canvas->GetBufferHeight();
    // Assumes 4 bytes per pixel, alpha last and no row padding: pixel 2 is judged by byte 11.
    for (int k = 0; k < pixelCount; ++k)
        if (pixels[4 * k + 3] == 0) return false;
    return true;
}

int CollageFixture::Count() { return Model()->m_pImgInfoList->TIVGetCount(); }

TIVImageInfoUnit* CollageFixture::Image(int position) {
    return static_cast<TIVImageInfoUnit*>(Model()->m_pImgInfoList->TIVGetAtPosition(position));
}

TIVRoiComponentUnit* CollageFixture::Component(int position) {
    return static_cast<TIVRoiComponentUnit*>(Model()->m_pRoiComponentList->TIVGetAtPosition(position));
}

TIVImgWindowDimension* CollageFixture::Cell(int position) {
    return static_cast<TIVImgWindowDimension*>(Model()->m_pCellList->TIVGetAtPosition(position));
}

int CollageFixture::Shown() {
    return *static_cast<int*>(m_controller.GetConfig()->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES));
}

Box CollageFixture::CentralHalf(const TIVImageInfoUnit& image) {
    // Integer division rounds down; a 200 x 160 photo gives {50, 40, 100, 80}.
    return {image.m_nImgWidth / 4, image.m_nImgHeight / 4, image.m_nImgWidth / 2, image.m_nImgHeight / 2};
}

bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "{x " << box.x << ", y " << box.y << ", " << box.width << " x " << box.height << "}";
}

Box BoxOf(const TIVImgWindowDimension* rect) { return {rect->x_pos, rect->y_pos, rect->width, rect->height}; }

bool Inside(const TIVImgWindowDimension* rect, int width, int height) {
    // Null counts as outside, and touching the far edge is allowed: in a width of 200, x 150 with
    // width 50 passes and width 51 fails.
    return rect && rect->x_pos >= 0 && rect->y_pos >= 0 && rect->width > 0 && rect->height > 0 &&
           rect->x_pos + rect->width <= width && rect->y_pos + rect->height <= height;
}

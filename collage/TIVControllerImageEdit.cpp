// Edits that change which pictures the collage shows: replacing the picture of
// one cell, adding a picture and deleting one. A photo that cannot be brought
// in leaves the collage as it was.
#include "collage/TIVController.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "pixel/TIVMediaUtility.h"
#include "ranking/TIVImgRankerEdgeFilter.h"
#include "ranking/TIVImgRankerObjFilter.h"
#include "roi/TIVROISelector.h"

namespace {

void AttachPicture(TIVImageInfoUnit* image, TIVBuffer* decoded) {
    image->m_pImgBuffer = decoded;
    image->m_nImgWidth = decoded->GetBufferWidth();
    image->m_nImgHeight = decoded->GetBufferHeight();
}

// Replaces the image's ROI with {width, height, x, y}; the canvas fields stay 0.
void SetRoi(TIVImageInfoUnit* image, int x, int y, int width, int height) {
    delete image->m_pFinalROIDimension;
    image->m_pFinalROIDimension = new TIVImgWindowDimension();
    image->m_pFinalROIDimension->width = width;
    image->m_pFinalROIDimension->height = height;
    image->m_pFinalROIDimension->x_pos = x;
    image->m_pFinalROIDimension->y_pos = y;
    image->m_fRoiAspectRatio = static_cast<float>(width) / static_cast<float>(height);
}

int CountOf(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : 0; }

void SetFaces(TIVImgRankerImageInfo* ranking, TIVCollectionUtility* faces) {
    TIVDeleteList(ranking->m_pFaceList);
    ranking->m_pFaceList = faces;
}

// The ROI around the faces the host detector finds; the whole photo when their
// union is unusable. The face list is dropped by the selector when its only
// face is small and shows no skin.
void ChooseFaceRoi(TIVImageInfoUnit* image, TIVConfig* config, TIVROISelector& selector, void* hostContext) {
    e_TIVReturn status = TIV_RETURN_SUCCESS;
    TIVImgRankerObjFilter faceFilter(config);
    SetFaces(image->m_pRankerInfo, faceFilter.ImgDetectFaces(image, status, hostContext));
    if (CountOf(image->m_pRankerInfo->m_pFaceList) < 1) return;
    int x = 0, y = 0, width = 0, height = 0;
    const int found = selector.TIVROISelectorGetExtremeDimensions(image, x, y, width, height);
    if (found == 1 && x >= 0 && y >= 0 && width > 0 && height > 0) {
        SetRoi(image, x, y, width, height);
    } else {
        TIVDebugMsgFlow("something wrong in TIVROISelectorGetExtremeDimensions");
        SetRoi(image, 0, 0, image->m_nImgWidth, image->m_nImgHeight);
    }
    image->m_pRankerInfo->m_nFaceScore = CountOf(image->m_pRankerInfo->m_pFaceList);
}

// The edge-projection ROI, run on this thread; its content rectangles become
// the image's faces.
int ChooseEdgeRoi(TIVImageInfoUnit* image, TIVConfig* config, TIVCollectionUtility* candidates) {
    // A loaded collage may be edited before any ROI selection built the grey table.
    TIVImgRankerEdgeFilter::TIVCreateRGB565ToGreyLUT();
    TIVImgRankerEdgeFilter edgeFilter(config);
    TIVImgWindowDimension roi;
    TIVImgWindowDimension core;
    float density = 0.0f;
    const int result = edgeFilter.TIVExtractROI(image, &roi, &core, candidates, &density);
    SetRoi(image, roi.x_pos, roi.y_pos, roi.width, roi.height);
    SetFaces(image->m_pRankerInfo, candidates);
    image->m_pRankerInfo->m_nFaceScore = CountOf(candidates);
    return result;
}

}   // namespace

TIVBuffer* TIVController::DecodeNewPicture(const char* path) {
    TIVMediaUtility media;
    media.TIVConstruct();
    media.TIVSetRotation(0);
    const e_TIVBufferPixelFormat format =
        static_cast<e_TIVBufferPixelFormat>(ConfigValue(TIV_CONFIG_PIXEL_FORMAT));
    TIVBuffer* decoded = media.TIVDecode(path, format, true, m_pHostContext);
    if (!decoded) TIVDebugMsgException("could not decode the new picture %s", path);
    return decoded;
}

// As in ROI selection, but for one picture on the calling thread: faces first
// when detection is on, the edge projection when no usable face remains.
int TIVController::FindNewPictureRoi(TIVImageInfoUnit* image) {
    TIVROISelector selector(m_pTIVConfig);
    if (ConfigFlag(TIV_CONFIG_FACE_DETECTION)) ChooseFaceRoi(image, m_pTIVConfig, selector, m_pHostContext);
    int result = 1;
    if (CountOf(image->m_pRankerInfo->m_pFaceList) < 1)
        result = ChooseEdgeRoi(image, m_pTIVConfig, NewList());
    selector.TIVCreateFaceListWrtImage(image);
    return result;
}

int TIVController::DoReplaceROI(TIVImageAnalysisInfo* info, const char* path, int index) {
    TIVDebugMsgFlow("DoReplaceROI: DoReplaceROI %s %d", path ? path : "", index);
    if (!path || !IsEditable(info, index)) {
        TIVDebugMsgException("DoReplaceROI: no image at %d or no path", index);
        return -1;
    }
    SortIntoCells(info);
    TIVImageInfoUnit* image = ImageAt(info, index);
    TIVDebugMsgFlow("DoReplaceROI: TIVDecode ++");
    TIVBuffer* decoded = DecodeNewPicture(path);
    if (!decoded) return -2;

    delete[] image->m_pFilePath;
    image->m_pFilePath = TIVStringUtility::TIVStrdup(path);
    DetachHostPixels(image);
    delete image->m_pImgBuffer;
    AttachPicture(image, decoded);
    delete image->m_pFinalROIDimension;
    image->m_pFinalROIDimension = nullptr;
    TIVDeleteList(image->m_pRankerInfo->m_pFaceList);
    image->m_pRankerInfo->m_pFaceList = nullptr;
    TIVDeleteList(image->m_pRankerInfo->m_pFixedFaceList);
    image->m_pRankerInfo->m_pFixedFaceList = nullptr;
    FindNewPictureRoi(image);
    m_pRoiSelector->TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(image);

    TIVRoiComponentUnit* component = ComponentAt(info, index);
    CopyRectangle(component->m_pInitialRoiDimension, image->m_pFinalROIDimension);
    CopyRectangle(component->m_pRoiDimension, image->m_pFinalROIDimension);
    CopyFaceList(component->m_pFaceList, image->m_pRankerInfo->m_pFaceList);
    CopyFaceList(component->m_pFixedFaceList, image->m_pRankerInfo->m_pFixedFaceList);
    ResetAllToSnapshots(info, true, "DoReplaceROI Reseting image info index = %d file %s");
    const int result = m_pRoiSelector->TIVROISelectorModifyOverLapRegion(info);
    TIVDebugMsgFlow("DoReplaceROI TIVROISelectorModifyOverLapRegion return %d", result);
    return result;
}

// The new picture is decoded and its ROI found before the collage is touched,
// so a picture that cannot be used leaves the collage editable as it was.
int TIVController::DoAddImage(TIVImageAnalysisInfo* info, const char* path) {
    TIVDebugMsgFlow("DoAddImage %s", path ? path : "");
    if (!path || !info || !info->m_pImgInfoList || !m_pTIVConfig) return -1;
    TIVBuffer* decoded = DecodeNewPicture(path);
    if (!decoded) return -2;
    TIVImageInfoUnit* image = NewImageRecord(path, 0);
    AttachPicture(image, decoded);
    const int found = FindNewPictureRoi(image);
    if (found != 1) {
        TIVDebugMsgException("DoAddImage: no ROI for %s (%d)", path, found);
        DetachHostPixels(image);
        delete image;
        return found;
    }

    info->m_pImgInfoList->TIVInsertItem(image);
    const int count = info->m_pImgInfoList->TIVGetCount();
    m_pTIVConfig->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES) + 1);
    if (info->m_pCellList) info->m_pCellList->TIVRemoveAll();
    __DoRoiComponentCleanUp(info);
    ForgetCells(info);
    info->SetNumImgtoProcess(count);
    return found;
}

int TIVController::DoDeleteImage(TIVImageAnalysisInfo* info, int index) {
    TIVDebugMsgFlow("DoDeleteImage %d", index);
    TIVCollectionUtility* images = info ? info->m_pImgInfoList : nullptr;
    if (!images || !m_pTIVConfig || index < 0 || index >= images->TIVGetCount()) {
        TIVDebugMsgException("DoDeleteImage: no image at %d", index);
        return -1;
    }
    DetachHostPixels(ImageAt(info, index));
    images->TIVRemoveAt(index);
    TIVDeleteList(info->m_pCellList);
    info->m_pCellList = nullptr;
    __DoRoiComponentCleanUp(info);
    m_pTIVConfig->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES) - 1);
    info->SetNumImgtoProcess(images->TIVGetCount());
    ForgetCells(info);
    return 1;
}

#include "ranking/TIVImgRankerObjFilter.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "pixel/TIVMediaUtility.h"

namespace {

// Density that marks a repeated image (see the quality and preference filters).
constexpr float kRepeatedDensity = -1.0f;

// True when a side of length `length` starting at `start` shares no pixel with
// [0, limit); computed wide, since the host's rectangles are untrusted.
bool MissesImage(int start, int length, int limit) {
    return start >= limit || static_cast<long long>(start) + length <= 0;
}

// A rectangle the host's detector reports cannot be a face of this image when
// it has no area, is not strictly smaller than the image, or lies wholly
// outside it; the later face arithmetic relies on faces near the image.
bool IsInvalidFace(const TIVImgWindowDimension* face, const TIVImageInfoUnit* unit) {
    return face->width <= 0 || face->height <= 0 || face->width >= unit->m_nImgWidth ||
           face->height >= unit->m_nImgHeight || MissesImage(face->x_pos, face->width, unit->m_nImgWidth) ||
           MissesImage(face->y_pos, face->height, unit->m_nImgHeight);
}

// Decodes `unit` in the configured format when it has no buffer yet and
// records the buffer's size: the step every examined image goes through,
// whether or not its faces are wanted. 1, or -2 with the failure logged.
e_TIVReturn DecodeAndSize(TIVImageInfoUnit* unit, TIVMediaUtility& media, TIVConfig* config,
                          void* hostContext) {
    if (!unit->m_pFilePath) {
        TIVDebugMsgException("pszFilePath is NULL \n");
        return TIV_RETURN_FAILURE;
    }
    media.TIVSetRotation(unit->m_nRotation);
    if (!unit->m_pImgBuffer) {
        const e_TIVBufferPixelFormat format =
            *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
        unit->m_pImgBuffer = media.TIVDecode(unit->m_pFilePath, format, true, hostContext);
        if (!unit->m_pImgBuffer) {
            TIVDebugMsgException("pImgBitmap is NULL\n");
            return TIV_RETURN_FAILURE;
        }
    }
    const int width = unit->m_pImgBuffer->GetBufferWidth();
    const int height = unit->m_pImgBuffer->GetBufferHeight();
    if (width < 1 || height < 1) {
        TIVDebugMsgException("ImgDetectFaces:bufferwidth %d or bufferHeight %d is invalid", width, height);
        return TIV_RETURN_FAILURE;
    }
    unit->m_nImgWidth = width;
    unit->m_nImgHeight = height;
    return TIV_RETURN_SUCCESS;
}

void LogScores(TIVCollectionUtility* list) {
    const int count = list->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        const TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(i));
        if (!unit || !unit->m_pRankerInfo) continue;
        TIVDebugMsgFlow("Face detect: Path =%s and Score=%d ", unit->m_pFilePath ? unit->m_pFilePath : "",
                        unit->m_pRankerInfo->m_nFaceScore);
    }
}

}  // namespace

int TIVImgRankerObjFilter::ImgRankByObject(TIVImageAnalysisInfo* info, void* hostContext) {
    if (!info) return -1;
    TIVCollectionUtility* list = info->m_pImgInfoList;
    if (!list || !m_pTIVConfig) return -2;
    const int target = *static_cast<int*>(m_pTIVConfig->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES));
    int found = 0;
    for (int i = 0; i < info->m_nImgToProcess; ++i) {
        TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(i));
        if (!unit || !unit->m_pRankerInfo) continue;
        TIVImgRankerImageInfo* ranker = unit->m_pRankerInfo;
        if (!unit->m_bRoiExtracted) {
            TIVDeleteList(ranker->m_pFaceList);
            ranker->m_pFaceList = nullptr;
        }
        if (ranker->m_fEdgeDensity != kRepeatedDensity && !unit->m_bRoiExtracted) {
            e_TIVReturn status = TIV_RETURN_SUCCESS;
            TIVCollectionUtility* faces = ImgDetectFaces(unit, status, hostContext);
            if (status != TIV_RETURN_SUCCESS) return status;
            if (faces) {
                ranker->m_nFaceScore = faces->TIVGetCount();
                ranker->m_pFaceList = faces;
                if (++found == target) break;
            }
        } else {
            TIVMediaUtility media;
            const e_TIVReturn status = DecodeAndSize(unit, media, m_pTIVConfig, hostContext);
            if (status != TIV_RETURN_SUCCESS) return status;
        }
    }
    list->TIVSortList(TIVImageInfoUnit::TIVObjectComparer);
    LogScores(list);
    return 1;
}

TIVCollectionUtility* TIVImgRankerObjFilter::ImgDetectFaces(TIVImageInfoUnit* unit, e_TIVReturn& status,
                                                            void* hostContext) {
    status = TIV_RETURN_FAILURE;
    if (!unit || !m_pTIVConfig) return nullptr;
    TIVMediaUtility media;
    status = DecodeAndSize(unit, media, m_pTIVConfig, hostContext);
    if (status != TIV_RETURN_SUCCESS) return nullptr;
    if (!*static_cast<bool*>(m_pTIVConfig->GetConfig(TIV_CONFIG_FACE_DETECTION))) return nullptr;

    TIVCollectionUtility* faces = media.TIVFaceDetect(unit->m_pImgBuffer, unit->m_pFilePath, hostContext);
    TIVRemoveInvalidFaces(faces, unit);
    if (faces && faces->TIVGetCount() < 1) {
        TIVDeleteList(faces);
        return nullptr;
    }
    return faces;
}

void TIVImgRankerObjFilter::TIVRemoveInvalidFaces(TIVCollectionUtility* faces, TIVImageInfoUnit* unit) {
    if (!faces || !unit) return;
    const int count = faces->TIVGetCount();
    for (int i = count - 1; i >= 0; --i) {
        const TIVImgWindowDimension* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        if (!face || !IsInvalidFace(face, unit)) continue;
        TIVDebugMsgFlow("TIVRemoveInvalidFaces invalid face removed from index = %d count = %d", i,
                        faces->TIVGetCount());
        faces->TIVRemoveAt(i);
    }
}

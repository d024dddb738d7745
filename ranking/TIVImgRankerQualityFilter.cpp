/*
 * Decodes the leading images of the list, runs the edge-projection search on each and orders the
 * list by the density found. Each image's results go into its own record, which the sorts and the
 * repeat marking then read, so the whole search loop must finish before the first sort. Repeats
 * are recognised by exactly equal density alone, without comparing pixels.
 */
#include "ranking/TIVImgRankerQualityFilter.h"

#include <algorithm>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "pixel/TIVMediaUtility.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

// Marks of a repeated image.
constexpr float kRepeatedDensity = -1.0f;
constexpr int kRepeatedScore = -3;

TIVImgRankerImageInfo* RankerInfoAt(TIVCollectionUtility* list, int pos) {
    const TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(pos));
    return unit ? unit->m_pRankerInfo : nullptr;
}

// Decodes `unit` as RGB565 with its rotation, replacing (and detaching) any
// wrapper it held before. False when the host cannot decode the file.
bool DecodeAsRgb565(TIVImageInfoUnit* unit, void* hostContext) {
    TIVMediaUtility media;
    media.TIVSetRotation(unit->m_nRotation);
    TIVBuffer* image = media.TIVDecode(unit->m_pFilePath, TIV_PIXEL_FORMAT_RGB565, true, hostContext);
    // Decoding comes before the old wrapper is touched, so a failure leaves the unit's buffer as
    // it was.
    if (!image) return false;
    if (unit->m_pImgBuffer) unit->m_pImgBuffer->SetBufferPointer(nullptr);
    delete unit->m_pImgBuffer;
    unit->m_pImgBuffer = image;
    return true;
}

// Runs the edge-projection search on `unit` and stores its ROI, faces and
// density as the image's ranking result (earlier results are released).
void StoreEdgeRanking(TIVImageInfoUnit* unit, TIVConfig* config) {
    TIVImgWindowDimension roi;
    TIVImgWindowDimension core;
    float density = 0.0f;
    TIVCollectionUtility* faces = new TIVCollectionUtility();
    faces->TIVConstruct();
    TIVImgRankerEdgeFilter(config).TIVExtractROI(unit, &roi, &core, faces, &density);

    TIVImgRankerImageInfo* ranker = unit->m_pRankerInfo;
    ranker->m_fEdgeDensity = density;
    // TIVROISelector::SelectROI skips its own search for an image with this flag set, so the ROI
    // stored below is the one it goes on with.
    unit->m_bRoiExtracted = true;
    ranker->m_nFaceScore = 1;
    TIVDeleteList(ranker->m_pFaceList);
    // The record takes over the new list, which is why it is not deleted here.
    ranker->m_pFaceList = faces;
    delete unit->m_pFinalROIDimension;
    unit->m_pFinalROIDimension = new TIVImgWindowDimension(roi);
    unit->m_fRoiAspectRatio = static_cast<float>(roi.width) / static_cast<float>(roi.height);
}

}  // namespace

int TIVImgRankerQualityFilter::ImgRankByQuality(TIVImageAnalysisInfo* info, void* hostContext) {
    if (!info) {
        TIVDebugMsgException("ImgRankByQuality:pImgAnalysisInfo is null\n");
        return -2;
    }
    TIVCollectionUtility* list = info->m_pImgInfoList;
    if (!list || !m_pTIVConfig) return -2;
    // With 4 output images and 7 still to process, 7 are searched; with 4 and 2, 4 are.
    const int n = std::max(*static_cast<int*>(m_pTIVConfig->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES)),
                           info->m_nImgToProcess);
    for (int i = 0; i < n; ++i) {
        TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(i));
        if (!unit || !unit->m_pRankerInfo) continue;
        // Images handled before the failure keep their new results.
        if (!DecodeAsRgb565(unit, hostContext)) return -2;
        StoreEdgeRanking(unit, m_pTIVConfig);
    }
    list->TIVSortList(TIVImageInfoUnit::TIVContrastComparer);
    removeRepeatedImages(list);
    // Marking lowers densities to -1.0 in the middle of the list, so a second sort is needed to
    // move the repeats behind the rest.
    list->TIVSortList(TIVImageInfoUnit::TIVContrastComparer);
    info->m_nImgToProcess = *static_cast<int*>(m_pTIVConfig->GetConfig(TIV_CONFIG_NUM_INPUT_IMAGES));
    return 1;
}

int TIVImgRankerQualityFilter::removeRepeatedImages(TIVCollectionUtility* list) {
    const int count = list ? list->TIVGetCount() : 0;
    int i = 0;
    while (i < count) {
        const TIVImgRankerImageInfo* reference = RankerInfoAt(list, i++);
        // Zero and negative densities never start a run, so images already marked -1.0 keep the
        // score that tells why.
        if (!reference || !(reference->m_fEdgeDensity > 0.0f)) continue;
        const float density = reference->m_fEdgeDensity;
        // The first of a run stays unmarked. Densities 5, 5, 5, 3 become 5, -1, -1, 3: the scan
        // stops at 3, which the outer loop then takes as the next reference.
        for (; i < count; ++i) {
            TIVImgRankerImageInfo* next = RankerInfoAt(list, i);
            if (!next || next->m_fEdgeDensity != density) break;
            next->m_fEdgeDensity = kRepeatedDensity;
            next->m_nFaceScore = kRepeatedScore;
        }
    }
    return 1;
}

// ROI selection: face-based ROIs on the calling thread, edge-projection ROIs
// on a pool of four workers, then the images' orientation counts.
#include "roi/TIVROISelector.h"

#include <unistd.h>

#include <algorithm>

#include "core/TIVCollectionUtility.h"
#include "core/TIVJobWorker.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

std::atomic<int32_t> TIVROISelector::gRemainingFDCount(0);

namespace {

typedef TIVImgWindowDimension Rect;

// Edge-projection searches run in parallel on this many workers.
const int kPoolSize = 4;
// How often the selector looks whether every posted search has answered.
const unsigned kResultPollMicroseconds = 5000;

// Orientation thresholds on the ROI aspect ratio, by canvas shape.
const float kLandscapeCanvasTallBelow = 0.85f;
const float kPortraitCanvasWideAbove = 1.0f;
const float kPortraitCanvasSquareFrom = 0.7f;
const float kSquareCanvasWideAbove = 1.7f;
const float kSquareCanvasSquareFrom = 0.8f;
// On small square collages with one tall image, wide ROIs keep this
// percentage of their height as width, so that the layout fits them.
const int kNarrowedWidthPercent = 70;

TIVImageInfoUnit* ImageAt(TIVCollectionUtility* images, int pos) {
    return static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(pos));
}

int CountOf(TIVCollectionUtility* list) { return list ? std::max(list->TIVGetCount(), 0) : 0; }

Rect WholeImage(const TIVImageInfoUnit* image) {
    Rect whole;
    whole.width = image->m_nImgWidth;
    whole.height = image->m_nImgHeight;
    return whole;
}

// Replaces the image's ROI with the four geometry fields of `roi` and sets
// its aspect ratio.
void SetRoi(TIVImageInfoUnit* image, const Rect& roi) {
    delete image->m_pFinalROIDimension;
    Rect* stored = new Rect();
    stored->width = roi.width;
    stored->height = roi.height;
    stored->x_pos = roi.x_pos;
    stored->y_pos = roi.y_pos;
    image->m_pFinalROIDimension = stored;
    image->m_fRoiAspectRatio = static_cast<float>(roi.width) / roi.height;
}

void SetScore(TIVImageInfoUnit* image, int score) {
    if (image->m_pRankerInfo) image->m_pRankerInfo->m_nFaceScore = score;
}

bool HasFaceList(const TIVImageInfoUnit* image) {
    return image->m_pRankerInfo && image->m_pRankerInfo->m_pFaceList;
}

bool IsRunning(const TIVJobWorker* worker) { return worker->m_nThreadId != -1; }

// Pool workers answer no one and are deleted by the selector, not by their thread.
int StartWorker(TIVJobWorker* worker) {
    return worker->TIVCreateThread(nullptr, "TIVROIExtraction", worker);
}

int StartPool(TIVJobWorker* workers[]) {
    for (int k = 0; k < kPoolSize; ++k) {
        workers[k] = new TIVJobWorker();
        workers[k]->m_bDeleteOnExit = false;
    }
    for (int k = 0; k < kPoolSize; ++k)
        if (StartWorker(workers[k]) != 1) return -2;
    return 1;
}

void StopPool(TIVJobWorker* workers[]) {
    for (int k = 0; k < kPoolSize; ++k) {
        if (!IsRunning(workers[k])) continue;
        workers[k]->m_bExit = true;
        workers[k]->TIVJoin(workers[k]->m_nThreadId, nullptr);
    }
    for (int k = 0; k < kPoolSize; ++k) {
        delete workers[k];
        workers[k] = nullptr;
    }
}

void WaitForPoolResults() {
    while (TIVROISelector::gRemainingFDCount.load() > 0) usleep(kResultPollMicroseconds);
    TIVDebugMsgFlow("waiting OVER");
}

}  // namespace

TIVROISelector::TIVROISelector(TIVConfig* config)
    : m_nMinX(-1), m_nMaxX(-1), m_nMinY(-1), m_nMaxY(-1), m_pTIVConfig(config) {}

TIVROISelector::TIVROISelector(const char*, int, TIVConfig* config) : TIVROISelector(config) {}

int TIVROISelector::SelectROI(TIVImageAnalysisInfo* info) {
    int n, width, height;
    CanvasConfig(n, width, height);
    const bool faceDetection = ConfigValue(TIV_CONFIG_FACE_DETECTION) != 0;
    if (!info || !info->m_pImgInfoList) return -1;
    info->m_nPortraitCount = 0;
    info->m_nLandscapeCount = 0;
    info->m_nSquareCount = 0;
    TIVDebugMsgFlow("Canvas width = %d height = %d", width, height);

    TIVJobWorker* workers[kPoolSize] = {};
    if (StartPool(workers) != 1) {
        StopPool(workers);
        return -2;
    }
    const int images = std::min(n, CountOf(info->m_pImgInfoList));
    int requests = 0;
    int result = 1;
    for (int i = 0; i < images && result == 1; ++i) {
        TIVImageInfoUnit* image = ImageAt(info->m_pImgInfoList, i);
        if (image->m_bRoiExtracted) {
            TIVDebugMsgFlow("ROI already extracted");
            SetScore(image, 1);
        } else {
            if (faceDetection) ChooseFaceRoi(image);
            if (!faceDetection || !HasFaceList(image))
                result = RequestEdgeRoi(workers, requests, image);
        }
        ResetExtremes();
    }
    // Requests already posted are answered before the pool stops, also after
    // a failed start, so that no result is lost and the counter returns to 0.
    WaitForPoolResults();
    StopPool(workers);
    if (result != 1) return -2;

    for (int i = 0; i < images; ++i) {
        TIVImageInfoUnit* image = ImageAt(info->m_pImgInfoList, i);
        TIVCreateFaceListWrtImage(image);
        ClassifyRoi(info, image, width, height);
    }
    if (n <= 3 && width == height && info->m_nPortraitCount == 1) NarrowWideRois(info, images);
    TIVDebugMsgFlow("Vertical Cell Count = %d Horizontal cell Count = %d Square cell count = %d",
                    info->m_nPortraitCount, info->m_nLandscapeCount, info->m_nSquareCount);
    return 1;
}

// The face-based ROI, or the whole image when the faces give none.
void TIVROISelector::ChooseFaceRoi(TIVImageInfoUnit* image) {
    int x = 0, y = 0, w = 0, h = 0;
    const int r = TIVROISelectorGetExtremeDimensions(image, x, y, w, h);
    Rect roi = WholeImage(image);
    if (r == 1 && x >= 0 && y >= 0 && w > 0 && h > 0) {
        roi.x_pos = x;
        roi.y_pos = y;
        roi.width = w;
        roi.height = h;
    } else {
        TIVDebugMsgFlow("something wrong in TIVROISelectorGetExtremeDimensions");
    }
    SetRoi(image, roi);
    SetScore(image, 1);
}

void TIVROISelector::TIVExtractEdgeRoi(TIVConfig* config, TIVImageInfoUnit* image) {
    TIVImgRankerEdgeFilter filter(config);
    TIVImgWindowDimension roi;
    TIVImgWindowDimension core;
    TIVCollectionUtility* candidates = new TIVCollectionUtility();
    candidates->TIVConstruct();
    float density = 0.0f;
    filter.TIVExtractROI(image, &roi, &core, candidates, &density);
    TIVUpdateROIResult(image, roi, core, candidates, density);
}

// Posts one edge-projection search, round robin over the pool. A request that
// cannot be queued is answered at once as a failed search, so the wait for
// results still ends. -2 only when a stopped worker cannot be started again.
int TIVROISelector::RequestEdgeRoi(TIVJobWorker* workers[], int& requests,
                                   TIVImageInfoUnit* image) {
    TIVImgRankerEdgeFilter::TIVCreateRGB565ToGreyLUT();
    TIVJobWorker* worker = workers[requests % kPoolSize];
    if (!IsRunning(worker) && StartWorker(worker) != 1) return -2;
    ++gRemainingFDCount;
    TIVConfig* config = m_pTIVConfig;
    TIVDebugMsgFlow("POSTING ROI EXTRACTION MSG");
    if (worker->TIVPostJob([config, image] { TIVExtractEdgeRoi(config, image); }) != 1) {
        TIVDebugMsgException("ROI extraction request not posted for %s", image->m_pFilePath);
        TIVUpdateROIResult(image, Rect(), Rect(), nullptr, 0.0f);
        return 1;
    }
    ++requests;
    return 1;
}

int TIVROISelector::TIVUpdateROIResult(TIVImageInfoUnit* image, TIVImgWindowDimension roi,
                                       TIVImgWindowDimension, TIVCollectionUtility* faces, float) {
    TIVImgRankerImageInfo* ranker = image ? image->m_pRankerInfo : nullptr;
    if (ranker) {
        ranker->m_nFaceScore = CountOf(faces) > 0 ? TIVImgRankerImageInfo::kEdgeCandidateScore : 0;
        TIVDeleteList(ranker->m_pFaceList);
        ranker->m_pFaceList = faces;
    } else {
        TIVDeleteList(faces);
    }
    if (image) {
        // A failed search leaves the ROI empty; the later stages need a real one.
        if (roi.width < 1 || roi.height < 1) roi = WholeImage(image);
        SetRoi(image, roi);
        TIVDebugMsgFlow("TIVUpdateROIResult  ROI of NON FACE image %s is %d %d %d %d",
                        image->m_pFilePath, roi.width, roi.height, roi.x_pos, roi.y_pos);
    }
    // The last write: once the count reaches 0 the selector goes on.
    const int remaining = --gRemainingFDCount;
    TIVDebugMsgFlow("TIVUpdateROIResult  remaining = %d", remaining);
    return 1;
}

void TIVROISelector::ClassifyRoi(TIVImageAnalysisInfo* info, TIVImageInfoUnit* image,
                                 int canvasWidth, int canvasHeight) {
    const float ar = image->m_fRoiAspectRatio;
    bool wide, square;
    if (canvasWidth > canvasHeight) {
        wide = ar > static_cast<double>(canvasWidth) / canvasHeight;
        square = !wide && !(ar < kLandscapeCanvasTallBelow);
    } else if (canvasWidth < canvasHeight) {
        wide = ar > kPortraitCanvasWideAbove;
        square = !wide && ar >= kPortraitCanvasSquareFrom;
    } else {
        wide = ar > kSquareCanvasWideAbove;
        square = !wide && ar >= kSquareCanvasSquareFrom;
    }
    if (wide) ++info->m_nLandscapeCount;
    else if (square) ++info->m_nSquareCount;
    else ++info->m_nPortraitCount;

    const Rect roi = image->m_pFinalROIDimension ? *image->m_pFinalROIDimension : Rect();
    TIVDebugMsgFlow("Final ROI image = %s ROI [%d %d %d %d] image width = %d image height = %d "
                    "imgAs Ratio = %f cellRoi = %f",
                    image->m_pFilePath, roi.x_pos, roi.y_pos, roi.width, roi.height,
                    image->m_nImgWidth, image->m_nImgHeight,
                    static_cast<double>(image->m_nImgWidth) / image->m_nImgHeight, ar);
}

// Wide ROIs become narrower (starting at their first face, or a quarter in
// from the left), never reaching past the photo's right edge.
void TIVROISelector::NarrowWideRois(TIVImageAnalysisInfo* info, int images) {
    for (int i = 0; i < images; ++i) {
        TIVImageInfoUnit* image = ImageAt(info->m_pImgInfoList, i);
        Rect* roi = image->m_pFinalROIDimension;
        if (!roi || roi->width <= roi->height) continue;
        const int newW = roi->height * kNarrowedWidthPercent / 100;
        if (HasFaceList(image) && CountOf(image->m_pRankerInfo->m_pFaceList) > 0) {
            TIVDebugMsgFlow("ROI Updated OLD X = %d %s", roi->x_pos, image->m_pFilePath);
            roi->x_pos += static_cast<Rect*>(image->m_pRankerInfo->m_pFaceList->TIVGetAtPosition(0))->x_pos;
            TIVDebugMsgFlow("ROI Updated new X = %d", roi->x_pos);
        } else {
            roi->x_pos += newW / 2;
        }
        roi->x_pos = std::min(roi->x_pos, image->m_nImgWidth - newW);
        roi->width = newW;
        image->m_fRoiAspectRatio = static_cast<float>(newW) / roi->height;
        TIVDebugMsgFlow("ROI Updated");
    }
}

void TIVROISelector::ResetExtremes() {
    m_nMinX = -1;
    m_nMaxX = -1;
    m_nMinY = -1;
    m_nMaxY = -1;
}

void TIVROISelector::CanvasConfig(int& images, int& width, int& height) const {
    images = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    width = ConfigValue(TIV_CONFIG_COLLAGE_WIDTH);
    height = ConfigValue(TIV_CONFIG_COLLAGE_HEIGHT);
}

// Numbers, switches and the pixel format read as int; 0 without a configuration.
int TIVROISelector::ConfigValue(e_TIVConfigParam key) const {
    void* field = m_pTIVConfig ? m_pTIVConfig->GetConfig(key) : nullptr;
    if (!field) return 0;
    switch (key) {
        case TIV_CONFIG_STITCHING:
        case TIV_CONFIG_FACE_DETECTION:
        case TIV_CONFIG_RANDOM_PLACEMENT: return *static_cast<bool*>(field) ? 1 : 0;
        case TIV_CONFIG_PIXEL_FORMAT: return *static_cast<e_TIVBufferPixelFormat*>(field);
        default: return *static_cast<int*>(field);
    }
}

// Panning and zooming one picture inside its cell: both move or resize the
// image's ROI inside the decoded photo, never the cell, and record the change
// in the image's snapshot so that successive edits accumulate.
#include "collage/TIVController.h"

#include <cstdint>
#include <cstdlib>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "roi/TIVROISelector.h"

namespace {

// The largest zoom step, in percent of the ROI's sides.
constexpr int kMaxResizeStepPercent = 10;
// Sides that a step would leave unchanged move by this many pixels instead.
constexpr int kMinResizeStepPixels = 2;
// A shrinking ROI must keep more than this percentage of the photo's area.
constexpr int kMinAreaPercent = 9;

void SetPosition(TIVImgWindowDimension* rect, int x, int y) {
    rect->x_pos = x;
    rect->y_pos = y;
}

void SetGeometry(TIVImgWindowDimension* rect, int x, int y, int width, int height) {
    SetPosition(rect, x, y);
    rect->width = width;
    rect->height = height;
}

void LogFace(const char* when, const TIVImgWindowDimension* face) {
    TIVDebugMsgFlow("%s face x = %d y = %d width = %d height = %d", when, face->x_pos, face->y_pos,
                    face->width, face->height);
}

// Moves face k of the image and of its snapshot by (dx, dy), so both stay
// relative to the moved ROI. With `clampAtZero` a coordinate of the image's
// face that falls left of or above the ROI is set to 0 in both.
void MoveFaces(TIVCollectionUtility* faces, TIVCollectionUtility* snapshotFaces, int dx, int dy,
               bool clampAtZero) {
    for (int k = 0; k < faces->TIVGetCount(); ++k) {
        TIVImgWindowDimension* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(k));
        TIVImgWindowDimension* recorded =
            snapshotFaces ? static_cast<TIVImgWindowDimension*>(snapshotFaces->TIVGetAtPosition(k)) : nullptr;
        LogFace("before", face);
        const bool clampX = clampAtZero && face->x_pos + dx < 0;
        const bool clampY = clampAtZero && face->y_pos + dy < 0;
        face->x_pos = clampX ? 0 : face->x_pos + dx;
        face->y_pos = clampY ? 0 : face->y_pos + dy;
        if (recorded) {
            recorded->x_pos = clampX ? 0 : recorded->x_pos + dx;
            recorded->y_pos = clampY ? 0 : recorded->y_pos + dy;
        }
        LogFace("after", face);
    }
}

// The faces of the edited image follow its ROI when it has any; `announce`,
// when given, is traced first.
void FollowWithFaces(TIVImageInfoUnit* image, TIVRoiComponentUnit* component, int dx, int dy,
                     bool clampAtZero, const char* announce) {
    TIVImgRankerImageInfo* ranking = image->m_pRankerInfo;
    if (!ranking || ranking->m_nFaceScore <= 0 || !ranking->m_pFaceList) return;
    if (announce) TIVDebugMsgFlow("%s", announce);
    MoveFaces(ranking->m_pFaceList, component->m_pFaceList, dx, dy, clampAtZero);
}

// New start of a side of length `length` at `origin` moved by `delta`, kept
// inside [0, limit]; any offset the host sends is taken without overflow.
int TranslatedStart(int origin, int delta, int length, int limit, const char* axis) {
    if (delta == 0) return origin;
    int64_t start = static_cast<int64_t>(origin) + delta;
    if (delta > 0 && start + length > limit) {
        start = limit - length;
        TIVDebugMsgFlow("DoRoiTranslation LIMITING %s", axis);
    } else if (delta < 0 && start < 0) {
        start = 0;
        TIVDebugMsgFlow("DoRoiTranslation LIMITING -%s", axis);
    }
    return static_cast<int>(start);
}

struct ResizedSize {
    int width;
    int height;
};

// The side change of one zoom step: p percent of `side`, at least the
// minimum step, signed by the direction.
int ResizeStep(int side, int percent, int sign) {
    const int step = sign * ((side * percent) / 100);
    return step == 0 ? sign * kMinResizeStepPixels : step;
}

// Both sides at `aspect` limited by the photo: a side that reaches the photo
// takes its size, and when the other side would then leave the photo that
// limit is applied instead, so the ROI always fits.
ResizedSize FitAtAspect(int photoWidth, int photoHeight, float aspect, bool widthFirst) {
    ResizedSize byWidth = {photoWidth, static_cast<int>(static_cast<float>(photoWidth) / aspect)};
    ResizedSize byHeight = {static_cast<int>(static_cast<float>(photoHeight) * aspect), photoHeight};
    if (widthFirst) return byWidth.height > photoHeight ? byHeight : byWidth;
    return byHeight.width > photoWidth ? byWidth : byHeight;
}

ResizedSize ResizedRoi(int width, int height, int photoWidth, int photoHeight, int value) {
    const bool smallStep = value > -kMaxResizeStepPercent && value < kMaxResizeStepPercent;
    const int percent = smallStep ? std::abs(value) : kMaxResizeStepPercent;
    const int sign = value >= 1 ? 1 : -1;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    ResizedSize size = {width + ResizeStep(width, percent, sign), height + ResizeStep(height, percent, sign)};
    if (size.width >= photoWidth) {
        size = FitAtAspect(photoWidth, photoHeight, aspect, true);
        TIVDebugMsgException("DoRoiResize  LOOP 1 %d %d", size.width, size.height);
    } else if (size.height >= photoHeight) {
        size = FitAtAspect(photoWidth, photoHeight, aspect, false);
        TIVDebugMsgException("DoRoiResize  LOOP 2 %d %d", size.width, size.height);
    } else {
        TIVDebugMsgException("DoRoiResize  LOOP 3 %d %d", size.width, size.height);
    }
    return size;
}

// Start of a resized side that keeps the centre, then kept inside the photo.
int CentredStart(int origin, int length, int newLength, int limit) {
    int start = origin + length / 2 - newLength / 2;
    if (start + newLength > limit) start = limit - newLength;
    return start < 0 ? 0 : start;
}

}   // namespace

int TIVController::DoRoiTranslation(TIVImageAnalysisInfo* info, int index, int dx, int dy) {
    if (dx == 0 && dy == 0) {
        TIVDebugMsgException("DoRoiTranslation  NO TRANSLATION both x,y are zero");
        return -2;
    }
    TIVDebugMsgFlow("DoRoiTranslation for index %d x = %d y = %d", index, dx, dy);
    if (!IsEditable(info, index)) {
        TIVDebugMsgException("DoRoiTranslation: no image at %d", index);
        return -1;
    }
    TIVImageInfoUnit* image = ImageAt(info, index);
    TIVRoiComponentUnit* component = ComponentAt(info, index);
    const TIVImgWindowDimension roi = *component->m_pRoiDimension;
    const int finalX = TranslatedStart(roi.x_pos, dx, roi.width, image->m_nImgWidth, "X");
    const int finalY = TranslatedStart(roi.y_pos, dy, roi.height, image->m_nImgHeight, "Y");
    if (finalX == roi.x_pos && finalY == roi.y_pos) {
        TIVDebugMsgException("DoRoiTranslation  NO TRANSLATION finalX = %d finalY = %d", finalX, finalY);
        return -2;
    }
    TIVDebugMsgFlow("DoRoiTranslation   TRANSLATION finalX = %d finalY = %d", finalX, finalY);
    ResetAllToSnapshots(info, false, "DoRoiTranslation Reseting image info index = %d file %s");
    SetPosition(image->m_pFinalROIDimension, finalX, finalY);
    FollowWithFaces(image, component, roi.x_pos - finalX, roi.y_pos - finalY, false,
                    "DoRoiTranslation Face co-ordinate adjustment");
    SetPosition(component->m_pRoiDimension, finalX, finalY);
    return FinishRoiEdit(info, index, "DoRoiTranslation TIVROISelectorModifyOverLapRegion return %d");
}

int TIVController::DoRoiResize(TIVImageAnalysisInfo* info, int index, int value) {
    TIVDebugMsgFlow("DoRoiResize for index %d value = %d", index, value);
    if (!IsEditable(info, index)) {
        TIVDebugMsgException("DoRoiResize: no image at %d", index);
        return -1;
    }
    TIVImageInfoUnit* image = ImageAt(info, index);
    TIVRoiComponentUnit* component = ComponentAt(info, index);
    const TIVImgWindowDimension roi = *component->m_pRoiDimension;
    const int photoWidth = image->m_nImgWidth;
    const int photoHeight = image->m_nImgHeight;
    TIVDebugMsgException("DoRoiResize  original wh %d %d", roi.width, roi.height);
    if (roi.width < 1 || roi.height < 1 || photoWidth < 1 || photoHeight < 1) {
        TIVDebugMsgException("DoRoiResize  ROI or image has no size");
        return -2;
    }
    const ResizedSize size = ResizedRoi(roi.width, roi.height, photoWidth, photoHeight, value);
    if (size.width == roi.width && size.height == roi.height) {
        TIVDebugMsgException("DoRoiResize  NO RESIZE new WH is same as old");
        return -2;
    }
    const int64_t area = static_cast<int64_t>(size.width) * size.height * 100 /
                         (static_cast<int64_t>(photoWidth) * photoHeight);
    if (value < 1 && area <= kMinAreaPercent) {
        TIVDebugMsgException("DoRoiResize  NO RESIZE ROI has become very small %d", static_cast<int>(area));
        return -2;
    }
    if (size.width < 1 || size.height < 1) {
        TIVDebugMsgException("DoRoiResize  width and height has become less than 0");
        return -2;
    }
    TIVDebugMsgFlow("DoRoiResize   RESIZE finalX = %d finalY = %d newW = %d newH = %d",
                    roi.x_pos + roi.width / 2 - size.width / 2, roi.y_pos + roi.height / 2 - size.height / 2,
                    size.width, size.height);
    const int finalX = CentredStart(roi.x_pos, roi.width, size.width, photoWidth);
    const int finalY = CentredStart(roi.y_pos, roi.height, size.height, photoHeight);
    ResetAllToSnapshots(info, false, "DoRoiResize Reseting image info index = %d file %s");
    SetGeometry(image->m_pFinalROIDimension, finalX, finalY, size.width, size.height);
    FollowWithFaces(image, component, roi.x_pos - finalX, roi.y_pos - finalY, true, nullptr);
    SetGeometry(component->m_pRoiDimension, finalX, finalY, size.width, size.height);
    return FinishRoiEdit(info, index, "DoRoiResize TIVROISelectorModifyOverLapRegion return %d");
}

// Without blending the edited picture is pasted last, on top of its
// neighbours, so the user sees all of the change.
int TIVController::FinishRoiEdit(TIVImageAnalysisInfo* info, int index, const char* logFormat) {
    const int result = m_pRoiSelector->TIVROISelectorModifyOverLapRegion(info);
    TIVDebugMsgFlow(logFormat, result);
    m_nPasteLastIndex = ConfigFlag(TIV_CONFIG_STITCHING) ? -1 : index;
    return result;
}

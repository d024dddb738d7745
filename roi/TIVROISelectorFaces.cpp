// The face-based ROI: the union of generously enlarged context boxes around
// the detected faces, widened for small subjects, and the image-coordinate
// copy of the faces.
#include "roi/TIVROISelector.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"

namespace {

// The faces' sizes are judged in a frame 640 pixels wide with the image's
// aspect ratio, so that the thresholds do not depend on the photo's resolution.
const int kReferenceWidth = 640;

struct ReferenceFrame {
    int height;     // refH
    float scaleX;   // sx
    float scaleY;   // sy
};

ReferenceFrame MakeReferenceFrame(int imgW, int imgH) {
    ReferenceFrame frame;
    frame.height = static_cast<int>(kReferenceWidth / (static_cast<float>(imgW) / imgH));
    frame.scaleX = static_cast<float>(kReferenceWidth) / imgW;
    frame.scaleY = static_cast<float>(frame.height) / imgH;
    return frame;
}

TIVImgWindowDimension* Face(TIVCollectionUtility* faces, int pos) {
    return static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(pos));
}

// -1 marks an extreme that no face has set yet.
void Extend(int32_t& extreme, int value, bool takeSmaller) {
    if (extreme == -1 || (takeSmaller ? value < extreme : value > extreme)) extreme = value;
}

}  // namespace

int TIVROISelector::TIVROISelectorGetExtremeDimensions(TIVImageInfoUnit* image, int& x, int& y,
                                                       int& width, int& height) {
    if (!image || !image->m_pRankerInfo) return 1;
    const int imgW = image->m_nImgWidth;
    const int imgH = image->m_nImgHeight;
    TIVCollectionUtility* faces = image->m_pRankerInfo->m_pFaceList;
    if (!faces) {
        x = 0;
        y = 0;
        width = imgW;
        height = imgH;
        return 1;
    }
    // Faces on an image of unknown size cannot be framed.
    if (imgW < 1 || imgH < 1) return -2;
    const int faceCount = faces->TIVGetCount();
    int detectedWidth = 0;
    int detectedHeight = 0;
    if (faceCount == 1) {
        detectedWidth = Face(faces, 0)->width;
        detectedHeight = Face(faces, 0)->height;
    }
    UniteFaceContext(image, faceCount);
    const int unionW = m_nMaxX - m_nMinX;
    const int unionH = m_nMaxY - m_nMinY;
    if (unionW < 0 || unionH < 0) return -2;

    if (faceCount == 1 && IsRejectedSmallFace(image, detectedWidth, detectedHeight)) return -2;

    const ReferenceFrame frame = MakeReferenceFrame(imgW, imgH);

    int left = std::max(static_cast<int>(m_nMinX), 0);
    int top = std::max(static_cast<int>(m_nMinY), 0);
    int roiW = std::min(unionW, imgW);
    int roiH = std::min(unionH, imgH);
    const int64_t area = imgW > kReferenceWidth
                             ? static_cast<int64_t>(static_cast<int>(roiW * frame.scaleX)) *
                                   static_cast<int>(roiH * frame.scaleY)
                             : static_cast<int64_t>(roiW) * roiH;

    if (area < kReferenceWidth * frame.height / 10) {
        // A small subject gets a quarter of the image more in each direction.
        roiW += imgW / 4;
        roiH += imgH / 4;
        left = std::max(left - (imgW / 4) / 2, 0);
        top = std::max(top - (imgH / 4) / 2, 0);
        if (left + roiW > imgW) left = imgW - roiW;
        if (top + roiH > imgH) top = imgH - roiH;
        roiW = std::min(roiW, imgW);
        roiH = std::min(roiH, imgH);
        left = std::max(left, 0);
        top = std::max(top, 0);
        TIVDebugMsgFlow("ROI is covering less than 10 per area of image %d %d", roiW, roiH);
        MoveRects(faces, -left, -top);
        TIVDebugMsgFlow("ROI is covering less than 10 per area of img face %d %d", left, top);
    } else if (static_cast<int64_t>(roiW) * roiH >= static_cast<int64_t>(imgW) * imgH * 90 / 100) {
        TIVDebugMsgFlow("ROI is covering more than 90 per area of image %s [%d %d]",
                        image->m_pFilePath, roiW, roiH);
        left = 0;
        top = 0;
        roiW = imgW;
        roiH = imgH;
    } else {
        TIVDebugMsgFlow("ROI is covering less  than 90 per area of image %d %d", roiW, roiH);
        MoveRects(faces, -left, -top);
        TIVDebugMsgFlow("ROI is covering less  than 90 per area of image  face %d %d", left, top);
    }
    x = left;
    y = top;
    width = roiW;
    height = roiH;
    return 1;
}

// Enlarges every face in place and grows the union of their context boxes:
// a face is shown with room for hair, shoulders and some surroundings.
void TIVROISelector::UniteFaceContext(TIVImageInfoUnit* image, int faceCount) {
    const int imgW = image->m_nImgWidth;
    const int imgH = image->m_nImgHeight;
    TIVCollectionUtility* faces = image->m_pRankerInfo->m_pFaceList;
    for (int i = 0; i < faceCount; ++i) {
        TIVImgWindowDimension* face = Face(faces, i);
        const int fw = face->width;
        const int fh = face->height;
        int grow = fh * 40 / 100;
        if (faceCount == 1 && fh > imgH * 40 / 100) {
            TIVDebugMsgFlow("FACE HEIGHT for  = %s is very high = %d %d", image->m_pFilePath, fh,
                            imgH);
            grow = fh / 10;
        }
        const int enlargedW = fw + fw / 2;
        const int enlargedH = fh + grow;
        face->x_pos = std::max(face->x_pos - (fw / 2) / 2, 0);
        face->y_pos = std::max(face->y_pos - grow, 0);
        face->width = enlargedW;
        face->height = enlargedH;

        const int boxW = std::min(4 * fw, imgW);
        const int boxH = std::min(6 * fh, imgH);
        const int left = std::max(face->x_pos - (boxW - enlargedW) / 2, 0);
        const int right = std::min(left + boxW, imgW);
        const int top = std::max(face->y_pos - std::abs(3 * boxH / 10 - enlargedH / 2), 0);
        const int bottom = std::min(top + boxH, imgH);
        Extend(m_nMinX, left, true);
        Extend(m_nMaxX, right, false);
        Extend(m_nMinY, top, true);
        Extend(m_nMaxY, bottom, false);
    }
}

// A lone face covering under 1.5 % of the reference frame is often a false
// detection; it is kept only when its box shows skin, or when the box has no
// colour at all (a grey photo), where the skin test cannot judge. A rejected face is
// released with the whole face list and the image's score drops to 0.
bool TIVROISelector::IsRejectedSmallFace(TIVImageInfoUnit* image, int detectedWidth,
                                         int detectedHeight) {
    const ReferenceFrame frame = MakeReferenceFrame(image->m_nImgWidth, image->m_nImgHeight);
    if (image->m_nImgWidth > kReferenceWidth) {
        detectedWidth = static_cast<int>(detectedWidth * frame.scaleX);
        detectedHeight = static_cast<int>(detectedHeight * frame.scaleY);
    }
    const double ratio = static_cast<double>(detectedWidth) * detectedHeight * 100 /
                         (static_cast<double>(kReferenceWidth) * frame.height);
    TIVDebugMsgFlow("FACE RATIO = %f %s", ratio, image->m_pFilePath);
    if (ratio >= 1.5) return false;

    TIVImgRankerImageInfo* ranker = image->m_pRankerInfo;
    const TIVImgWindowDimension& face = *Face(ranker->m_pFaceList, 0);
    if (IsSkinColorPresentByConfig(image, face) == 1) return false;
    const auto format = static_cast<e_TIVBufferPixelFormat>(ConfigValue(TIV_CONFIG_PIXEL_FORMAT));
    if (TIVIsColourlessBox(image, face, format)) {
        TIVDebugMsgFlow("small face kept: its box has no colour %s", image->m_pFilePath);
        return false;
    }
    TIVDeleteList(ranker->m_pFaceList);
    ranker->m_pFaceList = nullptr;
    ranker->m_nFaceScore = 0;
    TIVDebugMsgFlow("face is covering only 1.5 per [%d %d] [%d %d] differ[%f]", detectedWidth,
                         detectedHeight, kReferenceWidth, frame.height, ratio);
    return true;
}

// The skin test of the configured pixel format; other formats show no skin.
int TIVROISelector::IsSkinColorPresentByConfig(TIVImageInfoUnit* image, TIVImgWindowDimension rect) {
    switch (ConfigValue(TIV_CONFIG_PIXEL_FORMAT)) {
        case TIV_PIXEL_FORMAT_ARGB8888: return TIVIsSkinColorPresentARGB(image, rect);
        case TIV_PIXEL_FORMAT_RGB565: return TIVIsSkinColorPresentRGB565(image, rect);
        case TIV_PIXEL_FORMAT_YUV420P: return TIVIsSkinColorPresentYUV(image, rect);
        default: return 0;
    }
}

void TIVROISelector::MoveRects(TIVCollectionUtility* rects, int dx, int dy) {
    for (int i = 0; i < rects->TIVGetCount(); ++i) {
        TIVImgWindowDimension* rect = Face(rects, i);
        rect->x_pos += dx;
        rect->y_pos += dy;
    }
}

void TIVROISelector::TIVCreateFaceListWrtImage(TIVImageInfoUnit* image) {
    if (!image || !image->m_pRankerInfo) return;
    TIVImgRankerImageInfo* ranker = image->m_pRankerInfo;
    TIVDeleteList(ranker->m_pFixedFaceList);
    ranker->m_pFixedFaceList =
        TIVCollectionUtility::TIVDuplicateListN(ranker->m_pFaceList, TIV_OBJECT_IMG_WINDOW_DIMENSION);
    const TIVImgWindowDimension* roi = image->m_pFinalROIDimension;
    if (ranker->m_pFixedFaceList && roi) MoveRects(ranker->m_pFixedFaceList, roi->x_pos, roi->y_pos);
}

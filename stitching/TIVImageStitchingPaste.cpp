#include <memory>
#include <new>
#include <vector>

#include "collage/TIVController.h"
#include "collage/TIVImageAnalysisInfo.h"
#include "collage/TIVImageInfoUnit.h"
#include "collage/TIVImgRankerImageInfo.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "pixel/TIVMediaUtility.h"
#include "pixel/TIVUtility.h"
#include "stitching/TIVImageStitching.h"

namespace {

// Images in index order, except that the image named to be pasted last goes
// on top of all its neighbours.
std::vector<int> VisitOrder(int n, int last) {
    std::vector<int> order;
    const bool moveLast = last != -1 && last != n - 1;
    for (int k = 0; k < n; ++k)
        if (!moveLast || k != last) order.push_back(k);
    if (moveLast) order.push_back(last);
    return order;
}

// A canvas the pasting may write: W x H pixels of `format`, all of them backed by bytes.
bool CanvasUsable(const TIVBuffer* canvas, int W, int H, e_TIVBufferPixelFormat format) {
    const int needed = TIVBufferByteSize(W, H, format);
    return canvas && canvas->GetBuffer() && canvas->GetBufferWidth() == W &&
           canvas->GetBufferHeight() == H && needed > 0 && canvas->GetBufferSize() >= needed;
}

// A decoded photo the scaling may read: its bytes hold its width x height
// pixels in the canvas's format.
bool PhotoReadable(const TIVBuffer* photo, e_TIVBufferPixelFormat format) {
    if (!photo->GetBuffer()) return false;
    const int needed = TIVBufferByteSize(photo->GetBufferWidth(), photo->GetBufferHeight(), format);
    return photo->GetBufferWidth() > 0 && photo->GetBufferHeight() > 0 && needed > 0 &&
           photo->GetBufferSize() >= needed;
}

int Rescale(int value, int numerator, int denominator) {
    return static_cast<int>(static_cast<long long>(value) * numerator / denominator);
}

void CopyPlacement(TIVImgWindowDimension& to, const TIVImgWindowDimension& from) {
    to.x_pos = from.x_pos;
    to.y_pos = from.y_pos;
    to.width = from.width;
    to.height = from.height;
}

// The window of the scaled ROI as a buffer of its own. A window of whole
// leading rows of a 16- or 32-bit image is those rows already, so the scaled
// buffer is kept and only its height shortened, saving a copy of the image;
// any other window is cropped out.
std::unique_ptr<TIVBuffer> Trimmed(std::unique_ptr<TIVBuffer> scaled,
                                   TIVImgWindowDimension& window, e_TIVBufferPixelFormat format) {
    if (format != TIV_PIXEL_FORMAT_YUV420P && window.x_pos == 0 && window.y_pos == 0 &&
        window.width == scaled->GetBufferWidth()) {
        scaled->SetBufferHeight(window.height);
        return scaled;
    }
    return std::unique_ptr<TIVBuffer>(TIVUtility::TIVCropImageN(scaled.get(), &window, format));
}

}  // namespace

int TIVImageStitching::TIVStitchROI(TIVImageAnalysisInfo* info) {
    if (createNeighborHoodTable(info) == 0) {
        TIVDebugMsgException("Error: There is no entry in neighborhood table");
        return -2;
    }
    const int result = pasteRoiOnCanvas(info);
    TIVDebugMsgFlow("Stitching:TIVStitchROI:the retVal is %d", result);
    return result;
}

int TIVImageStitching::pasteRoiOnCanvas(TIVImageAnalysisInfo* info) {
    TIVMediaUtility media;
    if (!info) {
        TIVDebugMsgException("pasteRoiOnCanvas: pImgAnalysisInfo is NULL");
        return -1;
    }
    if (!m_pTIVConfig) {
        TIVDebugMsgException("pasteRoiOnCanvas: m_pTIVConfig is NULL");
        return -1;
    }
    media.TIVConstruct();
    m_pCanvas = static_cast<TIVBuffer*>(m_pTIVConfig->GetConfig(TIV_CONFIG_OUTPUT_BUFFER));

    TIVDeleteList(m_pAllFaceList);
    m_pAllFaceList = new (std::nothrow) TIVCollectionUtility();
    if (!m_pAllFaceList || m_pAllFaceList->TIVConstruct() != 1) {
        TIVDebugMsgException("pasteRoiOnCanvas: m_pAllFaceList is NULL");
        return 0;
    }
    m_pImageList = info->m_pImgInfoList;
    TIVController* controller = info->m_pController;
    if (!controller) {
        TIVDebugMsgException("pasteRoiOnCanvas: pTivCtrl is NULL");
        return -2;
    }
    if (!m_pImageList) {
        TIVDebugMsgException("pasteRoiOnCanvas: m_pImageList is NULL");
        return -2;
    }

    // A canvas made here is this run's: it is encoded at the end, and released
    // whenever the run ends early, so it never outlives the run.
    std::unique_ptr<TIVBuffer> ownCanvas;
    if (!OpenCanvas(ownCanvas)) return -2;
    const int n = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    for (int k : VisitOrder(n, controller->m_nPasteLastIndex)) {
        TIVImageInfoUnit* unit = ImageAt(k);
        if (!unit) continue;
        const int status = PasteImage(k, unit, media, controller);
        if (status != 1) {
            if (ownCanvas) m_pCanvas = nullptr;
            return status;
        }
    }
    DoBlurOverlapArea();
    if (!ownCanvas) {
        TIVDebugMsgFlow("Stitching:data is saved in user buffer");
        return 1;
    }
    const auto* path = static_cast<const char*>(m_pTIVConfig->GetConfig(TIV_CONFIG_OUT_FILE_NAME));
    const int result = media.TIVEncodeToFile(m_pCanvas, path);
    m_pCanvas = nullptr;
    TIVDebugMsgFlow("Stitching:Deleting Canvas Buffer data is saved as jpeg");
    return result;
}

// Takes the caller's canvas, or makes one into `own` when there is none; false
// (and no canvas) when it cannot hold the collage's W x H pixels.
bool TIVImageStitching::OpenCanvas(std::unique_ptr<TIVBuffer>& own) {
    const e_TIVBufferPixelFormat format = ConfigFormat();
    const int W = ConfigValue(TIV_CONFIG_COLLAGE_WIDTH), H = ConfigValue(TIV_CONFIG_COLLAGE_HEIGHT);
    if (!m_pCanvas) {
        own.reset(new TIVBuffer(W, H, format));
        m_pCanvas = own.get();
    }
    if (!CanvasUsable(m_pCanvas, W, H, format)) {
        TIVDebugMsgException("pasteRoiOnCanvas: no canvas of %d x %d pixels in format %d", W, H,
                             static_cast<int>(format));
        m_pCanvas = nullptr;
        own.reset();
        return false;
    }
    m_bytesPerPixel = UnitBytes(format);
    return true;
}

// One image onto the canvas: 1 when it is pasted or skipped (nothing to scale
// or trim), -2 when its photo cannot be decoded or its ROI has a negative size.
int TIVImageStitching::PasteImage(int k, TIVImageInfoUnit* unit, TIVMediaUtility& media,
                                  TIVController* controller) {
    const e_TIVBufferPixelFormat format = ConfigFormat();
    if (!unit->m_pImgBuffer) {
        media.TIVSetRotation(unit->m_nRotation);
        unit->m_pImgBuffer = media.TIVDecode(unit->m_pFilePath, format, true, controller->m_pHostContext);
        if (!unit->m_pImgBuffer) {
            TIVDebugMsgException("m_pImgBuffer is NULL");
            return -2;
        }
    }
    TIVImgWindowDimension* roi = unit->m_pFinalROIDimension;
    TIVImgWindowDimension* place = unit->m_pCellDimension;
    const TIVImgWindowDimension* cell = unit->m_pPasteCellDimension;
    if (!roi || !place || !cell) {
        TIVDebugMsgException("Stitching: image %d has no ROI, placement or cell", k);
        return 1;
    }
    if (roi->width < 0 || roi->height < 0) {
        TIVDebugMsgFlow("Stitching: pImageNode->m_pFinalROIDimension->width < 0 || "
                        "pImageNode->m_pFinalROIDimension->height < 0");
        return -2;
    }
    std::unique_ptr<TIVBuffer> piece = CellPiece(k, unit);
    if (!piece) return 1;

    const int oldW = place->width, oldH = place->height, oldX = place->x_pos;
    CopyPlacement(*place, *cell);
    ConvertFaces(unit, oldW, oldH, oldX);
    m_nCurrentImage = k;
    if (k != 0 && ConfigFlag(TIV_CONFIG_STITCHING))
        blendImages(piece.get(), m_pCanvas, piece->GetBufferWidth(), piece->GetBufferHeight(),
                    m_pCanvas->GetBufferWidth(), m_pCanvas->GetBufferHeight(), place->x_pos,
                    place->y_pos);
    unit->bIsAlreadyPasted = true;
    CopyToCanvas(piece.get(), place->x_pos, place->y_pos);
    piece.reset();
    controller->UpdateToApplication();
    return 1;
}

// Steps 3 to 5 of one image: its ROI scaled to its placement and trimmed to
// its cell, or null (logged) when there is nothing to paste. A placement
// starting left of the canvas loses its first columns, and the ROI records the
// same cut.
std::unique_ptr<TIVBuffer> TIVImageStitching::CellPiece(int k, TIVImageInfoUnit* unit) {
    std::unique_ptr<TIVBuffer> scaled(ScaledRoi(unit));
    if (!scaled) {
        TIVDebugMsgException("TIVResize return NULL");
        return nullptr;
    }
    TIVImgWindowDimension& roi = *unit->m_pFinalROIDimension;
    const TIVImgWindowDimension& place = *unit->m_pCellDimension;
    TIVImgWindowDimension window;
    window.width = unit->m_pPasteCellDimension->width;
    window.height = unit->m_pPasteCellDimension->height;
    if (place.x_pos < 0) {
        const int off = -place.x_pos;
        window.x_pos = off;
        if (roi.width - off > 0) {
            roi.x_pos += off;
            roi.width -= off;
            TIVDebugMsgFlow("Stitching:Image %s further updated by %d",
                            unit->m_pFilePath ? unit->m_pFilePath : "", off);
        }
    }
    // Never more than the scaled ROI holds, so no pixel of the piece is left undefined.
    if (window.width > scaled->GetBufferWidth() - window.x_pos)
        window.width = scaled->GetBufferWidth() - window.x_pos;
    if (window.height > scaled->GetBufferHeight()) window.height = scaled->GetBufferHeight();
    if (window.width < 1 || window.height < 1) {
        TIVDebugMsgException("Stitching: image %d has nothing inside its cell", k);
        return nullptr;
    }
    std::unique_ptr<TIVBuffer> piece = Trimmed(std::move(scaled), window, ConfigFormat());
    if (piece && piece->GetBuffer()) return piece;
    TIVDebugMsgException("Stitching: image %d could not be trimmed", k);
    return nullptr;
}

// The image's ROI scaled to its placement size, or null when the photo cannot
// be read in the canvas's format or the format has no scaler. The scalers
// repeat edge pixels for an ROI reaching past the photo.
TIVBuffer* TIVImageStitching::ScaledRoi(TIVImageInfoUnit* unit) {
    TIVBuffer* photo = unit->m_pImgBuffer;
    const TIVImgWindowDimension& roi = *unit->m_pFinalROIDimension;
    const TIVImgWindowDimension& place = *unit->m_pCellDimension;
    const e_TIVBufferPixelFormat format = ConfigFormat();
    if (!PhotoReadable(photo, format)) return nullptr;
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565:
            return TIVUtility::TIVCropResizeRGB565N(photo, roi.width, roi.height, roi.x_pos,
                                                    roi.y_pos, place.width, place.height);
        case TIV_PIXEL_FORMAT_ARGB8888:
            return TIVUtility::TIVCropResizeARGB8888N(photo, roi.width, roi.height, roi.x_pos,
                                                      roi.y_pos, place.width, place.height, 0);
        case TIV_PIXEL_FORMAT_YUV420P:
            return TIVUtility::TIVCropResizeYUV420N(photo, roi.width, roi.height, roi.x_pos,
                                                    roi.y_pos, place.width, place.height);
        default:
            return nullptr;
    }
}

// Carries the faces from ROI pixels into the pasted piece's pixels and records
// the first one on the canvas. An empty ROI has no scale, so its faces stay.
void TIVImageStitching::ConvertFaces(TIVImageInfoUnit* unit, int oldW, int oldH, int oldX) {
    const TIVImgRankerImageInfo* ranker = unit->m_pRankerInfo;
    if (!ranker || ranker->m_nFaceScore <= 0 || !ranker->m_pFaceList) return;
    const TIVImgWindowDimension& roi = *unit->m_pFinalROIDimension;
    const TIVImgWindowDimension& place = *unit->m_pCellDimension;
    if (roi.width < 1 || roi.height < 1) return;
    const int count = ranker->m_pFaceList->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        auto* face = static_cast<TIVImgWindowDimension*>(ranker->m_pFaceList->TIVGetAtPosition(i));
        if (!face) continue;
        face->x_pos = Rescale(face->x_pos, oldW, roi.width);
        face->y_pos = Rescale(face->y_pos, oldH, roi.height);
        face->width = Rescale(face->width, oldW, roi.width);
        face->height = Rescale(face->height, oldH, roi.height);
        if (oldX < 0) {
            face->x_pos += oldX;
            if (face->x_pos < 0) face->x_pos = 0;
        }
        if (i != 0) continue;
        auto* onCanvas = new TIVImgWindowDimension();
        onCanvas->width = face->width;
        onCanvas->height = face->height;
        onCanvas->x_pos = face->x_pos + place.x_pos;
        onCanvas->y_pos = face->y_pos + place.y_pos;
        m_pAllFaceList->TIVInsertItem(onCanvas);
    }
}

// Only the part of the piece that falls inside the canvas is written. The YUV
// paste writes whole pieces at even positions, so a piece reaching past the
// canvas is first cut to its visible part.
void TIVImageStitching::CopyToCanvas(TIVBuffer* piece, int x, int y) {
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    if (ConfigFormat() != TIV_PIXEL_FORMAT_YUV420P) {
        CopyRows(piece, m_pCanvas, W, H, x, y, m_bytesPerPixel);
        return;
    }
    const int pw = piece->GetBufferWidth(), ph = piece->GetBufferHeight();
    if (x >= 0 && y >= 0 && x + pw <= W && y + ph <= H) {
        TIVUtility::TIVPasteYUV420Buffer(m_pCanvas, piece, x, y, 0, 0);
        return;
    }
    TIVImgWindowDimension visible;
    visible.x_pos = x < 0 ? -x : 0;
    visible.y_pos = y < 0 ? -y : 0;
    visible.width = (x + pw < W ? x + pw : W) - (x > 0 ? x : 0);
    visible.height = (y + ph < H ? y + ph : H) - (y > 0 ? y : 0);
    if (visible.width < 1 || visible.height < 1) return;
    std::unique_ptr<TIVBuffer> part(TIVUtility::TIVCropYuv420N(piece, &visible));
    if (part && part->GetBuffer())
        TIVUtility::TIVPasteYUV420Buffer(m_pCanvas, part.get(), x > 0 ? x : 0, y > 0 ? y : 0, 0, 0);
}

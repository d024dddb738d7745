#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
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

void CopyPlacement(TIVImgWindowDimension& to, const TIVImgWindowDimension& from) {
    to.x_pos = from.x_pos;
    to.y_pos = from.y_pos;
    to.width = from.width;
    to.height = from.height;
}

TIVImgWindowDimension Intersection(const TIVImgWindowDimension& a, const TIVImgWindowDimension& b) {
    TIVImgWindowDimension r;
    r.x_pos = std::max(a.x_pos, b.x_pos);
    r.y_pos = std::max(a.y_pos, b.y_pos);
    r.width = std::max(std::min(a.x_pos + a.width, b.x_pos + b.width) - r.x_pos, 0);
    r.height = std::max(std::min(a.y_pos + a.height, b.y_pos + b.height) - r.y_pos, 0);
    return r;
}

// `r` with `by` pixels more on every side.
TIVImgWindowDimension Grown(TIVImgWindowDimension r, int by) {
    r.x_pos -= by;
    r.y_pos -= by;
    r.width += 2 * by;
    r.height += 2 * by;
    return r;
}

// A YUV piece is pasted at even positions, with one chroma sample per 2 x 2
// block: a window of it starts at an even pixel and has an even extent.
void AlignToChroma(TIVImgWindowDimension& r, int limitW, int limitH) {
    const int right = std::min((r.x_pos + r.width + 1) & ~1, limitW & ~1);
    const int bottom = std::min((r.y_pos + r.height + 1) & ~1, limitH & ~1);
    r.x_pos &= ~1;
    r.y_pos &= ~1;
    r.width = std::max(right - r.x_pos, 0);
    r.height = std::max(bottom - r.y_pos, 0);
}

TIVImgWindowDimension* NewRect(const TIVImgWindowDimension& from) {
    auto* r = new TIVImgWindowDimension();
    CopyPlacement(*r, from);
    return r;
}

void Replace(TIVImgWindowDimension*& field, const TIVImgWindowDimension& value) {
    delete field;
    field = NewRect(value);
}

// The end of the run of equal owners starting at `x` of a row of `width`:
// whole blocks of eight first, each compared without a branch (vectorised).
int RunEnd(const uint16_t* owners, int x, int width) {
    constexpr int kBlock = 8;
    const uint16_t owner = owners[x];
    for (; x + kBlock <= width; x += kBlock) {
        bool same = true;
        for (int i = 0; i < kBlock; ++i) same &= owners[x + i] == owner;
        if (!same) break;
    }
    while (x < width && owners[x] == owner) ++x;
    return x;
}

// A canvas rectangle relative to the corner of the area's drawn rectangle.
TIVImgWindowDimension Relative(TIVImgWindowDimension r, const TIVDrawnArea& area) {
    r.x_pos -= area.drawn.x_pos;
    r.y_pos -= area.drawn.y_pos;
    return r;
}

}  // namespace

// The overlaps of the paste cells decide, as before, whether the collage can
// be stitched at all; the blending then works on the overlaps of what is
// really drawn, which may be none where photos gave their margins up.
int TIVImageStitching::TIVStitchROI(TIVImageAnalysisInfo* info, void* hostContext, int pasteLast) {
    if (createNeighborHoodTable(info) == 0) {
        TIVDebugMsgException("Error: There is no entry in neighborhood table");
        return -2;
    }
    PlanDrawings(info);
    RebuildNeighbourhoodTable();
    const int result = pasteRoiOnCanvas(info, hostContext, pasteLast);
    TIVDebugMsgFlow("Stitching:TIVStitchROI:the retVal is %d", result);
    return result;
}

int TIVImageStitching::pasteRoiOnCanvas(TIVImageAnalysisInfo* info, void* hostContext, int pasteLast) {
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
    if (!m_pImageList) {
        TIVDebugMsgException("pasteRoiOnCanvas: m_pImageList is NULL");
        return -2;
    }

    // A canvas made here is this run's: it is encoded at the end, and released
    // whenever the run ends early, so it never outlives the run.
    std::unique_ptr<TIVBuffer> ownCanvas;
    if (!OpenCanvas(ownCanvas)) return -2;
    const int n = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    m_areas.resize(static_cast<size_t>(n > 0 ? n : 0));
    m_keptFaces.clear();
    m_owners.assign(static_cast<size_t>(m_pCanvas->GetBufferWidth()) * m_pCanvas->GetBufferHeight(), 0);
    for (int k : VisitOrder(n, pasteLast)) {
        TIVImageInfoUnit* unit = ImageAt(k);
        if (!unit) continue;
        const int status = PasteImage(k, unit, media, hostContext);
        if (status != 1) {
            if (ownCanvas) m_pCanvas = nullptr;
            return status;
        }
    }
    DoBlurOverlapArea();
    RecordDrawings();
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

// One image onto the canvas: 1 when it is pasted or skipped (nothing to draw),
// -2 when its photo cannot be decoded or its ROI has a negative size. The
// photo is drawn at one scale, its ROI filling its cell, and the kept faces of
// the images already pasted stay as they are on the canvas.
int TIVImageStitching::PasteImage(int k, TIVImageInfoUnit* unit, TIVMediaUtility& media,
                                  void* hostContext) {
    const e_TIVBufferPixelFormat format = ConfigFormat();
    if (!unit->m_pImgBuffer) {
        media.TIVSetRotation(unit->m_nRotation);
        unit->m_pImgBuffer = media.TIVDecode(unit->m_pFilePath, format, true, hostContext);
        if (!unit->m_pImgBuffer) {
            TIVDebugMsgException("m_pImgBuffer is NULL");
            return -2;
        }
    }
    const TIVImgWindowDimension* roi = unit->m_pFinalROIDimension;
    TIVImgWindowDimension* place = unit->m_pCellDimension;
    if (!roi || !place || !unit->m_pPasteCellDimension) {
        TIVDebugMsgException("Stitching: image %d has no ROI, placement or cell", k);
        return 1;
    }
    if (roi->width < 0 || roi->height < 0) {
        TIVDebugMsgFlow("Stitching: pImageNode->m_pFinalROIDimension->width < 0 || "
                        "pImageNode->m_pFinalROIDimension->height < 0");
        return -2;
    }
    if (static_cast<size_t>(k) >= m_areas.size()) m_areas.resize(static_cast<size_t>(k) + 1);
    if (!m_areas[static_cast<size_t>(k)].valid) m_areas[static_cast<size_t>(k)] = AreaOf(unit);
    const TIVDrawnArea area = m_areas[static_cast<size_t>(k)];
    TIVImgWindowDimension written = area.written;
    if (format == TIV_PIXEL_FORMAT_YUV420P) AlignToChroma(written, m_pCanvas->GetBufferWidth(), m_pCanvas->GetBufferHeight());
    const bool blended = k != 0 && ConfigFlag(TIV_CONFIG_STITCHING);
    // Unblended, a packed piece is drawn straight onto the canvas where it
    // fits there whole: the canvas under it is saved only where kept faces lie.
    const bool tryStraight = !blended && area.valid && format != TIV_PIXEL_FORMAT_YUV420P;
    std::vector<GuardedFace> guarded;
    std::unique_ptr<TIVBuffer> piece;
    if (tryStraight) guarded = SaveKeptFaces(k, written);
    const bool straight = tryStraight &&
                          TIVUtility::TIVScaleWindowOnto(unit->m_pImgBuffer, format, area.source, area.drawn.width,
                                                         area.drawn.height, Relative(written, area), m_pCanvas,
                                                         written.x_pos, written.y_pos);
    if (!straight) {
        piece = CellPiece(k, unit, area);
        if (!piece) return 1;
    }

    CopyPlacement(*place, written);
    ConvertFaces(k, unit, area);
    m_nCurrentImage = k;
    m_pieceWeights.assign(static_cast<size_t>(written.width) * written.height, 255);
    if (blended)
        blendImages(piece.get(), m_pCanvas, written.width, written.height,
                    m_pCanvas->GetBufferWidth(), m_pCanvas->GetBufferHeight(), written.x_pos,
                    written.y_pos);
    unit->bIsAlreadyPasted = true;
    if (!straight) {
        guarded = SaveKeptFaces(k, written);
        CopyToCanvas(piece.get(), written.x_pos, written.y_pos);
    }
    RestoreKeptFaces(guarded, written);
    std::vector<TIVImgWindowDimension> keptBoxes;
    for (const GuardedFace& face : guarded) keptBoxes.push_back(face.face);
    ClaimPixels(k, written, keptBoxes);
    piece.reset();
    return 1;
}

TIVDrawnArea TIVImageStitching::AreaOf(const TIVImageInfoUnit* unit) {
    const TIVImgWindowDimension* cell =
        unit->m_pFixedCellDimension ? unit->m_pFixedCellDimension : unit->m_pPasteCellDimension;
    const int photoW = unit->m_pImgBuffer ? unit->m_pImgBuffer->GetBufferWidth() : unit->m_nImgWidth;
    const int photoH = unit->m_pImgBuffer ? unit->m_pImgBuffer->GetBufferHeight() : unit->m_nImgHeight;
    if (!cell || !unit->m_pFinalROIDimension) return TIVDrawnArea();
    return TIVDrawnArea(photoW, photoH, *unit->m_pFinalROIDimension, *cell, unit->m_pPasteCellDimension,
                        ConfigValue(TIV_CONFIG_COLLAGE_WIDTH), ConfigValue(TIV_CONFIG_COLLAGE_HEIGHT));
}

// Every image whose photo size is known is drawn where its drawing lands, and
// its paste rectangle becomes that part of the canvas, so that the overlaps
// the neighbourhood table finds, blends and smooths are those of pixels that
// are really drawn: a margin a photo gives up is no overlap.
void TIVImageStitching::PlanDrawings(TIVImageAnalysisInfo* info) {
    m_areas.clear();
    if (!info || !info->m_pImgInfoList || !m_pTIVConfig) return;
    const int W = ConfigValue(TIV_CONFIG_COLLAGE_WIDTH), H = ConfigValue(TIV_CONFIG_COLLAGE_HEIGHT);
    const int n = info->m_pImgInfoList->TIVGetCount();
    m_areas.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        auto* unit = static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
        if (!unit || !unit->m_pPasteCellDimension || !unit->m_pFinalROIDimension) continue;
        const TIVDrawnArea area = AreaOf(unit);
        if (!area.valid) continue;
        m_areas[static_cast<size_t>(k)] = area;
        TIVImgWindowDimension written = area.written;
        if (ConfigFormat() == TIV_PIXEL_FORMAT_YUV420P) AlignToChroma(written, W, H);
        CopyPlacement(*unit->m_pPasteCellDimension, written);
    }
}

// The part of the drawn photo that is written to the canvas, scaled from the
// photo in one pass, or null (logged) when there is nothing to paste.
std::unique_ptr<TIVBuffer> TIVImageStitching::CellPiece(int k, TIVImageInfoUnit* unit,
                                                        const TIVDrawnArea& area) {
    if (!area.valid) {
        TIVDebugMsgException("Stitching: image %d has nothing inside its cell", k);
        return nullptr;
    }
    const e_TIVBufferPixelFormat format = ConfigFormat();
    TIVImgWindowDimension window = area.written;
    if (format == TIV_PIXEL_FORMAT_YUV420P)
        AlignToChroma(window, m_pCanvas->GetBufferWidth(), m_pCanvas->GetBufferHeight());
    std::unique_ptr<TIVBuffer> piece(TIVUtility::TIVScaleWindowN(
        unit->m_pImgBuffer, format, area.source, area.drawn.width, area.drawn.height, Relative(window, area)));
    if (piece && piece->GetBuffer()) return piece;
    TIVDebugMsgException("TIVResize return NULL");
    return nullptr;
}

// Carries the faces into the pasted piece's pixels (the masks bend around
// them), records the first one in the face list that the top mask's collision
// test reads, and the kept faces on the canvas. A face's place in the photo is
// its image-coordinate copy, or without one its ROI-relative box moved by the
// ROI's corner.
void TIVImageStitching::ConvertFaces(int k, TIVImageInfoUnit* unit, const TIVDrawnArea& area) {
    const TIVImgWindowDimension& place = *unit->m_pCellDimension;
    for (const TIVImgWindowDimension& face : unit->KeptFaces()) {
        const TIVImgWindowDimension onCanvas = Intersection(area.ToCanvas(face), place);
        if (onCanvas.width > 0 && onCanvas.height > 0) m_keptFaces.push_back({k, onCanvas});
    }
    const TIVImgRankerImageInfo* ranker = unit->m_pRankerInfo;
    if (!ranker || ranker->m_nFaceScore <= 0 || !ranker->m_pFaceList) return;
    const TIVImgWindowDimension& roi = *unit->m_pFinalROIDimension;
    TIVCollectionUtility* fixedFaces = ranker->m_pFixedFaceList;
    const int fixedCount = fixedFaces ? fixedFaces->TIVGetCount() : 0;
    for (int i = 0; i < ranker->m_pFaceList->TIVGetCount(); ++i) {
        auto* face = static_cast<TIVImgWindowDimension*>(ranker->m_pFaceList->TIVGetAtPosition(i));
        if (!face) continue;
        TIVImgWindowDimension inPhoto = *face;
        inPhoto.x_pos += roi.x_pos;
        inPhoto.y_pos += roi.y_pos;
        if (i < fixedCount && fixedFaces->TIVGetAtPosition(i))
            inPhoto = *static_cast<const TIVImgWindowDimension*>(fixedFaces->TIVGetAtPosition(i));
        const TIVImgWindowDimension onCanvas = Intersection(area.ToCanvas(inPhoto), place);
        CopyPlacement(*face, onCanvas);
        face->x_pos -= place.x_pos;
        face->y_pos -= place.y_pos;
        if (i == 0) m_pAllFaceList->TIVInsertItem(NewRect(onCanvas));
    }
}

std::vector<TIVImageStitching::GuardedFace> TIVImageStitching::SaveKeptFaces(int k,
                                                                             const TIVImgWindowDimension& area) {
    std::vector<GuardedFace> saved;
    const e_TIVBufferPixelFormat format = ConfigFormat();
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    TIVImgWindowDimension canvas;
    canvas.width = W;
    canvas.height = H;
    const TIVImgWindowDimension reach = Intersection(area, canvas);
    for (const KeptFace& kept : m_keptFaces) {
        if (kept.owner == k) continue;
        GuardedFace face;
        face.face = Intersection(kept.box, reach);
        face.box = Intersection(Grown(kept.box, kFaceGuardFeather), reach);
        if (format == TIV_PIXEL_FORMAT_YUV420P) {
            AlignToChroma(face.face, W, H);
            AlignToChroma(face.box, W, H);
        }
        if (face.face.width < 1 || face.face.height < 1 || face.box.width < 1 || face.box.height < 1) continue;
        face.pixels.reset(TIVUtility::TIVCropImageN(m_pCanvas, &face.box, format));
        if (face.pixels && face.pixels->GetBuffer()) saved.push_back(std::move(face));
    }
    return saved;
}

void TIVImageStitching::ClaimPixels(int k, const TIVImgWindowDimension& area,
                                    const std::vector<TIVImgWindowDimension>& kept) {
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    if (m_owners.size() != static_cast<size_t>(W) * H) m_owners.assign(static_cast<size_t>(W) * H, 0);
    if (m_pieceWeights.size() != static_cast<size_t>(area.width) * area.height) return;
    // The kept faces of others were put back, and stay theirs.
    std::vector<std::vector<uint16_t>> keptOwners;
    for (const TIVImgWindowDimension& b : kept) keptOwners.push_back(OwnersIn(b));
    const int left = std::max(area.x_pos, 0), right = std::min(area.x_pos + area.width, W);
    const uint16_t owner = static_cast<uint16_t>(k + 1);
    for (int j = std::max(area.y_pos, 0); j < std::min(area.y_pos + area.height, H); ++j) {
        const unsigned char* weights = m_pieceWeights.data() + static_cast<size_t>(j - area.y_pos) * area.width;
        uint16_t* owners = m_owners.data() + static_cast<size_t>(j) * W;
        // Every pixel written, without a branch, so the compiler vectorises the row.
        for (int i = left; i < right; ++i) owners[i] = weights[i - area.x_pos] >= 128 ? owner : owners[i];
    }
    for (size_t b = 0; b < kept.size(); ++b) SetOwnersIn(kept[b], keptOwners[b]);
}

std::vector<uint16_t> TIVImageStitching::OwnersIn(const TIVImgWindowDimension& box) const {
    std::vector<uint16_t> owners;
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    for (int j = std::max(box.y_pos, 0); j < std::min(box.y_pos + box.height, H); ++j)
        for (int i = std::max(box.x_pos, 0); i < std::min(box.x_pos + box.width, W); ++i)
            owners.push_back(m_owners[static_cast<size_t>(j) * W + i]);
    return owners;
}

void TIVImageStitching::SetOwnersIn(const TIVImgWindowDimension& box, const std::vector<uint16_t>& owners) {
    const int W = m_pCanvas->GetBufferWidth(), H = m_pCanvas->GetBufferHeight();
    size_t next = 0;
    for (int j = std::max(box.y_pos, 0); j < std::min(box.y_pos + box.height, H); ++j)
        for (int i = std::max(box.x_pos, 0); i < std::min(box.x_pos + box.width, W) && next < owners.size(); ++i)
            m_owners[static_cast<size_t>(j) * W + i] = owners[next++];
}

// Drawn and source as this run drew them; visible: the photo pixels behind the
// bounding box of the canvas pixels the image shows most of.
void TIVImageStitching::RecordDrawings() {
    const int W = m_pCanvas ? m_pCanvas->GetBufferWidth() : 0;
    const size_t n = m_areas.size();
    std::vector<int> left(n, W), top(n, 1 << 30), right(n, -1), bottom(n, -1);
    const int H = W > 0 ? static_cast<int>(m_owners.size() / static_cast<size_t>(W)) : 0;
    // Row by row, in runs of one owner: a run widens its owner's box once.
    for (int y = 0; y < H; ++y) {
        const uint16_t* owners = &m_owners[static_cast<size_t>(y) * W];
        for (int x = 0; x < W;) {
            const uint16_t owner = owners[x];
            const int start = x;
            x = RunEnd(owners, x, W);
            if (owner == 0 || owner > n) continue;
            const size_t k = owner - 1;
            left[k] = std::min(left[k], start);
            right[k] = std::max(right[k], x);
            top[k] = std::min(top[k], y);
            bottom[k] = std::max(bottom[k], y + 1);
        }
    }
    for (size_t k = 0; k < n; ++k) {
        TIVImageInfoUnit* unit = ImageAt(static_cast<int>(k));
        if (!unit || !m_areas[k].valid) continue;
        Replace(unit->m_pDrawnDimension, m_areas[k].drawn);
        Replace(unit->m_pSourceDimension, m_areas[k].source);
        TIVImgWindowDimension shown;
        if (right[k] > left[k]) {
            shown.x_pos = left[k];
            shown.y_pos = top[k];
            shown.width = right[k] - left[k];
            shown.height = bottom[k] - top[k];
            shown = m_areas[k].ToPhoto(shown);
        }
        Replace(unit->m_pVisibleDimension, shown);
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

#include "layout/TIVLayoutScore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/TIVCollectionUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"

namespace {

typedef TIVImgWindowDimension Rect;

// Weights of the three terms: a face cut in half spoils a collage more than a
// photo cropped to its centre or a cell a little off its photo's shape.
const double kFaceWeight = 0.6;
const double kShareWeight = 0.25;
const double kAspectWeight = 0.15;
// A face shown whole earns this much of its credit; the rest is in proportion
// to how much of it is shown, so that of two cuts the smaller one wins.
const double kWholeFaceCredit = 0.8;
// Rounding in the fitting and drawing may shave this many pixels off a face.
const int kFaceTolerance = 1;

long long Area(const Rect& r) {
    return r.width > 0 && r.height > 0 ? static_cast<long long>(r.width) * r.height : 0;
}

Rect Intersection(const Rect& a, const Rect& b) {
    Rect r;
    r.x_pos = std::max(a.x_pos, b.x_pos);
    r.y_pos = std::max(a.y_pos, b.y_pos);
    r.width = std::min(a.x_pos + a.width, b.x_pos + b.width) - r.x_pos;
    r.height = std::min(a.y_pos + a.height, b.y_pos + b.height) - r.y_pos;
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    return r;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x_pos >= outer.x_pos - kFaceTolerance && inner.y_pos >= outer.y_pos - kFaceTolerance &&
           inner.x_pos + inner.width <= outer.x_pos + outer.width + kFaceTolerance &&
           inner.y_pos + inner.height <= outer.y_pos + outer.height + kFaceTolerance;
}

// The centre of `r` at the shape `aspect` (width / height).
Rect CropToAspect(Rect r, double aspect) {
    if (r.width < 1 || r.height < 1) return r;
    if (static_cast<double>(r.width) / r.height > aspect) {
        const int width = static_cast<int>(std::lround(r.height * aspect));
        r.x_pos += (r.width - width) / 2;
        r.width = width;
    } else {
        const int height = static_cast<int>(std::lround(r.width / aspect));
        r.y_pos += (r.height - height) / 2;
        r.height = height;
    }
    return r;
}

Rect WholePhoto(const TIVImageInfoUnit* image) {
    Rect photo;
    photo.width = image->m_nImgWidth;
    photo.height = image->m_nImgHeight;
    return photo;
}

// The ROI the fitting starts from; the whole photo when there is none.
Rect StartingRoi(const TIVImageInfoUnit* image) {
    const Rect* roi = image->m_pFinalROIDimension;
    return roi && roi->width > 0 && roi->height > 0 ? *roi : WholePhoto(image);
}

TIVCollectionUtility* CopyOf(TIVCollectionUtility* rects) {
    return TIVCollectionUtility::TIVDuplicateListN(rects, TIV_OBJECT_IMG_WINDOW_DIMENSION);
}

// What the fitting and the assignment read of an image: size, ROI, face score
// and both face lists; no pixels.
TIVImageInfoUnit* ScratchCopy(const TIVImageInfoUnit* image) {
    TIVImageInfoUnit* copy = new TIVImageInfoUnit();
    copy->m_nImgWidth = image->m_nImgWidth;
    copy->m_nImgHeight = image->m_nImgHeight;
    copy->m_fRoiAspectRatio = image->m_fRoiAspectRatio;
    copy->m_pRankerInfo = new TIVImgRankerImageInfo();
    if (const TIVImgRankerImageInfo* ranker = image->m_pRankerInfo) {
        copy->m_pRankerInfo->m_nFaceScore = ranker->m_nFaceScore;
        copy->m_pRankerInfo->m_pFaceList = CopyOf(ranker->m_pFaceList);
        copy->m_pRankerInfo->m_pFixedFaceList = CopyOf(ranker->m_pFixedFaceList);
    }
    copy->m_pFinalROIDimension = new Rect(StartingRoi(image));
    copy->m_pFixedCellDimension = new Rect();
    copy->m_pCellDimension = new Rect();
    return copy;
}

// The image's faces in image coordinates, cut to the photo; empty ones dropped.
std::vector<Rect> FacesInPhoto(const TIVImageInfoUnit* image) {
    std::vector<Rect> faces;
    TIVCollectionUtility* fixed = image->m_pRankerInfo ? image->m_pRankerInfo->m_pFixedFaceList : nullptr;
    for (int k = 0; fixed && k < fixed->TIVGetCount(); ++k) {
        const Rect face = Intersection(*static_cast<Rect*>(fixed->TIVGetAtPosition(k)), WholePhoto(image));
        if (Area(face) > 0) faces.push_back(face);
    }
    return faces;
}

double Aspect(const Rect& r) { return static_cast<double>(r.width) / r.height; }

// How close a cell's shape is to its photo's, in (0, 1]. The fitting grows the
// ROI to the cell's shape with the photo's own pixels, so every shape from the
// ROI's to the whole photo's keeps the ROI whole and shows more of the photo
// the nearer it is to the photo's: those cost nothing here (the share term
// tells them apart), and beyond them the distance counts from the nearer end.
// A ROI framed around the faces the detector found thus does not pull the
// cell away from the photo's shape, which would crop the faces it missed.
double ShapeCloseness(double cellAspect, double roiAspect, double photoAspect) {
    const double cell = std::log(cellAspect);
    const double low = std::log(std::min(roiAspect, photoAspect));
    const double high = std::log(std::max(roiAspect, photoAspect));
    const double off = cell < low ? low - cell : (cell > high ? cell - high : 0.0);
    return 1.0 / (1.0 + off);
}

// Photo k goes into the cell of the same rank when both are ordered by shape,
// tallest first (ties by position).
std::vector<int> PairByShape(const std::vector<double>& photoShapes, const std::vector<Rect>& cells) {
    std::vector<int> photos(photoShapes.size());
    std::iota(photos.begin(), photos.end(), 0);
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(photos.begin(), photos.end(),
                     [&](int a, int b) { return photoShapes[a] < photoShapes[b]; });
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Aspect(cells[a]) < Aspect(cells[b]); });
    std::vector<int> cellOfPhoto(photos.size());
    for (size_t k = 0; k < photos.size() && k < order.size(); ++k) cellOfPhoto[photos[k]] = order[k];
    return cellOfPhoto;
}

std::vector<float> Floats(const std::vector<double>& values) {
    return std::vector<float>(values.begin(), values.end());
}

bool SameGeometry(const Rect& a, const Rect& b) {
    return a.x_pos == b.x_pos && a.y_pos == b.y_pos && a.width == b.width && a.height == b.height;
}

}  // namespace

TIVLayoutScore::TIVLayoutScore(TIVConfig* config, TIVCollectionUtility* images)
    : m_selector(config), m_pScratch(new TIVCollectionUtility()) {
    m_pScratch->TIVConstruct();
    for (int k = 0; images && k < images->TIVGetCount(); ++k) {
        const TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(k));
        TIVImageInfoUnit* copy = ScratchCopy(image);
        m_pScratch->TIVInsertItem(copy);
        m_units.push_back(copy);
        m_rois.push_back(*copy->m_pFinalROIDimension);
        m_faces.push_back(FacesInPhoto(image));
    }
}

TIVLayoutScore::~TIVLayoutScore() { TIVDeleteList(m_pScratch); }

bool TIVLayoutScore::TIVIsPredictable() const {
    return std::all_of(m_units.begin(), m_units.end(), [](const TIVImageInfoUnit* unit) {
        return unit->m_nImgWidth > 0 && unit->m_nImgHeight > 0;
    });
}

std::vector<double> TIVLayoutScore::RoiShapes() const {
    std::vector<double> shapes;
    for (const Rect& roi : m_rois) shapes.push_back(Aspect(roi));
    return shapes;
}

std::vector<double> TIVLayoutScore::PhotoShapes() const {
    std::vector<double> shapes;
    for (const TIVImageInfoUnit* unit : m_units) shapes.push_back(Aspect(WholePhoto(unit)));
    return shapes;
}

std::vector<float> TIVLayoutScore::TIVAspects() const { return Floats(RoiShapes()); }

std::vector<float> TIVLayoutScore::TIVPhotoAspects() const { return Floats(PhotoShapes()); }

Rect TIVLayoutScore::TIVShownRegion(int photo, const Rect& cell) {
    TIVImageInfoUnit* unit = m_units[photo];
    *unit->m_pFinalROIDimension = m_rois[photo];
    *unit->m_pFixedCellDimension = cell;
    m_selector.TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(unit);
    return CropToAspect(*unit->m_pFinalROIDimension, Aspect(cell));
}

TIVLayoutScore::Terms TIVLayoutScore::TIVScore(const std::vector<Rect>& cells,
                                               const std::vector<int>& cellOfPhoto) {
    double faceCredit = 0.0;
    double faceWeight = 0.0;
    double share = 0.0;
    double aspect = 0.0;
    for (size_t k = 0; k < m_units.size(); ++k) {
        const Rect& cell = cells[cellOfPhoto[k]];
        const Rect shown = TIVShownRegion(static_cast<int>(k), cell);
        const double photoArea = static_cast<double>(Area(WholePhoto(m_units[k])));
        share += std::min(1.0, Area(shown) / photoArea);
        aspect += ShapeCloseness(Aspect(cell), Aspect(m_rois[k]), Aspect(WholePhoto(m_units[k])));
        for (const Rect& face : m_faces[k]) {
            // Each face weighs by its share of its own photo, whatever the photo's resolution.
            const double weight = Area(face) / photoArea;
            const double seen = static_cast<double>(Area(Intersection(face, shown))) / Area(face);
            faceCredit += weight * ((Contains(shown, face) ? kWholeFaceCredit : 0.0) +
                                    (1.0 - kWholeFaceCredit) * seen);
            faceWeight += weight;
        }
    }
    const double photos = std::max<size_t>(m_units.size(), 1);
    Terms terms;
    terms.faces = faceWeight > 0.0 ? faceCredit / faceWeight : 1.0;
    terms.share = share / photos;
    terms.aspect = aspect / photos;
    terms.total = kFaceWeight * terms.faces + kShareWeight * terms.share + kAspectWeight * terms.aspect;
    return terms;
}

std::vector<int> TIVLayoutScore::TIVAspectAssignment(const std::vector<Rect>& cells) const {
    return PairByShape(RoiShapes(), cells);
}

std::vector<int> TIVLayoutScore::TIVPhotoAspectAssignment(const std::vector<Rect>& cells) const {
    return PairByShape(PhotoShapes(), cells);
}

std::vector<int> TIVLayoutScore::TIVEngineAssignment(const std::vector<Rect>& cells, int tallCells,
                                                     int wideCells) {
    TIVImageAnalysisInfo scratch;
    scratch.m_pImgInfoList = m_pScratch;
    scratch.m_pCellList = new TIVCollectionUtility();
    scratch.m_pCellList->TIVConstruct();
    for (const Rect& cell : cells) scratch.m_pCellList->TIVInsertItem(new Rect(cell));
    for (TIVImageInfoUnit* unit : m_units) unit->m_bCellAssigned = false;
    const int result = m_selector.TIVContentBasedCellAssignment(&scratch, tallCells, wideCells);
    TIVDeleteList(scratch.m_pCellList);
    std::vector<int> cellOfPhoto;
    if (result != 1) return cellOfPhoto;
    for (const TIVImageInfoUnit* unit : m_units) {
        const auto found = std::find_if(cells.begin(), cells.end(), [&](const Rect& cell) {
            return SameGeometry(cell, *unit->m_pFixedCellDimension);
        });
        if (!unit->m_bCellAssigned || found == cells.end()) return std::vector<int>();
        cellOfPhoto.push_back(static_cast<int>(found - cells.begin()));
    }
    return cellOfPhoto;
}

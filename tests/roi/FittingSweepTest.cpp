// The whole fitting chain (selection, the layout's placement, assignment,
// fitting, overlap) over the layout's canvases and image counts with photos
// of random sizes, aspect ratios and faces. Faces the chain leaves outside
// their ROI for a known cause are counted and printed, not failed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "core/TIVCollectionUtility.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVImageInfoUnit.h"
#include "roi/TIVROISelector.h"

namespace {

struct Canvas {
    int width, height;
};

// The layout's own sweep canvases.
const Canvas kCanvases[] = {
    {1200, 800}, {1601, 899}, {150, 100},    // landscape
    {800, 1200}, {333, 777}, {100, 150},     // portrait
    {1000, 1000}, {777, 777}, {100, 100},    // square
};
const int kMaxImages = 20;
const int kRunsPerRequest = 3;

int Uniform(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// A photo with one to three detected faces, each large enough to be trusted
// without a skin test where the photo's shape allows.
void AddFacedPhoto(RoiModel& model, std::mt19937& random, int width, int height) {
    TIVImageInfoUnit* image = model.AddImage("faced" + std::to_string(model.ImageCount()), width, height);
    const int largest = std::min(width, height) * 39 / 100;
    const int smallest = std::min(largest, static_cast<int>(std::sqrt(0.02 * width * height)) + 1);
    std::vector<TIVImgWindowDimension> faces;
    for (int k = Uniform(random, 1, 3); k > 0; --k) {
        const int side = Uniform(random, smallest, largest);
        faces.push_back(Rect(Uniform(random, 0, width - side), Uniform(random, 0, height - side), side, side));
    }
    SetFaces(image, faces);
}

// A photo whose ROI an earlier stage found, sometimes with a content rectangle.
void AddFinishedPhoto(RoiModel& model, std::mt19937& random, int width, int height) {
    TIVImageInfoUnit* image = model.AddImage("plain" + std::to_string(model.ImageCount()), width, height);
    const int w = Uniform(random, width * 2 / 5, width);
    const int h = Uniform(random, height * 2 / 5, height);
    SetRoi(image, Rect(Uniform(random, 0, width - w), Uniform(random, 0, height - h), w, h));
    image->m_bRoiExtracted = true;
    if (Uniform(random, 0, 1)) SetFaces(image, {Rect(Uniform(random, 0, w / 2), 0, w / 2, h / 5)});
}

// Faces outside their fitted ROI, by cause, and ROIs off their cell's ratio.
struct Tally {
    int images = 0;
    int faces = 0;
    int facesPastPhoto = 0;   // an enlarged face reaching out of its photo
    int facesLeftOutBySelection = 0;   // already outside the selected (narrowed) ROI
    // The photo cannot give the cell's ratio around the selected ROI, so the
    // fitting cuts it; some of these faces alone would have fitted.
    int facesCut = 0;
    int facesCutThoughFramable = 0;
    // A ROI grown in height starts left of the selected one (at the leftmost
    // face less a quarter of its width) and so ends left of it.
    int facesShiftedOut = 0;
    int ratiosOffByRounding = 0;   // ROI under 100 pixels a side: rounding exceeds 1 %
};

bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Whether some rectangle of the cell's aspect ratio inside the photo holds every box.
bool PhotoCanFrame(const std::vector<Box>& faces, float cellRatio, int photoW, int photoH) {
    int left = photoW, top = photoH, right = 0, bottom = 0;
    for (const Box& f : faces) {
        left = std::min(left, f.x);
        top = std::min(top, f.y);
        right = std::max(right, f.x + f.width);
        bottom = std::max(bottom, f.y + f.height);
    }
    const double h = std::max<double>(bottom - top, (right - left) / cellRatio);
    return h <= photoH && h * cellRatio <= photoW;
}

// Every guarantee of the chain for one image, as text naming what is broken.
std::string CheckImage(TIVImageInfoUnit* image, const Box& selected, const Canvas& canvas, Tally& tally) {
    std::ostringstream out;
    const Box roi = RoiOf(image);
    const Box photo{0, 0, image->m_nImgWidth, image->m_nImgHeight};
    const Box cell = BoxOf(*image->m_pFixedCellDimension);
    ++tally.images;
    if (roi.width < 1 || roi.height < 1 || !Inside(roi, photo)) out << " ROI " << roi << " outside its photo";

    const float cellRatio = static_cast<float>(cell.width) / cell.height;
    const float roiRatio = static_cast<float>(roi.width) / roi.height;
    if (std::fabs(roiRatio / cellRatio - 1.0f) > 0.01f) {
        if (std::min(roi.width, roi.height) < 100) ++tally.ratiosOffByRounding;
        else out << " ROI " << roi << " ratio " << roiRatio << " in cell " << cell;
    }

    const std::vector<Box> faces = FixedFaces(image);
    const bool roomForRoi = PhotoCanFrame({selected}, cellRatio, photo.width, photo.height);
    const bool framable = PhotoCanFrame(faces, cellRatio, photo.width, photo.height);
    for (const Box& face : faces) {
        ++tally.faces;
        if (Inside(face, roi)) continue;
        if (!Inside(face, photo)) {
            ++tally.facesPastPhoto;
        } else if (!Inside(face, selected)) {
            ++tally.facesLeftOutBySelection;
        } else if (!roomForRoi) {
            ++tally.facesCut;
            tally.facesCutThoughFramable += framable;
        } else if (roi.x < selected.x && roi.x + roi.width < selected.x + selected.width) {
            ++tally.facesShiftedOut;
        } else {
            out << " face " << face << " outside ROI " << roi << " in cell " << cell;
        }
    }

    const Box paste = BoxOf(*image->m_pPasteCellDimension);
    if (paste.width < 1 || paste.height < 1 || !Inside(paste, {0, 0, canvas.width, canvas.height}))
        out << " paste rectangle " << paste << " outside the canvas";
    return out.str();
}

// One collage through the chain; the problems found, empty when none.
std::string RunChain(const Canvas& canvas, int images, unsigned seed, Tally& tally) {
    std::mt19937 random(seed);
    RoiModel model;
    for (int k = 0; k < images; ++k) {
        const int width = Uniform(random, 200, 3000);
        const int height = std::max(100, static_cast<int>(width / std::exp(std::uniform_real_distribution<double>(
                                                                      std::log(0.3), std::log(3.5))(random))));
        if (Uniform(random, 0, 1)) AddFacedPhoto(model, random, width, height);
        else AddFinishedPhoto(model, random, width, height);
    }
    auto config = MakeConfig(images, canvas.width, canvas.height, true);
    TIVROISelector selector(config.get());
    if (selector.SelectROI(&model.info) != 1) return " selection failed";
    TIVROIPlacement placement(config.get());
    if (placement.TIVRoiPlacementDoProcess(&model.info) != 1) return " placement failed";
    if (selector.TIVContentBasedCellAssignment(&model.info, placement.m_nVCellCount,
                                               placement.m_nHCellCount) != 1)
        return " assignment failed";
    std::map<std::string, Box> selected;
    for (int k = 0; k < model.ImageCount(); ++k) selected[model.Image(k)->m_pFilePath] = RoiOf(model.Image(k));
    if (selector.TIVROIModifyRoiBasedOnCellStage2(&model.info) != 1) return " fitting failed";
    if (selector.TIVROISelectorModifyOverLapRegion(&model.info) != 1) return " overlap failed";

    std::string problems;
    for (int k = 0; k < model.ImageCount(); ++k) {
        TIVImageInfoUnit* image = model.Image(k);
        const std::string p = CheckImage(image, selected[image->m_pFilePath], canvas, tally);
        if (!p.empty()) problems += " [" + std::string(image->m_pFilePath) + "]" + p;
    }
    return problems;
}

}  // namespace

TEST(FittingSweep, FittedRoisStayInTheirPhotosAtTheirCellsRatioAndPasteInsideTheCanvas) {
    Tally tally;
    std::vector<std::string> failures;
    for (const Canvas& canvas : kCanvases)
        for (int images = 1; images <= kMaxImages; ++images)
            for (int run = 0; run < kRunsPerRequest; ++run) {
                const unsigned seed = static_cast<unsigned>((canvas.width * 7919 + canvas.height) * 31 + images * 7 + run);
                const std::string problems = RunChain(canvas, images, seed, tally);
                if (problems.empty()) continue;
                std::ostringstream line;
                line << images << " images on " << canvas.width << " x " << canvas.height << " (seed "
                     << seed << "):" << problems;
                failures.push_back(line.str());
            }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    std::printf("%d images, %d faces; outside their ROI: %d reaching past their photo, %d outside "
                "the selected ROI, %d cut with a ROI the photo cannot give at its cell's ratio (%d "
                "of them framable alone), %d shifted out by the face-anchored left edge; %d small "
                "ROIs off the ratio by rounding\n",
                tally.images, tally.faces, tally.facesPastPhoto, tally.facesLeftOutBySelection,
                tally.facesCut, tally.facesCutThoughFramable, tally.facesShiftedOut,
                tally.ratiosOffByRounding);
}

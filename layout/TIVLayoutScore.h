// Predicts what the viewer sees of each photo in a candidate layout and scores
// it. The prediction runs the engine's own cell assignment and ROI fitting on
// scratch copies of the photos, so it follows whatever those do; the photos
// themselves are only read. Owns its scratch copies. Engine worker thread only.
#pragma once

#include <vector>

#include "core/TIVImgWindowDimension.h"
#include "roi/TIVROISelector.h"

class TIVCollectionUtility;
class TIVConfig;
class TIVImageInfoUnit;

class TIVLayoutScore {
public:
    // What one assignment of photos to cells shows, each term in [0, 1].
    struct Terms {
        double faces;    // face area shown whole (partly credited when cut), over all faces
        double share;    // mean share of each photo's pixels shown
        double aspect;   // mean closeness of each cell's shape to those from its ROI's to its photo's
        double total;    // the weighted sum; faces weigh most
    };

    // `images`: the model's image records, in the order the photos are numbered.
    TIVLayoutScore(TIVConfig* config, TIVCollectionUtility* images);
    ~TIVLayoutScore();

    TIVLayoutScore(const TIVLayoutScore&) = delete;
    TIVLayoutScore& operator=(const TIVLayoutScore&) = delete;

    // False when a photo has no size, so that nothing can be predicted.
    bool TIVIsPredictable() const;
    // Each photo's ROI width / height.
    std::vector<float> TIVAspects() const;
    // Each whole photo's width / height.
    std::vector<float> TIVPhotoAspects() const;

    // cellOfPhoto[k] is the position in `cells` of photo k's cell.
    Terms TIVScore(const std::vector<TIVImgWindowDimension>& cells, const std::vector<int>& cellOfPhoto);
    // Photos and cells paired in the order of their shapes, tallest with tallest.
    std::vector<int> TIVAspectAssignment(const std::vector<TIVImgWindowDimension>& cells) const;
    // The same by the whole photos' shapes: a ROI framed around the faces found
    // may be far narrower or wider than the photo around it.
    std::vector<int> TIVPhotoAspectAssignment(const std::vector<TIVImgWindowDimension>& cells) const;
    // The pairing the engine's cell assignment makes with that many tall and
    // wide cells; empty when it refuses.
    std::vector<int> TIVEngineAssignment(const std::vector<TIVImgWindowDimension>& cells, int tallCells,
                                         int wideCells);
    // The part of photo `photo` (image coordinates) seen in `cell`: its ROI as
    // the engine fits it to the cell, cut to the cell's shape where the photo
    // could not give that shape.
    TIVImgWindowDimension TIVShownRegion(int photo, const TIVImgWindowDimension& cell);

private:
    std::vector<double> RoiShapes() const;     // each photo's ROI width / height
    std::vector<double> PhotoShapes() const;   // each whole photo's width / height

    TIVROISelector m_selector;
    TIVCollectionUtility* m_pScratch;          // the copies, owned, in a list the assignment may sort
    std::vector<TIVImageInfoUnit*> m_units;    // the same copies in photo order
    std::vector<TIVImgWindowDimension> m_rois; // each photo's ROI before fitting
    std::vector<std::vector<TIVImgWindowDimension>> m_faces;   // image coordinates, inside the photo
};

// The face-aware layout mode: builds the candidate layouts for the photos
// (TIVLayoutCandidates), pairs the photos with each candidate's cells, scores
// what each pairing shows (TIVLayoutScore) and lays the collage out with the
// best one. The same photos and canvas give the same layout; with random
// placement on, equal best scores are drawn at random. Reads the configuration
// (not owned). Engine worker thread only.
#pragma once

#include <vector>

#include "layout/TIVLayoutCandidate.h"

class TIVConfig;
class TIVImageAnalysisInfo;
class TIVLayoutScore;

class TIVFaceAwareLayout {
public:
    explicit TIVFaceAwareLayout(TIVConfig* config);

    // The chosen layout and pairing, and its score.
    struct Choice {
        TIVLayoutCandidate candidate;
        std::vector<int> cellOfPhoto;   // by position in the image list
        double score = -1.0;
    };

    // The best candidate for the model's images, without changing the model;
    // score -1 when there is nothing to choose from.
    Choice TIVChoose(TIVImageAnalysisInfo* info);
    // Fills info->m_pCellList (created empty by the caller) with the best
    // candidate's cells in ascending width / height order, gives every image
    // its cell (m_bCellAssigned set), and writes the numbers of wide and tall
    // cells to the model and to wideCells and tallCells. 1; -2 when the model
    // does not hold one image per shown photo, or a photo has no size, and
    // nothing is changed.
    int TIVChooseLayout(TIVImageAnalysisInfo* info, int& wideCells, int& tallCells);

private:
    void Consider(const TIVLayoutCandidate& candidate, const std::vector<int>& cellOfPhoto,
                  TIVLayoutScore& score, std::vector<Choice>& best);

    TIVConfig* m_pTIVConfig;   // not owned
};

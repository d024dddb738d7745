/*
 * Settles on one layout and pairing first, and only then writes it to the model. TIVChoose gathers
 * the candidates and passes each pairing through Consider, which keeps the tied leaders in one
 * vector. TIVChooseLayout then fills the cell list and hands out the cells. A default Choice, with
 * its score of -1, carries failure from one to the other.
 */
#include "layout/TIVFaceAwareLayout.h"

#include <cstddef>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMathUtility.h"
#include "layout/TIVLayoutCandidates.h"
#include "layout/TIVLayoutScore.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"

namespace {

typedef TIVImgWindowDimension Rect;

// Scores closer than this are equal: the search must not depend on the last
// bits of a floating-point sum.
const double kEqualScores = 1e-9;

// The key must name a value stored as an int, because the untyped pointer is cast and read
// unchecked.
int ConfigInt(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<int*>(config->GetConfig(key));
}

}  // namespace

TIVFaceAwareLayout::TIVFaceAwareLayout(TIVConfig* config) : m_pTIVConfig(config) {}

// Keeps every pairing whose score equals the best so far, in the order found.
void TIVFaceAwareLayout::Consider(const TIVLayoutCandidate& candidate, const std::vector<int>& cellOfPhoto,
                                  TIVLayoutScore& score, std::vector<Choice>& best) {
    if (cellOfPhoto.empty()) return;
    const double total = score.TIVScore(candidate.cells, cellOfPhoto).total;
    // With 0.8 in front, 0.7 is dropped, 0.9 clears the list and 0.8 + 1e-10 joins it. The front
    // entry stays the reference until a clear, so a run of tiny gains cannot shift it step by
    // step.
    if (!best.empty() && total < best.front().score - kEqualScores) return;
    if (!best.empty() && total > best.front().score + kEqualScores) best.clear();
    // Holds copies, since the candidates are local to TIVChoose and gone when the choice is used.
    Choice choice;
    choice.candidate = candidate;
    choice.cellOfPhoto = cellOfPhoto;
    choice.score = total;
    best.push_back(choice);
}

TIVFaceAwareLayout::Choice TIVFaceAwareLayout::TIVChoose(TIVImageAnalysisInfo* info) {
    const int images = ConfigInt(m_pTIVConfig, TIV_CONFIG_NUM_OUTPUT_IMAGES);
    const int width = ConfigInt(m_pTIVConfig, TIV_CONFIG_COLLAGE_WIDTH);
    const int height = ConfigInt(m_pTIVConfig, TIV_CONFIG_COLLAGE_HEIGHT);
    const bool random = *static_cast<bool*>(m_pTIVConfig->GetConfig(TIV_CONFIG_RANDOM_PLACEMENT));
    if (!info || !info->m_pImgInfoList || info->m_pImgInfoList->TIVGetCount() != images)
        return Choice();
    TIVLayoutScore score(m_pTIVConfig, info->m_pImgInfoList);
    if (!score.TIVIsPredictable()) return Choice();
    int gridWide = 0;
    int gridTall = 0;
    TIVROIPlacement::TIVRequestedMerges(info, images, width, height, gridWide, gridTall);
    const std::vector<TIVLayoutCandidate> candidates = TIVLayoutCandidates(m_pTIVConfig, width, height)
        .TIVBuild(score.TIVAspects(), score.TIVPhotoAspects(), gridWide, gridTall);
    std::vector<Choice> best;
    for (const TIVLayoutCandidate& candidate : candidates) {
        // Grid cells are also tried with the grid's own pairing, so the mode
        // never shows less than the grid would with the same cells; every
        // candidate is paired by the ROIs' shapes and by the whole photos'.
        if (candidate.fromGrid)
            Consider(candidate, score.TIVEngineAssignment(candidate.cells, candidate.tallCells,
                                                          candidate.wideCells),
                     score, best);
        Consider(candidate, score.TIVAspectAssignment(candidate.cells), score, best);
        Consider(candidate, score.TIVPhotoAspectAssignment(candidate.cells), score, best);
    }
    TIVDebugMsgFlow("TIVFaceAwareLayout %d candidates, %d best", static_cast<int>(candidates.size()),
                    static_cast<int>(best.size()));
    if (best.empty()) return Choice();
    // With random off the earliest leader wins; the grid's own request is built first, so it wins
    // any tie it is part of. The unsigned cast keeps the index from going negative. A pairing
    // reached by two assignments is in the list twice and weighs double in the draw.
    const size_t pick = random ? static_cast<unsigned>(TIVMathUtility::TIVRandomGen()) % best.size() : 0;
    return best[pick];
}

int TIVFaceAwareLayout::TIVChooseLayout(TIVImageAnalysisInfo* info, int& wideCells, int& tallCells) {
    const Choice choice = TIVChoose(info);
    // The score must be tested first: a null info gives -1, which ends the condition before info
    // is dereferenced.
    if (choice.score < 0.0 || !info->m_pCellList) {
        TIVDebugMsgException("TIVFaceAwareLayout: no layout for these images");
        return -2;
    }
    TIVDebugMsgFlow("TIVFaceAwareLayout score = %f cells = %d wide = %d tall = %d", choice.score,
                    static_cast<int>(choice.candidate.cells.size()), choice.candidate.wideCells,
                    choice.candidate.tallCells);
    for (const Rect& cell : choice.candidate.cells) info->m_pCellList->TIVInsertItem(new Rect(cell));
    info->m_pCellList->TIVSortList(TIVImgWindowDimension::MergedRectComparator);
    // cellOfPhoto indexes the candidate's own cell order, which the sort above leaves alone.
    // Reading the cells from the sorted m_pCellList instead would give photos the wrong ones.
    for (int k = 0; k < info->m_pImgInfoList->TIVGetCount(); ++k)
        static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k))
            ->GiveCell(choice.candidate.cells[choice.cellOfPhoto[k]]);
    // For line arrangements these were counted from the cells' merge types; a grid candidate
    // carries the numbers AddGrid gave it.
    wideCells = choice.candidate.wideCells;
    tallCells = choice.candidate.tallCells;
    info->m_nLandscapeCount = wideCells;
    info->m_nPortraitCount = tallCells;
    return 1;
}

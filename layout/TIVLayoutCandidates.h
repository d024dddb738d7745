// Builds the candidate layouts of the face-aware mode for one canvas and one
// set of photos: the grid's own variants (its builder run with other wide and
// tall cell requests) and arrangements in lines (columns on portrait and square
// canvases, rows on landscape and square ones) for the ROIs' shapes and for the
// whole photos', with cells that span two lines for the photo whose shape asks
// for it. Every candidate tiles the canvas,
// holds one cell per photo, and no two candidates are equal. Engine worker
// thread only (the grid builder uses the process-wide placement counter).
#pragma once

#include <vector>

#include "layout/TIVLayoutCandidate.h"

class TIVConfig;

class TIVLayoutCandidates {
public:
    TIVLayoutCandidates(TIVConfig* config, int width, int height);

    // `roiAspects` and `photoAspects`: each photo's ROI and whole width /
    // height, one entry per photo in both; the lines are arranged for either
    // shape. gridWide and gridTall: the grid's own requests for these photos,
    // which come first.
    std::vector<TIVLayoutCandidate> TIVBuild(const std::vector<float>& roiAspects,
                                             const std::vector<float>& photoAspects, int gridWide,
                                             int gridTall);

private:
    void AddGrid(int images, int wide, int tall);
    // Columns and rows as the canvas's shape asks, for photos of these shapes.
    void AddLinesFor(const std::vector<float>& aspects);
    // Lines across the canvas's width (columns); `transposed` lays the same
    // arrangement out as rows.
    void AddLines(const std::vector<double>& aspects, bool transposed);
    void AddSpanning(const std::vector<double>& aspects, int lines, bool transposed);
    void Add(TIVLayoutCandidate candidate, bool checkSizes);

    TIVConfig* m_pTIVConfig;   // not owned
    int m_nWidth;
    int m_nHeight;
    std::vector<TIVLayoutCandidate> m_candidates;
};

#include "layout/TIVLayoutCandidates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/TIVCollectionUtility.h"
#include "layout/TIVROIPlacement.h"
#include "layout/rectShape.h"

namespace {

typedef TIVImgWindowDimension Rect;

// The most lines an arrangement uses, and the most wide or tall cells asked of
// the grid: beyond them the cells of nine photos get too small to matter.
const int kMaxLines = 4;
const int kMaxGridMerges = 3;
// A line arrangement is dropped when one of its cells has less than this
// fraction of an even share of the canvas: its photo would be a stamp.
const int kSmallestShareDivisor = 4;
// A cell spanning two lines takes between an eighth and a half of their length.
const int kSpanMinDivisor = 8;
const int kSpanMaxDivisor = 2;

// Edges start = e[0] <= ... <= e[k] = start + total that cut `total` in
// proportion to `weights`, each rounded to the nearest pixel.
std::vector<int> Split(int start, int total, const std::vector<double>& weights) {
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<int> edges{start};
    double reached = 0.0;
    for (size_t i = 0; i + 1 < weights.size(); ++i) {
        reached += weights[i];
        edges.push_back(start + static_cast<int>(std::lround(total * reached / sum)));
    }
    edges.push_back(start + total);
    return edges;
}

// One line of an arrangement, in a frame where lines are columns: the photos
// stacked in it, the sum of their heights per unit of width, and the part of
// the frame's height it fills.
struct Line {
    std::vector<int> photos;
    double load = 0.0;
    int top = 0;
    int length = 0;
};

// The photos, tallest first (ties by position), each into the line that its
// height at `lineWidth` leaves least full for its length.
void Distribute(const std::vector<double>& aspects, std::vector<int> photos, double lineWidth,
                std::vector<Line>& lines) {
    std::stable_sort(photos.begin(), photos.end(),
                     [&](int a, int b) { return aspects[a] < aspects[b]; });
    for (int photo : photos) {
        const double height = lineWidth / aspects[photo];
        size_t best = 0;
        for (size_t j = 1; j < lines.size(); ++j)
            if ((lines[j].load + height) / lines[j].length <
                (lines[best].load + height) / lines[best].length)
                best = j;
        lines[best].photos.push_back(photo);
        lines[best].load += height;
    }
}

bool EveryLineHasPhotos(const std::vector<Line>& lines) {
    return std::all_of(lines.begin(), lines.end(), [](const Line& l) { return !l.photos.empty(); });
}

// A cell of the frame, turned into canvas coordinates: rows are the frame's
// columns with the axes swapped, and a cell spanning two of them is then tall.
Rect FrameCell(int x, int y, int w, int h, bool spans, bool transposed, int width, int height) {
    Rect cell;
    cell.x_pos = transposed ? y : x;
    cell.y_pos = transposed ? x : y;
    cell.width = transposed ? h : w;
    cell.height = transposed ? w : h;
    cell.canvas_width = width;
    cell.canvas_height = height;
    cell.mergedType = !spans ? TIV_CELL_SINGLE
                             : (transposed ? TIV_CELL_MERGED_VERTICALLY : TIV_CELL_MERGED_HORIZONTALLY);
    return cell;
}

// Each line's photos stacked in its part of the frame, each as high as its
// shape asks in proportion to the others'.
void StackLines(const std::vector<Line>& lines, const std::vector<int>& edges,
                const std::vector<double>& aspects, bool transposed, int width, int height,
                TIVLayoutCandidate& candidate) {
    for (size_t j = 0; j < lines.size(); ++j) {
        std::vector<double> heights;
        for (int photo : lines[j].photos) heights.push_back(1.0 / aspects[photo]);
        const std::vector<int> cuts = Split(lines[j].top, lines[j].length, heights);
        for (size_t k = 0; k + 1 < cuts.size(); ++k)
            candidate.cells.push_back(FrameCell(edges[j], cuts[k], edges[j + 1] - edges[j],
                                                cuts[k + 1] - cuts[k], false, transposed, width, height));
    }
}

std::vector<int> AllPhotos(size_t count) {
    std::vector<int> photos(count);
    std::iota(photos.begin(), photos.end(), 0);
    return photos;
}

void CountMerges(TIVLayoutCandidate& candidate) {
    for (const Rect& cell : candidate.cells) {
        if (cell.mergedType == TIV_CELL_MERGED_HORIZONTALLY) ++candidate.wideCells;
        if (cell.mergedType == TIV_CELL_MERGED_VERTICALLY) ++candidate.tallCells;
    }
}

bool SameCells(const TIVLayoutCandidate& a, const TIVLayoutCandidate& b) {
    return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), b.cells.end(),
                      [](const Rect& p, const Rect& q) {
                          return p.x_pos == q.x_pos && p.y_pos == q.y_pos && p.width == q.width &&
                                 p.height == q.height && p.mergedType == q.mergedType;
                      });
}

}  // namespace

TIVLayoutCandidates::TIVLayoutCandidates(TIVConfig* config, int width, int height)
    : m_pTIVConfig(config), m_nWidth(width), m_nHeight(height) {}

std::vector<TIVLayoutCandidate> TIVLayoutCandidates::TIVBuild(const std::vector<float>& roiAspects,
                                                              const std::vector<float>& photoAspects,
                                                              int gridWide, int gridTall) {
    m_candidates.clear();
    const int images = static_cast<int>(roiAspects.size());
    if (images < 1) return m_candidates;
    AddGrid(images, gridWide, gridTall);
    for (int wide = 0; wide <= kMaxGridMerges; ++wide)
        for (int tall = 0; tall <= kMaxGridMerges; ++tall) AddGrid(images, wide, tall);
    AddLinesFor(roiAspects);
    // Lines shaped for the whole photos show the faces the detector missed
    // outside a ROI framed around those it found.
    AddLinesFor(photoAspects);
    return m_candidates;
}

void TIVLayoutCandidates::AddLinesFor(const std::vector<float>& aspects) {
    std::vector<double> shapes(aspects.begin(), aspects.end());
    std::vector<double> turned;
    for (double aspect : shapes) turned.push_back(1.0 / aspect);
    if (m_nWidth <= m_nHeight) AddLines(shapes, false);
    if (m_nWidth >= m_nHeight) AddLines(turned, true);
}

void TIVLayoutCandidates::AddGrid(int images, int wide, int tall) {
    TIVROIPlacement placement(m_pTIVConfig);
    TIVCollectionUtility cells;
    cells.TIVConstruct();
    placement.TIVBuildGridCells(images, m_nWidth, m_nHeight, false, wide, tall, &cells);
    TIVLayoutCandidate candidate;
    candidate.fromGrid = true;
    candidate.wideCells = wide;
    candidate.tallCells = tall;
    for (int k = 0; k < cells.TIVGetCount(); ++k)
        candidate.cells.push_back(*static_cast<Rect*>(cells.TIVGetAtPosition(k)));
    cells.TIVRemoveAll();
    Add(candidate, false);
}

void TIVLayoutCandidates::AddLines(const std::vector<double>& aspects, bool transposed) {
    const int frameWidth = transposed ? m_nHeight : m_nWidth;
    const int frameHeight = transposed ? m_nWidth : m_nHeight;
    const int images = static_cast<int>(aspects.size());
    for (int count = 1; count <= std::min(images, kMaxLines); ++count) {
        std::vector<Line> lines(count);
        for (Line& line : lines) line.length = frameHeight;
        Distribute(aspects, AllPhotos(aspects.size()), static_cast<double>(frameWidth) / count, lines);
        if (!EveryLineHasPhotos(lines)) continue;
        // Equal lines, and lines as wide as their photos ask, which makes every
        // cell's shape off from its photo's by the same factor.
        std::vector<double> equal(count, 1.0);
        std::vector<double> fitted;
        for (const Line& line : lines) fitted.push_back(1.0 / line.load);
        for (const std::vector<double>* widths : {&equal, &fitted}) {
            TIVLayoutCandidate candidate;
            StackLines(lines, Split(0, frameWidth, *widths), aspects, transposed, m_nWidth, m_nHeight,
                       candidate);
            Add(candidate, true);
        }
        if (count >= 2) AddSpanning(aspects, count, transposed);
    }
}

// The widest photo (ties by position) in a cell across lines first and
// first + 1, at the start or the end of the lines; the other photos fill the
// lines, the two spanned ones shortened by the spanning cell.
void TIVLayoutCandidates::AddSpanning(const std::vector<double>& aspects, int count, bool transposed) {
    const int frameWidth = transposed ? m_nHeight : m_nWidth;
    const int frameHeight = transposed ? m_nWidth : m_nHeight;
    const int widest =
        static_cast<int>(std::max_element(aspects.begin(), aspects.end()) - aspects.begin());
    std::vector<int> others = AllPhotos(aspects.size());
    others.erase(others.begin() + widest);
    const std::vector<int> edges = Split(0, frameWidth, std::vector<double>(count, 1.0));
    for (int first = 0; first + 1 < count; ++first) {
        const int spanWidth = edges[first + 2] - edges[first];
        const int spanHeight = std::min(
            std::max(static_cast<int>(std::lround(spanWidth / aspects[widest])), frameHeight / kSpanMinDivisor),
            frameHeight / kSpanMaxDivisor);
        for (bool atStart : {true, false}) {
            std::vector<Line> lines(count);
            for (int j = 0; j < count; ++j) {
                const bool spanned = j == first || j == first + 1;
                lines[j].length = spanned ? frameHeight - spanHeight : frameHeight;
                lines[j].top = spanned && atStart ? spanHeight : 0;
            }
            Distribute(aspects, others, static_cast<double>(frameWidth) / count, lines);
            if (!EveryLineHasPhotos(lines)) continue;
            TIVLayoutCandidate candidate;
            candidate.cells.push_back(FrameCell(edges[first], atStart ? 0 : frameHeight - spanHeight,
                                                spanWidth, spanHeight, true, transposed, m_nWidth,
                                                m_nHeight));
            StackLines(lines, edges, aspects, transposed, m_nWidth, m_nHeight, candidate);
            Add(candidate, true);
        }
    }
}

void TIVLayoutCandidates::Add(TIVLayoutCandidate candidate, bool checkSizes) {
    const long long smallest = static_cast<long long>(m_nWidth) * m_nHeight /
                               (static_cast<long long>(candidate.cells.size()) * kSmallestShareDivisor);
    for (const Rect& cell : candidate.cells) {
        if (cell.width < 1 || cell.height < 1) return;
        if (checkSizes && static_cast<long long>(cell.width) * cell.height < smallest) return;
    }
    if (!candidate.fromGrid) CountMerges(candidate);
    for (const TIVLayoutCandidate& known : m_candidates)
        if (SameCells(known, candidate)) return;
    m_candidates.push_back(std::move(candidate));
}

/*
 * Support for the layout tests: runs the placement step on a plain request and finds the holes its
 * cells leave in the canvas. RunPlacement builds the configuration and model, lets the engine fill
 * a cell list, and copies the result into Box values that outlive it. ThickGaps works on such
 * boxes alone, cutting the canvas into bands at the cell edges instead of visiting pixels.
 */
#include "PlacementRun.h"

#include <algorithm>
#include <utility>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

// The merge type counts as well, so two boxes in the same place with different types are unequal.
bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.mergedType == b.mergedType;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height
               << ", type " << box.mergedType << ")";
}

// Each cell is stamped with the canvas size, which CarriesCanvas looks for later. Without boxes
// the list is constructed but empty, ready for the engine to fill.
CellList::CellList(const std::vector<Box>& boxes, int width, int height)
    : m_pList(new TIVCollectionUtility()) {
    m_pList->TIVConstruct();
    for (const Box& box : boxes) {
        TIVImgWindowDimension* cell = new TIVImgWindowDimension();
        cell->x_pos = box.x;
        cell->y_pos = box.y;
        cell->width = box.width;
        cell->height = box.height;
        cell->mergedType = box.mergedType;
        cell->canvas_width = width;
        cell->canvas_height = height;
        m_pList->TIVInsertItem(cell);
    }
}

CellList::~CellList() { TIVDeleteList(m_pList); }

namespace {
const TIVImgWindowDimension* CellAt(TIVCollectionUtility* list, int i) {
    return static_cast<TIVImgWindowDimension*>(list->TIVGetAtPosition(i));
}
}  // namespace

std::vector<Box> CellList::Boxes() const {
    std::vector<Box> boxes;
    for (int i = 0; i < m_pList->TIVGetCount(); ++i) {
        const TIVImgWindowDimension* c = CellAt(m_pList, i);
        boxes.push_back({c->x_pos, c->y_pos, c->width, c->height, c->mergedType});
    }
    return boxes;
}

// An empty list passes, so a caller that expects cells has to check their number as well.
bool CellList::CarriesCanvas(int width, int height) const {
    for (int i = 0; i < m_pList->TIVGetCount(); ++i) {
        if (CellAt(m_pList, i)->canvas_width != width ||
            CellAt(m_pList, i)->canvas_height != height)
            return false;
    }
    return true;
}

PlacementOutcome RunPlacement(const PlacementRequest& request) {
    TIVConfig config;
    config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, request.images);
    config.SetConfig(TIV_CONFIG_COLLAGE_WIDTH, request.width);
    config.SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, request.height);
    config.SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, request.random);
    // Owns the list whose pointer info is given below, and deletes it when the function returns.
    CellList cells({}, request.width, request.height);
    TIVImageAnalysisInfo info;
    info.m_nLandscapeCount = request.landscape;
    info.m_nPortraitCount = request.portrait;
    info.m_nSquareCount = request.square;
    info.m_pCellList = cells.get();

    TIVROIPlacement placement(&config);
    PlacementOutcome outcome{};
    outcome.status = placement.TIVRoiPlacementDoProcess(&info);
    // Copied out while the list still exists. The two counts below are read from info after the
    // run, so they show any change placement made to the requested ones.
    outcome.cells = cells.Boxes();
    outcome.cellsCarryCanvas = cells.CarriesCanvas(request.width, request.height);
    outcome.landscapeCount = info.m_nLandscapeCount;
    outcome.portraitCount = info.m_nPortraitCount;
    outcome.hCellCount = placement.m_nHCellCount;
    outcome.vCellCount = placement.m_nVCellCount;
    return outcome;
}

namespace {

// The distinct edges of the cells across [0, length], in order.
std::vector<int> Edges(const std::vector<Box>& cells, int length, bool horizontal) {
    // Starting with both ends makes the bands cover the whole length even without cells. Cells at
    // 0 to 50 and 52 to 100 of 100 give the edges 0, 50, 52, 100.
    std::vector<int> edges{0, length};
    for (const Box& c : cells) {
        const int start = horizontal ? c.x : c.y;
        const int end = start + (horizontal ? c.width : c.height);
        // Clamping keeps a cell that sticks out of the canvas from adding bands outside it.
        edges.push_back(std::clamp(start, 0, length));
        edges.push_back(std::clamp(end, 0, length));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// The ways two neighbouring pixels fall into the bands of `edges`: both in one
// band wide enough, or one on each side of a band boundary.
std::vector<std::pair<int, int>> PixelPairs(const std::vector<int>& edges) {
    // For the edges 0, 50, 52, 100 the pairs are (0,0), (0,1), (1,1), (1,2) and (2,2). Were the
    // middle band one pixel wide, (1,1) would be missing.
    std::vector<std::pair<int, int>> pairs;
    const int bands = static_cast<int>(edges.size()) - 1;
    for (int i = 0; i < bands; ++i) {
        if (edges[i + 1] - edges[i] >= 2) pairs.push_back({i, i});
        if (i + 1 < bands) pairs.push_back({i, i + 1});
    }
    return pairs;
}

}  // namespace

// Finds the uncovered areas at least two pixels thick both ways; one-pixel seams, as rounding
// leaves them, are ignored. A canvas of zero width or height has no bands and so no gaps.
std::vector<Box> ThickGaps(const std::vector<Box>& cells, int width, int height) {
    const std::vector<int> xs = Edges(cells, width, true);
    const std::vector<int> ys = Edges(cells, height, false);
    const int columns = static_cast<int>(xs.size()) - 1;
    const int rows = static_cast<int>(ys.size()) - 1;
    std::vector<char> uncovered(columns * rows, 1);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            for (const Box& c : cells) {
                // The bands are cut at the cell edges, so a cell covers a band completely or not
                // at all and testing the two corners is enough.
                if (c.x <= xs[i] && xs[i + 1] <= c.x + c.width && c.y <= ys[j] &&
                    ys[j + 1] <= c.y + c.height)
                    uncovered[i * rows + j] = 0;
            }
        }
    }
    // Bands holding part of an uncovered 2 x 2 pixel block.
    std::vector<char> thick(columns * rows, 0);
    for (const auto& px : PixelPairs(xs)) {
        for (const auto& py : PixelPairs(ys)) {
            const int bandsX[2] = {px.first, px.second};
            const int bandsY[2] = {py.first, py.second};
            // A block is open only if all the bands it touches are uncovered. A one-pixel seam
            // between two cells pairs only with its covered neighbours, so it never opens.
            bool open = true;
            for (int bx : bandsX)
                for (int by : bandsY) open = open && uncovered[bx * rows + by];
            if (!open) continue;
            for (int bx : bandsX)
                for (int by : bandsY) thick[bx * rows + by] = 1;
        }
    }
    // One bounding box per 4-connected group of such bands.
    std::vector<Box> gaps;
    // Flood fill over the thick bands. They are marked when pushed, not when popped, so none
    // enters the stack twice.
    std::vector<char> seen(columns * rows, 0);
    for (int start = 0; start < columns * rows; ++start) {
        if (!thick[start] || seen[start]) continue;
        // Inverted bounds, which the first band popped replaces.
        int left = width, top = height, right = 0, bottom = 0;
        std::vector<int> stack{start};
        seen[start] = 1;
        while (!stack.empty()) {
            const int band = stack.back();
            stack.pop_back();
            // Undoes the index i * rows + j: with 3 rows, band 7 is column 2, row 1.
            const int i = band / rows;
            const int j = band % rows;
            left = std::min(left, xs[i]);
            right = std::max(right, xs[i + 1]);
            top = std::min(top, ys[j]);
            bottom = std::max(bottom, ys[j + 1]);
            const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] >= columns || n[1] < 0 || n[1] >= rows) continue;
                const int other = n[0] * rows + n[1];
                if (thick[other] && !seen[other]) {
                    seen[other] = 1;
                    stack.push_back(other);
                }
            }
        }
        // The box encloses the whole group, so for an L-shaped gap it also takes in covered area.
        // Type -1 has to be in the expected boxes too, since equality compares it.
        gaps.push_back({left, top, right - left, bottom - top, -1});
    }
    return gaps;
}

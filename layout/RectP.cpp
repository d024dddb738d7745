#include "layout/RectP.h"

#include <cstdint>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMathUtility.h"

uint32_t gPlacementCounter = 0;

namespace {

// Merges an attempt asks for when a request is scaled to `percent`: a scaled
// request below one still asks for one merge from 0.3 on.
int ScaledMergeCount(int requested, int percent) {
    const double scaled = (requested * percent) / 100.0;
    if (scaled >= 1.0) return static_cast<int>(scaled);
    return scaled >= 0.3 ? 1 : 0;
}

// The percentages of the two requests tried so far. The larger request (the
// vertical one on a tie) is lowered first through 100, 90, ... 0 %; then the
// other request drops by ten points and the first starts again at 100 %. The
// attempt at 0 % / 0 % asks for no merges, so the search always ends.
class MergeSearch {
public:
    explicit MergeSearch(bool horizontalFirst) : m_bHorizontalFirst(horizontalFirst) {}

    int HorizontalPercent() const { return m_nH; }
    int VerticalPercent() const { return m_nV; }

    void Lower() {
        if (m_bHorizontalFirst) {
            if (m_nH > 0) {
                m_nH -= 10;
            } else {
                m_nRestartV -= 10;
                m_nV = m_nRestartV;
                m_nH = m_nRestartH;
            }
        } else if (m_nV > 0) {
            m_nV -= 10;
        } else {
            m_nRestartH -= 10;
            m_nH = m_nRestartH;
            m_nV = m_nRestartV;
        }
    }

private:
    bool m_bHorizontalFirst;
    int m_nH = 100;
    int m_nV = 100;
    int m_nRestartV = 100;   // where the vertical request restarts
    int m_nRestartH = 100;   // where the horizontal request restarts
};

// Offset and thickness of strip r of rowCount strips across `length`: strip r
// starts at length * r / rowCount and is length / rowCount thick; the last one
// starts rowCount - 1 such steps in and takes the rest. The integer positions
// may leave one-pixel seams between strips.
void StripSpan(int r, int rowCount, int length, int& offset, int& thickness) {
    const int step = length / rowCount;
    if (r == rowCount - 1) {
        offset = step * r;
        thickness = length - offset;
    } else {
        offset = static_cast<int>(static_cast<int64_t>(length) * r / rowCount);
        thickness = step;
    }
}

// Start and size of cell j of the m cells of a strip of `length`. Inner cells
// of a row follow one another (chained); inner cells of a column start at
// length * j / m. The last cell starts where the previous one ends and takes
// the rest, so it absorbs the rounding remainder.
void CellSpan(int j, int m, int length, int previousEnd, bool chained, int& start, int& size) {
    const bool last = j == m - 1;
    if (j == 0) {
        start = 0;
    } else if (chained || last) {
        start = previousEnd;
    } else {
        start = static_cast<int>(static_cast<int64_t>(length) * j / m);
    }
    size = last ? length - start : length / m;
}

}  // namespace

RectP::RectP()
    : totalCellCount(0), canvasWidth(0), canvasHeight(0), m_pRectList(nullptr), horiMergCell(0),
      verticalMergeCell(0) {}

RectP::RectP(int cellCount, int width, int height, int& hCount, int& vCount, bool random)
    : RectP() {
    canvasWidth = width;
    canvasHeight = height;
    const int outputCells = cellCount - (hCount + vCount);
    MergeSearch search(hCount > vCount);
    for (;;) {
        horiMergCell = ScaledMergeCount(hCount, search.HorizontalPercent());
        verticalMergeCell = ScaledMergeCount(vCount, search.VerticalPercent());
        BuildGrid(horiMergCell + outputCells + verticalMergeCell);
        const bool merged = width > height ? MergeLandscape() : MergePortrait(random);
        TIVDebugMsgFlow("RectP attempt cells = %d horizontal = %d vertical = %d %s", totalCellCount,
                        horiMergCell, verticalMergeCell, merged ? "done" : "failed");
        if (merged) break;
        search.Lower();
    }
    hCount = horiMergCell;
    vCount = verticalMergeCell;
}

RectP::~RectP() { TIVDeleteList(m_pRectList); }

TIVCollectionUtility* RectP::getRectList() { return m_pRectList; }

void RectP::insertRectInList(rectShape* rect) {
    if (!m_pRectList) {
        m_pRectList = new TIVCollectionUtility();
        m_pRectList->TIVConstruct();
    }
    m_pRectList->TIVInsertItem(rect);
}

int RectP::getRectIndexById(int id) {
    if (!m_pRectList) return 0;
    for (int i = 0; i < m_pRectList->TIVGetCount(); ++i) {
        if (static_cast<rectShape*>(m_pRectList->TIVGetAtPosition(i))->id == id) return i;
    }
    return 0;
}

int RectP::RowCount() const {
    return static_cast<int>(TIVMathUtility::TIVSqrt(totalCellCount));
}

// A fresh grid of `cellCount` unmerged cells, laid out for the canvas shape.
void RectP::BuildGrid(int cellCount) {
    totalCellCount = cellCount;
    pCells.assign(cellCount, rectShape());
    DistributeCells();
    LayOutStrips();
    for (rectShape& cell : pCells) cell.area = cell.width * cell.height;
}

// rowCount rows of rowCount cells; the T - rowCount^2 cells left over go one at
// a time to the last row, the row above it, ... wrapping back to the last row.
void RectP::DistributeCells() {
    const int rowCount = RowCount();
    pCellsInRow.assign(rowCount, rowCount);
    int row = rowCount - 1;
    for (int extra = totalCellCount - rowCount * rowCount; extra > 0; --extra) {
        ++pCellsInRow[row];
        row = row == 0 ? rowCount - 1 : row - 1;
    }
}

// Lays the cells out strip by strip: horizontal rows on a landscape canvas,
// vertical columns on a portrait or square one.
void RectP::LayOutStrips() {
    const bool rows = canvasWidth > canvasHeight;
    const int across = rows ? canvasHeight : canvasWidth;
    const int along = rows ? canvasWidth : canvasHeight;
    const int rowCount = RowCount();
    int first = 0;
    for (int r = 0; r < rowCount; ++r) {
        int offset = 0;
        int thickness = 0;
        StripSpan(r, rowCount, across, offset, thickness);
        const int m = pCellsInRow[r];
        int previousEnd = 0;
        for (int j = 0; j < m; ++j) {
            int start = 0;
            int size = 0;
            CellSpan(j, m, along, previousEnd, rows, start, size);
            previousEnd = start + size;
            rectShape& cell = pCells[first + j];
            cell.x_pos = rows ? start : offset;
            cell.y_pos = rows ? offset : start;
            cell.width = rows ? size : thickness;
            cell.height = rows ? thickness : size;
        }
        first += m;
    }
}

// Vertical merges alternate top and bottom scans; the first horizontal merge
// scans from the end, then the directions alternate.
bool RectP::MergeLandscape() {
    for (int k = 0; k < verticalMergeCell; ++k) {
        if (!CombineCellsVertically(k % 2)) return false;
    }
    for (int k = 0; k < horiMergCell; ++k) {
        if (!CombineCellsHorizontally(1 - k % 2)) return false;
    }
    return true;
}

// Each horizontal merge picks its direction from the random generator or the
// placement counter and falls back to the other direction. A vertical merge
// consumes one draw too, so the directions depend on the vertical count.
bool RectP::MergePortrait(bool random) {
    for (int k = 0; k < verticalMergeCell; ++k) {
        if (random) {
            TIVMathUtility::TIVRandomGen();
        } else {
            ++gPlacementCounter;
        }
        if (!CombineCellsVerticallyForPortraitMode()) return false;
    }
    for (int k = 0; k < horiMergCell; ++k) {
        const int d = random ? (TIVMathUtility::TIVRandomGen() & 1)
                             : static_cast<int>(++gPlacementCounter & 1);
        if (!CombineCellsHorizontallyForPortraitMode(d) &&
            !CombineCellsHorizontallyForPortraitMode(d ^ 1))
            return false;
    }
    return true;
}

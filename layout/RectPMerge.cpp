// The four merge operations of the grid. Each fuses the first qualifying pair
// in its scan order: the survivor takes the union, the swallowed cell keeps its
// geometry and is marked absorbed, and neither is free for another merge.
#include <algorithm>

#include "core/TIVLoggerUtility.h"
#include "layout/RectP.h"

namespace {

bool IsFree(const rectShape& cell) { return cell.mergedType == TIV_CELL_SINGLE; }

int Bottom(const rectShape& cell) { return cell.y_pos + cell.height; }

}  // namespace

bool RectP::IsCellIndex(int index) const { return index >= 0 && index < totalCellCount; }

void RectP::Absorb(int survivor, int swallowed, int mergedType) {
    pCells[survivor].mergedType = mergedType;
    pCells[swallowed].mergedType = mergedType;
    pCells[swallowed].bIsAbsorbed = true;
}

// Upper cell `upper` grows down over `lower` when both are free and share
// their left edge and width. It reaches the lower cell's bottom edge, so a
// one-pixel seam between the two rows is covered rather than moved below.
bool RectP::TryVerticalMerge(int upper, int lower) {
    if (!IsCellIndex(upper) || !IsCellIndex(lower)) return false;
    rectShape& t = pCells[upper];
    const rectShape& b = pCells[lower];
    if (!IsFree(t) || !IsFree(b) || t.x_pos != b.x_pos || t.width != b.width) return false;
    t.height = Bottom(b) - t.y_pos;
    Absorb(upper, lower, TIV_CELL_MERGED_VERTICALLY);
    TIVDebugMsgFlow("vertical merge of %d and %d", upper, lower);
    return true;
}

// Cell `left` grows right over the next cell when both are free and in one row.
bool RectP::TryHorizontalMerge(int left) {
    if (!IsCellIndex(left) || !IsCellIndex(left + 1)) return false;
    rectShape& l = pCells[left];
    const rectShape& r = pCells[left + 1];
    if (!IsFree(l) || !IsFree(r) || l.y_pos != r.y_pos) return false;
    l.width += r.width;
    Absorb(left, left + 1, TIV_CELL_MERGED_HORIZONTALLY);
    TIVDebugMsgFlow("horizontal merge of %d and %d", left, left + 1);
    return true;
}

bool RectP::CombineCellsVertically(int direction) {
    const int rowCount = RowCount();
    if (rowCount < 2) return false;
    if (direction == 0) {
        int i = 0;
        for (int r = 0; r <= rowCount - 2; ++r) {
            for (int k = 0; k < pCellsInRow[r]; ++k, ++i) {
                if (TryVerticalMerge(i, i + pCellsInRow[r])) return true;
            }
        }
    } else if (direction == 1) {
        // From the last cell of the second-last row upwards; the offset is the
        // length of the lower row, and indices below 0 find nothing.
        int i = totalCellCount - pCellsInRow[rowCount - 1] - 1;
        for (int r = rowCount - 1; r >= 1; --r) {
            for (int k = 0; k < pCellsInRow[r]; ++k, --i) {
                if (TryVerticalMerge(i, i + pCellsInRow[r])) return true;
            }
        }
    }
    return false;
}

bool RectP::CombineCellsHorizontally(int direction) {
    const int rowCount = RowCount();
    const int last = totalCellCount - 1;
    if (direction == 0 && rowCount >= 1) {
        // The pair ending at the grid's last cell is skipped unless it is the only pair.
        for (int l = 0; l < last; ++l) {
            if ((l == 0 || l + 1 < last) && TryHorizontalMerge(l)) return true;
        }
    } else if (direction == 1 && rowCount >= 2) {
        for (int l = last - 1; l >= pCellsInRow[0] - 1; --l) {
            if (TryHorizontalMerge(l)) return true;
        }
    }
    TIVDebugMsgFlow("CombineCellsHorizontally failed");
    return false;
}

bool RectP::CombineCellsVerticallyForPortraitMode() {
    int first = 0;
    for (int r = 0; r < RowCount(); ++r) {
        for (int u = first; u < first + pCellsInRow[r] - 1; ++u) {
            if (TryVerticalMerge(u, u + 1)) return true;
        }
        first += pCellsInRow[r];
    }
    TIVDebugMsgFlow("CombineCellsVerticallyForPortraitMode failed");
    return false;
}

// Both free, spanning the same rows (equal top and bottom edges, so the
// survivor is exactly the union of the two) and `left` ending where `right` starts.
bool RectP::IsPortraitPair(int left, int right) const {
    if (!IsCellIndex(left) || !IsCellIndex(right)) return false;
    const rectShape& l = pCells[left];
    const rectShape& r = pCells[right];
    return IsFree(l) && IsFree(r) && l.y_pos == r.y_pos && Bottom(l) == Bottom(r) &&
           l.x_pos + l.width == r.x_pos;
}

bool RectP::TryPortraitMergeFromStart(int left, int right) {
    if (!IsPortraitPair(left, right)) return false;
    pCells[left].width += pCells[right].width;
    Absorb(left, right, TIV_CELL_MERGED_HORIZONTALLY);
    TIVDebugMsgFlow("portrait horizontal merge of %d and %d", left, right);
    return true;
}

// The right cell survives and grows left; cell 0 is never the left partner.
bool RectP::TryPortraitMergeFromEnd(int right, int left) {
    if (right <= 0 || left <= 0 || !IsPortraitPair(left, right)) return false;
    rectShape& r = pCells[right];
    r.x_pos = std::min(r.x_pos, pCells[left].x_pos);
    r.width += pCells[left].width;
    Absorb(right, left, TIV_CELL_MERGED_HORIZONTALLY);
    TIVDebugMsgFlow("portrait horizontal merge of %d and %d", right, left);
    return true;
}

bool RectP::CombineCellsHorizontallyForPortraitMode(int direction) {
    const int rowCount = RowCount();
    if (direction == 0 && rowCount >= 1) {
        int i = 0;
        for (int r = 0; r < rowCount; ++r) {
            for (int k = 0; k < pCellsInRow[r]; ++k, ++i) {
                if (TryPortraitMergeFromStart(i, i + pCellsInRow[r])) return true;
            }
        }
    } else if (direction == 1 && rowCount >= 2) {
        int i = totalCellCount - 1;
        for (int r = rowCount - 1; r >= 1; --r) {
            for (int k = 0; k < pCellsInRow[r]; ++k, --i) {
                if (TryPortraitMergeFromEnd(i, i - pCellsInRow[r])) return true;
            }
        }
    }
    TIVDebugMsgFlow("CombineCellsHorizontallyForPortraitMode failed");
    return false;
}

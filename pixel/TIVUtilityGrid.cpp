#include <cmath>

#include "pixel/TIVUtility.h"

namespace {

// ⌊√n⌋ entries of ⌊√n⌋ each, then one more to an entry at a time from the last
// entry backwards, wrapping round, until the entries sum to n.
int* SpreadCells(int n) {
    const int lines = TIVUtility::TIVGetRowCount(n);
    int* counts = new int[lines > 0 ? lines : 0];
    int total = 0;
    for (int k = 0; k < lines; ++k) {
        counts[k] = lines;
        total += lines;
    }
    for (int k = lines - 1; total < n; --k) {
        if (k < 0) k = lines - 1;
        ++counts[k];
        ++total;
    }
    return counts;
}

int LineOfCell(int index, const int* counts, int lines) {
    if (lines < 1) return -1;
    int total = 0;
    for (int k = 0; k < lines; ++k) {
        total += counts[k];
        if (index < total) return k;
    }
    return -1;
}

}  // namespace

int TIVUtility::TIVGetRowCount(int n) {
    // The square root of a negative count is not a number; such a grid is empty.
    if (n < 1) return 0;
    return static_cast<int>(std::sqrt(static_cast<double>(n)));
}

int* TIVUtility::TIVGetColumnCountInEachRowN(int n) { return SpreadCells(n); }

int* TIVUtility::TIVGetRowCountInEachColN(int n) { return SpreadCells(n); }

int TIVUtility::TIVRowIndexByImageIndex(int index, int* counts, int rows) {
    return LineOfCell(index, counts, rows);
}

int TIVUtility::TIVColumnIndexByImageIndex(int index, int* counts, int columns) {
    return LineOfCell(index, counts, columns);
}

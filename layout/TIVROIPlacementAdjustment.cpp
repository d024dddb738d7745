// The three cell size adjustments of the placement driver. Each works in list
// order on the already adjusted values, so an earlier change can stop a later
// equality test from matching.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "layout/TIVROIPlacement.h"
#include "layout/rectShape.h"

namespace {

typedef TIVImgWindowDimension Cell;

int Bottom(const Cell& c) { return c.y_pos + c.height; }
int Right(const Cell& c) { return c.x_pos + c.width; }

bool IsDirectlyBelow(const Cell& a, const Cell& b) {
    return a.y_pos < b.y_pos && b.y_pos == Bottom(a);
}

bool IsDirectlyAbove(const Cell& a, const Cell& b) {
    return a.y_pos >= b.y_pos && a.y_pos == Bottom(b);
}

// A single cell above or below the tall cell a, close enough in x to take
// over part of its height.
bool IsVerticalPartner(const Cell& a, const Cell& b) {
    return b.mergedType == TIV_CELL_SINGLE && std::abs(a.x_pos - b.x_pos) < b.width / 2 &&
           (IsDirectlyBelow(a, b) || IsDirectlyAbove(a, b));
}

// c continues b's row: same top and height, starting at b's right edge.
bool IsRowNeighbour(const Cell& b, const Cell& c) {
    return c.y_pos == b.y_pos && c.height == b.height && c.x_pos == Right(b);
}

// Grows a cell by `off` upwards (its top edge moves up) or downwards.
void Grow(Cell* cell, int off, bool upwards) {
    if (upwards) cell->y_pos -= off;
    cell->height += off;
}

// Single cells next to index i in list order, in direction step (-1 or +1),
// side by side with cell i in its row: each spans the same rows (equal top and
// bottom edges) and touches its predecessor in the run. Only such a run closes
// up again when its cells are shifted and widened.
int RunLength(TIVCollectionUtility* cells, int i, int step) {
    const Cell& wide = *static_cast<Cell*>(cells->TIVGetAtPosition(i));
    int length = 0;
    for (int j = i + step; j >= 0 && j < cells->TIVGetCount(); j += step, ++length) {
        const Cell* c = static_cast<Cell*>(cells->TIVGetAtPosition(j));
        const Cell* towardsWide = static_cast<Cell*>(cells->TIVGetAtPosition(j - step));
        const bool touches =
            step > 0 ? c->x_pos == Right(*towardsWide) : Right(*c) == towardsWide->x_pos;
        if (c->mergedType != TIV_CELL_SINGLE || c->y_pos != wide.y_pos ||
            Bottom(*c) != Bottom(wide) || !touches)
            break;
    }
    return length;
}

// b lies within a's vertical span: when b gives way sideways, a covers the
// strip b leaves along b's whole height.
bool LiesBeside(const Cell& a, const Cell& b) {
    return a.y_pos <= b.y_pos && b.y_pos < Bottom(a) && Bottom(b) <= Bottom(a);
}

}  // namespace

int TIVROIPlacement::TIVDoCellHeightAdjustment(TIVCollectionUtility* cells) {
    if (!cells) return -1;
    const int count = cells->TIVGetCount();
    int adjusted = 0;   // alternates the share between 15 and 20 percent
    for (int a = 0; a < count; ++a) {
        Cell* tall = CellAt(cells, a);
        if (tall->mergedType != TIV_CELL_MERGED_VERTICALLY) continue;
        int b = 0;
        while (b < count && (b == a || !IsVerticalPartner(*tall, *CellAt(cells, b)))) ++b;
        if (b == count) continue;
        Cell* partner = CellAt(cells, b);
        // Where the partner does not cover the tall cell's columns, the next
        // cell of the partner's row follows it; a cell of another row would
        // grow over its own neighbours.
        Cell* follower = nullptr;
        if ((tall->x_pos != partner->x_pos || tall->width != partner->width) && b + 1 < count &&
            IsRowNeighbour(*partner, *CellAt(cells, b + 1)))
            follower = CellAt(cells, b + 1);
        // The strip the tall cell gives up must be taken over along its whole width.
        const int takenRight = Right(follower ? *follower : *partner);
        if (partner->x_pos > tall->x_pos || takenRight < Right(*tall)) continue;
        const bool below = IsDirectlyBelow(*tall, *partner);
        const int off = tall->height * (adjusted % 2 == 0 ? 15 : 20) / 100;
        ++adjusted;
        tall->height -= off;
        if (!below) tall->y_pos += off;
        Grow(partner, off, below);
        if (follower) Grow(follower, off, below);
    }
    return 1;
}

int TIVROIPlacement::TIVDoCellWidthAdjustment(TIVCollectionUtility* cells) {
    if (!cells) return -1;
    for (int i = 0; i < cells->TIVGetCount(); ++i) {
        Cell* wide = CellAt(cells, i);
        if (wide->mergedType != TIV_CELL_MERGED_HORIZONTALLY) continue;
        const int left = RunLength(cells, i, -1);
        const int right = RunLength(cells, i, +1);
        if (left + right == 0) continue;
        const int cut = wide->width / 5;
        const int leftGain = left > 0 ? left * cut / (left + right) / left : 0;
        const int rightGain = right > 0 ? right * cut / (left + right) / right : 0;
        // The wide cell gives up exactly what the run cells gain, so the row
        // stays closed when the shares do not divide evenly.
        wide->width -= left * leftGain + right * rightGain;
        wide->x_pos += left * leftGain;
        for (int j = i - left; j < i; ++j) {
            Cell* c = CellAt(cells, j);
            c->width += leftGain;
            if (j > i - left) c->x_pos = Right(*CellAt(cells, j - 1));
        }
        for (int j = i + 1; j <= i + right; ++j) {
            Cell* c = CellAt(cells, j);
            c->x_pos = Right(*CellAt(cells, j - 1));
            c->width += rightGain;
        }
    }
    return 1;
}

int TIVROIPlacement::TIVDoCellWidthAdjustmentInPortraitMode(TIVCollectionUtility* cells) {
    if (!cells) return -1;
    const int count = cells->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        Cell* a = CellAt(cells, i);
        if (a->mergedType == TIV_CELL_MERGED_HORIZONTALLY) continue;
        const int canvasWidth = a->canvas_width;
        auto isCandidate = [&](const Cell* b) {
            return b != a && !(a->mergedType == TIV_CELL_MERGED_VERTICALLY &&
                               b->mergedType == TIV_CELL_MERGED_VERTICALLY);
        };
        std::vector<Cell*> rightCells;
        for (int j = i; j < count; ++j) {
            Cell* b = CellAt(cells, j);
            if (isCandidate(b) && b->x_pos == Right(*a) && LiesBeside(*a, *b) &&
                Right(*a) + b->width >= canvasWidth)
                rightCells.push_back(b);
        }
        std::vector<Cell*> leftCells;
        for (int j = i; j >= 0; --j) {
            Cell* b = CellAt(cells, j);
            if (isCandidate(b) && Right(*b) == a->x_pos && LiesBeside(*a, *b) &&
                Right(*a) >= canvasWidth)
                leftCells.push_back(b);
        }
        const int r = static_cast<int>(rightCells.size());
        const int l = static_cast<int>(leftCells.size());
        if (r + l == 0) continue;
        const int inc = a->width / 20;
        const int leftShare = inc * l / (r + l);
        const int rightShare = inc * r / (r + l);
        a->width += 2 * inc;
        a->x_pos = std::max(0, a->x_pos - leftShare);
        for (Cell* b : rightCells) {
            const int d = rightShare / r;
            b->x_pos += d;
            b->width -= d;
        }
        // A left neighbour keeps its left edge: A has moved over its right part.
        for (Cell* b : leftCells) b->width -= leftShare / l;
    }
    return 1;
}

// The layout grid of one placement run: divides a W x H canvas into cells,
// merges pairs of cells into tall and wide ones, lowering the requested merge
// counts until they fit, then binds one rect of its rect list to each cell.
// Owns its cells, row counters and rect list. Worker thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/rectShape.h"

class TIVCollectionUtility;

// Stands in for a random number when random placement is off: reset by every
// placement driver, incremented before each use. Worker thread only.
extern uint32_t gPlacementCounter;

class RectP {
public:
    RectP();
    // Builds and merges the grid. On entry hCount and vCount are the requested
    // horizontal and vertical merges; on return they hold the merges achieved.
    // totalCellCount is the number of output cells plus hCount plus vCount.
    RectP(int totalCellCount, int width, int height, int& hCount, int& vCount, bool random);
    ~RectP();

    RectP(const RectP&) = delete;
    RectP& operator=(const RectP&) = delete;

    TIVCollectionUtility* getRectList();   // null before the first insertion
    void insertRectInList(rectShape* rect);   // the list takes ownership
    int getRectIndexById(int id);            // 0 when no rect has that id

    // Each merges the first qualifying pair of free cells in its scan order and
    // reports whether it found one (direction 0 or 1; other values merge nothing).
    bool CombineCellsVertically(int direction);
    bool CombineCellsHorizontally(int direction);
    bool CombineCellsVerticallyForPortraitMode();
    bool CombineCellsHorizontallyForPortraitMode(int direction);

    // Index of a rect of the list not yet bound, drawn at random or cyclically
    // from the placement counter; -1 when every one of the first T rects is bound.
    int getNextImage(bool random);
    // Binds one unbound rect to every cell, in cell order, copying the cell's
    // geometry clipped to the canvas. Needs at least T rects in the list.
    void PasteOnTheGrid(bool random);

    int totalCellCount;
    int canvasWidth;
    int canvasHeight;
    TIVCollectionUtility* m_pRectList;
    std::vector<int> pCellsInRow;   // cells per row (per column on a portrait or square canvas)
    std::vector<rectShape> pCells;  // the grid, row after row
    int horiMergCell;
    int verticalMergeCell;

private:
    int RowCount() const;
    void BuildGrid(int cellCount);
    void DistributeCells();
    void LayOutStrips();
    bool MergeLandscape();
    bool MergePortrait(bool random);
    bool IsCellIndex(int index) const;
    bool TryVerticalMerge(int upper, int lower);
    bool TryHorizontalMerge(int left);
    bool IsPortraitPair(int left, int right) const;
    bool TryPortraitMergeFromStart(int left, int right);
    bool TryPortraitMergeFromEnd(int right, int left);
    void Absorb(int survivor, int swallowed, int mergedType);
};

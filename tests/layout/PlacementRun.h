// Helpers of the layout tests: cell lists made from plain boxes, a run of the
// placement driver on a request made in code, and the uncovered parts of a
// canvas that are thicker than a one-pixel seam.
#pragma once

#include <ostream>
#include <vector>

class TIVCollectionUtility;

struct Box {
    int x, y, width, height, mergedType;
};
bool operator==(const Box& a, const Box& b);
std::ostream& operator<<(std::ostream& out, const Box& box);

// An owned list of cell records on a width x height canvas, emptied and
// deleted with the object.
class CellList {
public:
    CellList(const std::vector<Box>& boxes, int width, int height);
    ~CellList();
    CellList(const CellList&) = delete;
    CellList& operator=(const CellList&) = delete;

    TIVCollectionUtility* get() { return m_pList; }
    std::vector<Box> Boxes() const;
    bool CarriesCanvas(int width, int height) const;   // every record names this canvas

private:
    TIVCollectionUtility* m_pList;
};

struct PlacementRequest {
    int images, width, height, landscape, portrait, square;
    bool random;
};

struct PlacementOutcome {
    int status;
    std::vector<Box> cells;
    bool cellsCarryCanvas;   // every cell record names the request's canvas
    int landscapeCount, portraitCount;   // written back to the analysis record
    int hCellCount, vCellCount;          // left in the placement object
};

PlacementOutcome RunPlacement(const PlacementRequest& request);

// Bounding boxes of the uncovered regions that contain a 2 x 2 block of
// pixels no cell covers (mergedType -1); empty when the cells cover the
// canvas but for seams at most one pixel thick.
std::vector<Box> ThickGaps(const std::vector<Box>& cells, int width, int height);

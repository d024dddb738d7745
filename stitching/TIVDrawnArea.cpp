#include "stitching/TIVDrawnArea.h"

#include <algorithm>
#include <cmath>

namespace {

using Rect = TIVImgWindowDimension;

// The rectangle between two edges on each axis; empty when they cross.
Rect MakeRect(int left, int top, int right, int bottom) {
    return TIVMakeRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

Rect Intersection(const Rect& a, const Rect& b) {
    return MakeRect(std::max(a.x_pos, b.x_pos), std::max(a.y_pos, b.y_pos),
                    std::min(a.x_pos + a.width, b.x_pos + b.width),
                    std::min(a.y_pos + a.height, b.y_pos + b.height));
}

Rect Hull(const Rect& a, const Rect& b) {
    return MakeRect(std::min(a.x_pos, b.x_pos), std::min(a.y_pos, b.y_pos),
                    std::max(a.x_pos + a.width, b.x_pos + b.width),
                    std::max(a.y_pos + a.height, b.y_pos + b.height));
}

// Source pixels of margin needed to cover `extent` canvas pixels at `scale`,
// no more than the photo has beyond the ROI on that side.
int Margin(double extent, double scale, int available) {
    if (extent <= 0 || available <= 0) return 0;
    return std::min(static_cast<int>(std::ceil(extent / scale - 1e-9)), available);
}

int Nearest(double value) { return static_cast<int>(std::lround(value)); }

// One axis of the drawing: the ROI [roiStart, roiStart + roiExtent) of a
// photo `photoExtent` long, at `scale`, centred on the cell, with margins
// towards [targetStart, targetEnd). Fills the source and drawn ranges; the
// drawn range always covers the cell.
void DrawAxis(int roiStart, int roiExtent, int photoExtent, int cellStart, int cellExtent, int targetStart,
              int targetEnd, double scale, int& sourceStart, int& sourceEnd, int& drawnStart, int& drawnEnd) {
    const double roiDrawnStart = cellStart + (cellExtent - roiExtent * scale) / 2;
    const double roiDrawnEnd = roiDrawnStart + roiExtent * scale;
    const int before = Margin(roiDrawnStart - targetStart, scale, roiStart);
    const int after = Margin(targetEnd - roiDrawnEnd, scale, photoExtent - roiStart - roiExtent);
    sourceStart = roiStart - before;
    sourceEnd = roiStart + roiExtent + after;
    drawnStart = std::min(Nearest(roiDrawnStart - before * scale), cellStart);
    drawnEnd = std::max(drawnStart + Nearest((sourceEnd - sourceStart) * scale), cellStart + cellExtent);
}

long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// The outward-rounded image of [from, to) of one axis mapped from an extent
// of `fromExtent` starting at `fromStart` onto `toExtent` starting at `toStart`.
void MapAxis(int from, int to, int fromStart, int fromExtent, int toStart, int toExtent, int& outFrom,
             int& outTo) {
    outFrom = toStart + static_cast<int>(FloorDiv(static_cast<long long>(from - fromStart) * toExtent, fromExtent));
    outTo = toStart + static_cast<int>(CeilDiv(static_cast<long long>(to - fromStart) * toExtent, fromExtent));
}

}  // namespace

// One scale for both axes, the larger of the two that map the ROI onto the
// cell: the ROI then covers its cell, reaching past it by less than a source
// pixel on one axis where its integer size cannot match the cell's shape.
TIVDrawnArea::TIVDrawnArea(int photoW, int photoH, const Rect& roi, const Rect& cell, const Rect* paste,
                           int W, int H) {
    if (roi.width < 1 || roi.height < 1 || cell.width < 1 || cell.height < 1 || photoW < 1 || photoH < 1)
        return;
    const double scale = std::max(static_cast<double>(cell.width) / roi.width,
                                  static_cast<double>(cell.height) / roi.height);
    const Rect target = Intersection(paste ? Hull(*paste, cell) : cell, MakeRect(0, 0, W, H));
    int sx0, sx1, sy0, sy1, dx0, dx1, dy0, dy1;
    DrawAxis(roi.x_pos, roi.width, photoW, cell.x_pos, cell.width, target.x_pos, target.x_pos + target.width,
             scale, sx0, sx1, dx0, dx1);
    DrawAxis(roi.y_pos, roi.height, photoH, cell.y_pos, cell.height, target.y_pos, target.y_pos + target.height,
             scale, sy0, sy1, dy0, dy1);
    source = MakeRect(sx0, sy0, sx1, sy1);
    drawn = MakeRect(dx0, dy0, dx1, dy1);
    written = Intersection(drawn, target);
    valid = written.width > 0 && written.height > 0;
}

Rect TIVDrawnArea::ToCanvas(const Rect& r) const {
    int left, right, top, bottom;
    MapAxis(r.x_pos, r.x_pos + r.width, source.x_pos, source.width, drawn.x_pos, drawn.width, left, right);
    MapAxis(r.y_pos, r.y_pos + r.height, source.y_pos, source.height, drawn.y_pos, drawn.height, top, bottom);
    return MakeRect(left, top, right, bottom);
}

Rect TIVDrawnArea::ToPhoto(const Rect& r) const {
    int left, right, top, bottom;
    MapAxis(r.x_pos, r.x_pos + r.width, drawn.x_pos, drawn.width, source.x_pos, source.width, left, right);
    MapAxis(r.y_pos, r.y_pos + r.height, drawn.y_pos, drawn.height, source.y_pos, source.height, top, bottom);
    return Intersection(MakeRect(left, top, right, bottom), source);
}

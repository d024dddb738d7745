// Where one photo is drawn on the canvas, at one scale: its ROI fills its cell
// exactly, and the margins that overlap the neighbours (the paste rectangle
// beyond the cell) show the photo's own pixels around the ROI at the ROI's
// scale. A side where the photo has no pixels beyond its ROI gives its margin
// up. Plain value type, no state beyond its rectangles; any thread.
#pragma once

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"

class TIVDrawnArea : public Obj {
public:
    TIVDrawnArea() = default;
    // For a photo of photoW x photoH pixels with ROI `roi` assigned the canvas
    // cell `cell`, on a W x H canvas, limited to `paste` (the part of the
    // canvas the photo may cover; null for the cell alone). Not valid when the
    // ROI or the cell is empty.
    TIVDrawnArea(int photoW, int photoH, const TIVImgWindowDimension& roi,
                 const TIVImgWindowDimension& cell, const TIVImgWindowDimension* paste, int W, int H);

    bool valid = false;
    TIVImgWindowDimension drawn;     // canvas rectangle `source` is scaled into
    TIVImgWindowDimension source;    // photo pixels drawn, ROI plus margins
    TIVImgWindowDimension written;   // canvas pixels written: drawn, within paste and cell, on the canvas

    // The canvas pixels that show any of the photo rectangle `r` (rounded outwards).
    TIVImgWindowDimension ToCanvas(const TIVImgWindowDimension& r) const;
    // The photo pixels shown by the canvas rectangle `r` (rounded outwards).
    TIVImgWindowDimension ToPhoto(const TIVImgWindowDimension& r) const;
};

// The placement driver: turns the numbers of landscape, portrait and square
// images into the collage's cell list (one cell per shown image), nudging the
// edges between cells of different kinds. Reads the configuration (not owned);
// writes the analysis record's cell list and counts. Worker thread only.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;
class TIVConfig;
class TIVImageAnalysisInfo;
class TIVImgWindowDimension;

class TIVROIPlacement : public Obj {
public:
    // Both reset the process-wide placement counter.
    explicit TIVROIPlacement(TIVConfig* config);
    TIVROIPlacement(TIVConfig* config, const char* file, int line);   // debugging position, ignored

    // Fills info->m_pCellList (created empty by the caller) with one cell per
    // output image, inside the canvas, in ascending width / height order, and
    // writes the achieved wide and tall cell counts back. 1 on success, -1 for a
    // missing record, list or configuration or a canvas or image count below 1,
    // -2 when a cell would have no pixels. In the face-aware layout mode the
    // cells are the best of the candidate layouts and every image is given its
    // cell already (TIVFaceAwareLayout).
    int TIVRoiPlacementDoProcess(TIVImageAnalysisInfo* info);

    // The grid's wide (h) and tall (v) cell requests for the model's counts of
    // wide, tall and square images.
    static void TIVRequestedMerges(const TIVImageAnalysisInfo* info, int images, int width, int height,
                                   int& h, int& v);
    // Builds the grid for `images` cells with h wide and v tall cells requested
    // (achieved on return) into `cells`, adjusted, clipped and in ascending
    // width / height order.
    void TIVBuildGridCells(int images, int width, int height, bool random, int& h, int& v,
                           TIVCollectionUtility* cells);

    // Size adjustments on a raster-ordered cell list, in place; 1, or -1 for null.
    int TIVDoCellHeightAdjustment(TIVCollectionUtility* cells);
    int TIVDoCellWidthAdjustment(TIVCollectionUtility* cells);
    int TIVDoCellWidthAdjustmentInPortraitMode(TIVCollectionUtility* cells);
    void TIVDisplayCellInfo(TIVCollectionUtility* cells);

    TIVConfig* m_pTIVConfig;
    int m_nHCellCount;   // horizontal merges (wide cells): wanted, then achieved
    int m_nVCellCount;   // vertical merges (tall cells): wanted, then achieved

private:
    static TIVImgWindowDimension* CellAt(TIVCollectionUtility* cells, int index);
    void AdjustCellSizes(TIVCollectionUtility* cells, int width, int height);
    static bool EveryCellHasArea(TIVCollectionUtility* cells);
};

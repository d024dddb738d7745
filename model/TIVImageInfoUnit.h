// One input image and everything the stages attach to it: decoded pixels,
// ranking data, faces, ROI, cell and paste state. Owns its path, ranker record,
// rectangles and buffer wrapper; the pixels behind a host buffer belong to the
// host, so owners detach them before deletion. One thread at a time.
#pragma once

#include <vector>

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"

class TIVBuffer;
class TIVImgRankerImageInfo;

class TIVImageInfoUnit : public Obj {
public:
    TIVImageInfoUnit() = default;
    ~TIVImageInfoUnit() override;

    TIVImageInfoUnit(const TIVImageInfoUnit&) = delete;
    TIVImageInfoUnit& operator=(const TIVImageInfoUnit&) = delete;

    // The cell and the placement rectangle become copies of `cell`, and the
    // image counts as assigned.
    void GiveCell(const TIVImgWindowDimension& cell);

    // The faces the collage keeps whole, in image coordinates: those of a
    // face-based ROI, cut to the image, that lie whole inside the ROI. A face
    // the ROI cannot hold (at its cell's shape, or after a pan) is not kept.
    std::vector<TIVImgWindowDimension> KeptFaces() const;

    // List orders (see TIVCollectionUtility::TIVSortList); the ranking orders
    // leave records without ranker data where they are.
    // Raster order of the fixed cells.
    static bool ImgInfoComparator(Obj* a, Obj* b);
    // Most faces first.
    static bool TIVObjectComparer(Obj* a, Obj* b);
    // Highest preference rank first.
    static bool TIVStage1Sort(Obj* a, Obj* b);
    // Highest edge density first.
    static bool TIVContrastComparer(Obj* a, Obj* b);
    // Narrowest ROI first.
    static bool TIVROISelectorMergedRectComparator(Obj* a, Obj* b);
    // Widest ROI first.
    static bool TIVAspectRatioComparer(Obj* a, Obj* b);

    char* m_pFilePath = nullptr;
    int m_nImgWidth = 0;
    int m_nImgHeight = 0;
    float m_fRoiAspectRatio = 0.0f;
    TIVImgRankerImageInfo* m_pRankerInfo = nullptr;
    TIVImgWindowDimension* m_pFinalROIDimension = nullptr;
    TIVImgWindowDimension* m_pCellDimension = nullptr;
    TIVImgWindowDimension* m_pFixedCellDimension = nullptr;
    bool bIsAlreadyPasted = false;
    TIVBuffer* m_pImgBuffer = nullptr;
    bool m_bCellAssigned = false;
    bool m_bRoiExtracted = false;
    TIVImgWindowDimension* m_pPasteCellDimension = nullptr;
    int m_nRotation = 0;
    // How the latest stitching drew the photo, null before: the canvas
    // rectangle it is scaled into, the photo pixels drawn there, and the photo
    // pixels that show on the canvas (decoded-image coordinates). Owned.
    TIVImgWindowDimension* m_pDrawnDimension = nullptr;
    TIVImgWindowDimension* m_pSourceDimension = nullptr;
    TIVImgWindowDimension* m_pVisibleDimension = nullptr;
};

// Snapshot of one shown image's fitted ROI and face lists, taken at the end of
// placement and rewritten by the edits. Owns all four parts.
// One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;
class TIVImgWindowDimension;

class TIVRoiComponentUnit : public Obj {
public:
    TIVRoiComponentUnit() = default;
    TIVRoiComponentUnit(const char* file, int line);   // debugging position, ignored
    // Takes over all four arguments.
    TIVRoiComponentUnit(TIVImgWindowDimension* roi, TIVCollectionUtility* faces,
                        TIVImgWindowDimension* initialRoi, TIVCollectionUtility* fixedFaces);
    ~TIVRoiComponentUnit() override;

    TIVRoiComponentUnit(const TIVRoiComponentUnit&) = delete;
    TIVRoiComponentUnit& operator=(const TIVRoiComponentUnit&) = delete;

    TIVImgWindowDimension* m_pInitialRoiDimension = nullptr;
    TIVImgWindowDimension* m_pRoiDimension = nullptr;
    TIVCollectionUtility* m_pFaceList = nullptr;
    TIVCollectionUtility* m_pFixedFaceList = nullptr;
};

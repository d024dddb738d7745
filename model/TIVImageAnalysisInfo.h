// The collage being built: its image list, cell list, ROI snapshots and counts.
// The controller creates, empties and deletes the three lists; this record's
// destructor releases nothing. One thread at a time (the worker).
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;

class TIVImageAnalysisInfo : public Obj {
public:
    int SetNumImgtoProcess(int count) { m_nImgToProcess = count; return 1; }
    int GetNumImgtoProcess() const { return m_nImgToProcess; }

    int m_nImgToProcess = 0;
    int m_nPortraitCount = 0;
    int m_nLandscapeCount = 0;
    int m_nSquareCount = 0;
    TIVCollectionUtility* m_pImgInfoList = nullptr;
    TIVCollectionUtility* m_pRoiComponentList = nullptr;
    TIVCollectionUtility* m_pCellList = nullptr;
};

#include "collage/TIVImageInfoUnit.h"

#include "collage/TIVImgRankerImageInfo.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"


// Releases the parts in a fixed order; the buffer wrapper is expected to be
// detached from host memory (or to own its bytes) by now.
TIVImageInfoUnit::~TIVImageInfoUnit() {
    delete m_pPasteCellDimension;
    if (m_pRankerInfo) {
        TIVDeleteList(m_pRankerInfo->m_pFaceList);
        TIVDeleteList(m_pRankerInfo->m_pFixedFaceList);
        delete m_pRankerInfo;
    }
    delete m_pFinalROIDimension;
    delete m_pCellDimension;
    delete m_pFixedCellDimension;
    delete m_pImgBuffer;
    delete[] m_pFilePath;
    delete m_pDrawnDimension;
    delete m_pSourceDimension;
    delete m_pVisibleDimension;
}

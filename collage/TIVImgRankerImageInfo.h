// Ranking data of one image: preference rank, edge density, face score and its
// two face lists. Created zeroed; the owning TIVImageInfoUnit releases the face
// lists. One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;

class TIVImgRankerImageInfo : public Obj {
public:
    int m_nPrefRank = 0;
    float m_fEdgeDensity = 0.0f;
    int m_nFaceScore = 0;
    TIVCollectionUtility* m_pFaceList = nullptr;        // detected faces
    TIVCollectionUtility* m_pFixedFaceList = nullptr;   // faces kept fixed while fitting
};

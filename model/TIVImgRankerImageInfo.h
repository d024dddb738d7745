// Ranking data of one image: preference rank, edge density, face score and its
// two face lists. Created zeroed; the owning TIVImageInfoUnit releases the face
// lists. One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;

class TIVImgRankerImageInfo : public Obj {
public:
    // The score the edge search gives an image whose ROI it found from content
    // candidates; those candidates then stand in the face lists.
    static constexpr int kEdgeCandidateScore = 100;

    // Whether the face lists hold faces kept for the collage: a face-based ROI
    // scores its images 1 and up, the edge search 0 or kEdgeCandidateScore.
    bool HasKeptFaces() const {
        return m_nFaceScore > 0 && m_nFaceScore != kEdgeCandidateScore && m_pFaceList;
    }

    int m_nPrefRank = 0;
    float m_fEdgeDensity = 0.0f;
    int m_nFaceScore = 0;
    TIVCollectionUtility* m_pFaceList = nullptr;        // detected faces
    TIVCollectionUtility* m_pFixedFaceList = nullptr;   // faces kept fixed while fitting
};

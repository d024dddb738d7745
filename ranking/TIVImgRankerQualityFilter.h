// The quality filter: ranks images by the edge density their edge-projection
// ROI search reports and marks images of identical density as repeated. Holds
// only the configuration (not owned); one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;
class TIVConfig;
class TIVImageAnalysisInfo;

class TIVImgRankerQualityFilter : public Obj {
public:
    explicit TIVImgRankerQualityFilter(TIVConfig* config) : m_pTIVConfig(config) {}

    // Decodes (RGB565) and searches the ROI of the images to rank, then sorts
    // them by density, highest first, with repeated images last. 1; -2 for a
    // missing model, or at the first image that cannot be decoded (the list is
    // then left unsorted). `hostContext` goes unchanged with every decoding.
    int ImgRankByQuality(TIVImageAnalysisInfo* info, void* hostContext);
    // In a list sorted by density, highest first, marks every record whose
    // positive density equals the one before it as repeated (density -1.0,
    // score -3). Always 1.
    static int removeRepeatedImages(TIVCollectionUtility* list);

private:
    TIVConfig* m_pTIVConfig;   // not owned
};

// The ranking front the controller owns: creates the filters for a collage and
// ranks its images with the face filter. Owns its three filters, which live
// from ImgRankerInit to ImgRankerDeInit. Worker thread only.
#pragma once

#include "core/Obj.h"

class TIVConfig;
class TIVImageAnalysisInfo;
class TIVImgRankerObjFilter;
class TIVImgRankerPrefFilter;
class TIVImgRankerQualityFilter;

class TIVImgRanker : public Obj {
public:
    TIVImgRanker() = default;
    ~TIVImgRanker() override;   // runs ImgRankerDeInit

    TIVImgRanker(const TIVImgRanker&) = delete;
    TIVImgRanker& operator=(const TIVImgRanker&) = delete;

    // Creates the face filter, and the preference and quality filters when the
    // collage shows fewer images than it is given. 1; -1 for a null configuration.
    int ImgRankerInit(TIVConfig* config);
    // The face filter's ranking of `info` (1 without a face filter); -1 for
    // null. `hostContext` goes unchanged with every host call it makes.
    int RankImages(TIVImageAnalysisInfo* info, void* hostContext);
    // Releases the filters; safe to call again. Always 1.
    int ImgRankerDeInit();

    TIVImgRankerPrefFilter* m_pPrefFilter = nullptr;
    TIVImgRankerQualityFilter* m_pQualityFilter = nullptr;
    TIVImgRankerObjFilter* m_pObjFilter = nullptr;
};

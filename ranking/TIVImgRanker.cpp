/*
 * Creates, uses and releases the ranking filters of one collage. ImgRankerInit must come before
 * RankImages for the face filter to take part; without it ranking reports 1 and does nothing.
 */
#include "ranking/TIVImgRanker.h"

#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "ranking/TIVImgRankerObjFilter.h"
#include "ranking/TIVImgRankerPrefFilter.h"
#include "ranking/TIVImgRankerQualityFilter.h"

TIVImgRanker::~TIVImgRanker() { ImgRankerDeInit(); }

int TIVImgRanker::ImgRankerInit(TIVConfig* config) {
    if (!config) return -1;
    const int inputs = *static_cast<int*>(config->GetConfig(TIV_CONFIG_NUM_INPUT_IMAGES));
    const int outputs = *static_cast<int*>(config->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES));
    // Existing filters are kept, so a second call with another configuration takes effect only
    // after ImgRankerDeInit.
    if (!m_pObjFilter) m_pObjFilter = new TIVImgRankerObjFilter(config);
    // With every image shown there is nothing to select, so no selecting filter.
    if (inputs == outputs) return 1;
    if (!m_pPrefFilter) m_pPrefFilter = new TIVImgRankerPrefFilter(config);
    if (!m_pQualityFilter) m_pQualityFilter = new TIVImgRankerQualityFilter(config);
    return 1;
}

int TIVImgRanker::RankImages(TIVImageAnalysisInfo* info, void* hostContext) {
    if (!info) {
        TIVDebugMsgException("RankImages:pImgAnalysisInfo is NULL!! ");
        return -1;
    }
    return m_pObjFilter ? m_pObjFilter->ImgRankByObject(info, hostContext) : 1;
}

// Each pointer is cleared after its delete, so the destructor can run this again after an explicit
// call without a double delete.
int TIVImgRanker::ImgRankerDeInit() {
    delete m_pPrefFilter;
    m_pPrefFilter = nullptr;
    delete m_pQualityFilter;
    m_pQualityFilter = nullptr;
    delete m_pObjFilter;
    m_pObjFilter = nullptr;
    return 1;
}

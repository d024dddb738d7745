#include "ranking/TIVImgRankerPrefFilter.h"

#include <cstring>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVStringUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerDateTimeData.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVMediaMetadata.h"
#include "pixel/TIVMediaUtility.h"

namespace {

// Ranks and marks written into an image's ranker record.
constexpr int kKeptRank = 1;
constexpr int kRankedDownRank = 0;
constexpr float kDuplicateDensity = -1.0f;
constexpr int kNearDuplicateScore = -1;
constexpr int kIdenticalScore = -2;

// Positions of the date-time text's fields ("DD:MM:YYYY HH:MM:SS"): the date
// part is its first ten characters.
struct TextField {
    int start;
    int length;
};
constexpr TextField kYear{6, 4};
constexpr TextField kMonth{3, 2};
constexpr TextField kDay{0, 2};
constexpr TextField kHour{11, 2};
constexpr TextField kMinute{14, 2};
constexpr TextField kSecond{17, 2};
constexpr size_t kDateLength = 10;

TIVMediaMetadata* MetadataFromDecodeFront(const char* path) { return TIVMediaUtility().TIVGetMetadata(path); }

// Character `i` of `text`, or 0 past its end: a text too short for a field
// compares as if the field were empty there, never reading beyond it.
char CharAt(const char* text, size_t length, int i) {
    return static_cast<size_t>(i) < length ? text[i] : '\0';
}

bool SameField(const char* a, const char* b, TextField field) {
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    for (int i = field.start; i < field.start + field.length; ++i) {
        if (CharAt(a, lengthA, i) != CharAt(b, lengthB, i)) return false;
    }
    return true;
}

// Same year, month, day and hour, and, when every picture was taken on one
// day, also the same minute and second.
bool SameMoment(const char* a, const char* b, bool sameDay) {
    const bool sameHour = SameField(a, b, kYear) && SameField(a, b, kMonth) && SameField(a, b, kDay) &&
                          SameField(a, b, kHour);
    return sameHour && (!sameDay || (SameField(a, b, kMinute) && SameField(a, b, kSecond)));
}

TIVImgRankerImageInfo* RankerInfoAt(TIVCollectionUtility* list, int pos) {
    const TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(pos));
    return unit ? unit->m_pRankerInfo : nullptr;
}

TIVImgRankerDateTimeData* DateAt(TIVCollectionUtility* dates, int pos) {
    return static_cast<TIVImgRankerDateTimeData*>(dates->TIVGetAtPosition(pos));
}

void SetRank(TIVImgRankerImageInfo* ranker, int rank) {
    if (ranker) ranker->m_nPrefRank = rank;
}

void RankDown(TIVImgRankerImageInfo* ranker, int score) {
    if (!ranker) return;
    ranker->m_nPrefRank = kRankedDownRank;
    ranker->m_fEdgeDensity = kDuplicateDensity;
    ranker->m_nFaceScore = score;
}

// The date list in image order (the sort reverses the front-inserted list):
// one entry per image whose metadata holds a date-time text. Images without
// one are kept with neutral marks.
TIVCollectionUtility* CollectDates(TIVImageAnalysisInfo* info, TIVMetadataSource source) {
    TIVCollectionUtility* list = info->m_pImgInfoList;
    TIVCollectionUtility* dates = new TIVCollectionUtility();
    dates->TIVConstruct();
    const int count = list->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        const TIVImageInfoUnit* unit = static_cast<TIVImageInfoUnit*>(list->TIVGetAtPosition(i));
        TIVMediaMetadata* metadata = unit ? source(unit->m_pFilePath) : nullptr;
        const char* text = metadata ? metadata->TIVGetDateTime() : nullptr;
        if (text) {
            TIVImgRankerDateTimeData* date = new TIVImgRankerDateTimeData();
            date->m_nImageIndex = i;
            date->m_pDateTime = TIVStringUtility::TIVStrdup(text);
            dates->TIVInsertItem(date, 0);
        } else {
            TIVDebugMsgFlow(metadata ? "NO DAte time" : "NO DAte time Metadata");
            TIVImgRankerImageInfo* ranker = RankerInfoAt(list, i);
            if (ranker) {
                ranker->m_nPrefRank = kKeptRank;
                ranker->m_fEdgeDensity = 0.0f;
                ranker->m_nFaceScore = 0;
            }
        }
        delete metadata;
    }
    dates->TIVSortList(TIVImgRankerDateTimeData::TIVDateTimeComparer);
    return dates;
}

// Compares each date entry with the next one and ranks its image; the last
// entry's image is kept whenever it was compared. The number of images ranked
// down is returned.
int RankNeighbours(TIVCollectionUtility* dates, TIVCollectionUtility* list) {
    const int count = dates->TIVGetCount();
    const bool sameDay =
        count <= 1 || std::strncmp(DateAt(dates, 0)->m_pDateTime, DateAt(dates, count - 1)->m_pDateTime,
                                   kDateLength) == 0;
    int rankedDown = 0;
    for (int k = 0; k + 1 < count; ++k) {
        const char* text = DateAt(dates, k)->m_pDateTime;
        const char* next = DateAt(dates, k + 1)->m_pDateTime;
        TIVImgRankerImageInfo* ranker = RankerInfoAt(list, DateAt(dates, k)->m_nImageIndex);
        if (std::strcmp(text, next) == 0) {
            RankDown(ranker, kIdenticalScore);
            ++rankedDown;
        } else if (SameMoment(text, next, sameDay)) {
            RankDown(ranker, kNearDuplicateScore);
            ++rankedDown;
        } else {
            SetRank(ranker, kKeptRank);
        }
        if (k + 2 == count) SetRank(RankerInfoAt(list, DateAt(dates, k + 1)->m_nImageIndex), kKeptRank);
    }
    return rankedDown;
}

void ReleaseDates(TIVCollectionUtility* dates) {
    const int count = dates->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        TIVImgRankerDateTimeData* date = DateAt(dates, i);
        delete[] date->m_pDateTime;
        date->m_pDateTime = nullptr;
    }
    TIVDeleteList(dates);
}

}  // namespace

TIVImgRankerPrefFilter::TIVImgRankerPrefFilter(TIVConfig* config, TIVMetadataSource source)
    : m_pTIVConfig(config), m_pMetadataSource(source ? source : MetadataFromDecodeFront) {}

int TIVImgRankerPrefFilter::ImgRankByPref(TIVImageAnalysisInfo* info) {
    if (!info || !info->m_pImgInfoList || !m_pTIVConfig) return -1;
    int kept = *static_cast<int*>(m_pTIVConfig->GetConfig(TIV_CONFIG_NUM_INPUT_IMAGES));
    TIVCollectionUtility* dates = CollectDates(info, m_pMetadataSource);
    kept -= RankNeighbours(dates, info->m_pImgInfoList);
    ReleaseDates(dates);
    info->m_pImgInfoList->TIVSortList(TIVImageInfoUnit::TIVStage1Sort);
    info->m_nImgToProcess = kept;
    return 1;
}

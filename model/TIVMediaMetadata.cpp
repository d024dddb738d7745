#include "model/TIVMediaMetadata.h"

#include "core/TIVStringUtility.h"

namespace {
// Metadata numbers are positive; anything else is refused and the field kept.
int StorePositive(int& field, int value) {
    if (value < 1) return -1;
    field = value;
    return 1;
}
// A date-time text needs at least "DD:MM:YY" worth of characters to be read.
constexpr int kShortestDateTime = 8;
}  // namespace

TIVMediaMetadata::~TIVMediaMetadata() { delete[] m_pDateTime; }

int TIVMediaMetadata::TIVSetHeight(int value) { return StorePositive(m_nHeight, value); }
int TIVMediaMetadata::TIVSetWidth(int value) { return StorePositive(m_nWidth, value); }
int TIVMediaMetadata::TIVSetOrientation(int value) { return StorePositive(m_nOrientation, value); }
int TIVMediaMetadata::TIVSetLatitude(int value) { return StorePositive(m_nLatitude, value); }
int TIVMediaMetadata::TIVSetLongitude(int value) { return StorePositive(m_nLongitude, value); }

int TIVMediaMetadata::TIVSetDateTime(const char* text) {
    if (!text) return -1;
    if (TIVStringUtility::TIVStrlen(text) < kShortestDateTime) return -2;
    delete[] m_pDateTime;
    m_pDateTime = TIVStringUtility::TIVStrdup(text);
    return 1;
}

// Metadata of one image file: size, orientation, position and capture date
// text. Numbers start at -1; the date text is owned. One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVMediaMetadata : public Obj {
public:
    TIVMediaMetadata() = default;
    ~TIVMediaMetadata() override;

    TIVMediaMetadata(const TIVMediaMetadata&) = delete;
    TIVMediaMetadata& operator=(const TIVMediaMetadata&) = delete;

    int TIVSetHeight(int value);
    int TIVSetWidth(int value);
    int TIVSetOrientation(int value);
    int TIVSetLatitude(int value);
    int TIVSetLongitude(int value);
    int TIVSetDateTime(const char* text);

    int TIVGetHeight() const { return m_nHeight; }
    int TIVGetWidth() const { return m_nWidth; }
    int TIVGetOrientation() const { return m_nOrientation; }
    int TIVGetLatitude() const { return m_nLatitude; }
    int TIVGetLongitude() const { return m_nLongitude; }
    const char* TIVGetDateTime() const { return m_pDateTime; }

private:
    int m_nHeight = -1;
    int m_nWidth = -1;
    int m_nOrientation = -1;
    int m_nLatitude = -1;
    int m_nLongitude = -1;
    char* m_pDateTime = nullptr;
};

/*
 * Tests the text comparison for nonzero, so swapping two different texts still gives true; equal
 * texts give false.
 */
#include "model/TIVImgRankerDateTimeData.h"

#include "core/TIVStringUtility.h"

bool TIVImgRankerDateTimeData::TIVDateTimeComparer(Obj* a, Obj* b) {
    return TIVStringUtility::TIVStrcmp(static_cast<TIVImgRankerDateTimeData*>(a)->m_pDateTime,
                                       static_cast<TIVImgRankerDateTimeData*>(b)->m_pDateTime) != 0;
}

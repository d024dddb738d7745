// One image's capture date-time text, collected by the preference filter.
// The filter owns and releases the text before the record is destroyed.
// One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVImgRankerDateTimeData : public Obj {
public:
    // List order: places a ahead of b for any two different texts. It orders
    // nothing, so the result depends on the list sort's merge pattern, which
    // the preference filter relies on.
    static bool TIVDateTimeComparer(Obj* a, Obj* b);

    int m_nImageIndex = 0;          // position of the image in the image list
    char* m_pDateTime = nullptr;    // copy of its date-time text (owned by the filter)
};

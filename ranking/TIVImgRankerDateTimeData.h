// One image's capture date-time text, collected by the preference filter.
// The filter owns and releases the text before the record is destroyed.
// One thread at a time.
#pragma once

#include "core/Obj.h"

class TIVImgRankerDateTimeData : public Obj {
public:
    int m_nImageIndex = 0;          // position of the image in the image list
    char* m_pDateTime = nullptr;    // copy of its date-time text (owned by the filter)
};

// The preference filter: ranks down photographs taken at the same moment (the
// same second, or the same hour when the set spans several days) by their
// capture date-time text, so that a selection keeps one picture per moment.
// Holds only the configuration (not owned); one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVConfig;
class TIVImageAnalysisInfo;
class TIVMediaMetadata;

// Supplies the metadata of an image file: a new record the caller releases, or null.
typedef TIVMediaMetadata* (*TIVMetadataSource)(const char* path);

class TIVImgRankerPrefFilter : public Obj {
public:
    // A null source reads metadata through the decode front.
    explicit TIVImgRankerPrefFilter(TIVConfig* config, TIVMetadataSource source = nullptr);

    // Writes every image's preference rank, sorts the list with kept images
    // first and sets the number to process to the number kept. Always 1 for a
    // model with an image list; -1 otherwise.
    int ImgRankByPref(TIVImageAnalysisInfo* info);

private:
    TIVConfig* m_pTIVConfig;   // not owned
    TIVMetadataSource m_pMetadataSource;
};

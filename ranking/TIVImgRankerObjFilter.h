// The face filter: decodes each candidate image through the host, keeps the
// host detector's plausible face rectangles, scores every image by its face
// count and orders the image list with most faces first. Holds only the
// configuration (not owned); one thread at a time.
#pragma once

#include "core/Obj.h"

class TIVCollectionUtility;
class TIVConfig;
class TIVImageAnalysisInfo;
class TIVImageInfoUnit;

// Status of an operation reported through an out-argument.
enum e_TIVReturn {
    TIV_RETURN_SUCCESS = 1,
    TIV_RETURN_BAD_ARGUMENT = -1,
    TIV_RETURN_FAILURE = -2,
};

class TIVImgRankerObjFilter : public Obj {
public:
    explicit TIVImgRankerObjFilter(TIVConfig* config) : m_pTIVConfig(config) {}

    // Detects faces image by image until as many images with faces as the
    // collage shows are found, then stable-sorts the list by face count. 1; -1
    // for a null argument; -2 or the failing status of ImgDetectFaces otherwise
    // (the list is then left unsorted). `hostContext` goes unchanged with
    // every host call (decoding, face detection).
    int ImgRankByObject(TIVImageAnalysisInfo* info, void* hostContext);
    // Decodes `unit` when it has no buffer, records its size and returns its
    // valid faces (a new list the caller owns), or null when there are none or
    // detection is off. `status` is 1, or -2 when the image cannot be decoded.
    TIVCollectionUtility* ImgDetectFaces(TIVImageInfoUnit* unit, e_TIVReturn& status, void* hostContext);
    // Removes, in place, faces with no area, not strictly smaller than the
    // image, or wholly outside it.
    static void TIVRemoveInvalidFaces(TIVCollectionUtility* faces, TIVImageInfoUnit* unit);

private:
    TIVConfig* m_pTIVConfig;   // not owned
};

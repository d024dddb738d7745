// The placement record of one shown image handed to the host: path, cell,
// ROI, faces and the key of its decoded buffer. Owns the path; the face list is
// released by whoever delivers the record (it is not released here).
// One thread at a time.
#pragma once

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"

class TIVCollectionUtility;

class TivROIInfo : public Obj {
public:
    // Takes over `path`; copies the two rectangles; keeps `faces` unowned.
    TivROIInfo(char* path, const TIVImgWindowDimension* placement, TIVCollectionUtility* faces,
               const TIVImgWindowDimension* roi, int key);
    ~TivROIInfo() override;

    TivROIInfo(const TivROIInfo&) = delete;
    TivROIInfo& operator=(const TivROIInfo&) = delete;

    char* m_pFilePath;
    TIVImgWindowDimension m_placement;
    TIVImgWindowDimension m_roi;
    TIVCollectionUtility* m_pFaceList;
    int m_nKey;

    // How the image is drawn, when it has been stitched (m_bDrawn): the canvas
    // rectangle its photo is scaled into, the photo pixels drawn there and
    // those that show; and its kept faces in photo pixels (owned, released
    // with the record; may be null).
    bool m_bDrawn = false;
    TIVImgWindowDimension m_drawn;
    TIVImgWindowDimension m_source;
    TIVImgWindowDimension m_visible;
    TIVCollectionUtility* m_pPhotoFaceList = nullptr;
};

// Releases a placement list as its receiver must: every record's face list, the
// records and the list. Does nothing for null.
void TIVReleasePlacementList(TIVCollectionUtility* list);

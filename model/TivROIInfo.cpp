/*
 * Builds a placement record from copied rectangles and adopted pointers, and frees whole lists of
 * such records.
 */
#include "model/TivROIInfo.h"

#include "core/TIVCollectionUtility.h"

TivROIInfo::TivROIInfo(char* path, const TIVImgWindowDimension* placement, TIVCollectionUtility* faces,
                       const TIVImgWindowDimension* roi, int key)
    : m_pFilePath(path), m_pFaceList(faces), m_nKey(key) {
    // A null rectangle leaves the member as its default constructor made it.
    if (placement) m_placement = *placement;
    if (roi) m_roi = *roi;
}

TivROIInfo::~TivROIInfo() {
    delete[] m_pFilePath;
    TIVDeleteList(m_pPhotoFaceList);
}

void TIVReleasePlacementList(TIVCollectionUtility* list) {
    if (!list) return;
    for (int i = 0; i < list->TIVGetCount(); ++i) {
        TivROIInfo* record = static_cast<TivROIInfo*>(list->TIVGetAtPosition(i));
        if (!record) continue;
        // Must happen before the list is deleted, because the record's destructor frees its path
        // and photo faces but not this list.
        TIVDeleteList(record->m_pFaceList);
        record->m_pFaceList = nullptr;
    }
    TIVDeleteList(list);
}

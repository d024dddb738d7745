/*
 * Takes over a path that must come from new[], copies whichever rectangles are given, and frees
 * the path but not the face list.
 */
#include "collage/TivROIInfo.h"

TivROIInfo::TivROIInfo(char* path, const TIVImgWindowDimension* placement, TIVCollectionUtility* faces,
                       const TIVImgWindowDimension* roi, int key)
    : m_pFilePath(path), m_pFaceList(faces), m_nKey(key) {
    if (placement) m_placement = *placement;
    if (roi) m_roi = *roi;
}

TivROIInfo::~TivROIInfo() { delete[] m_pFilePath; }

/*
 * Bundles two rectangles and two face lists by keeping the raw pointers it is given and freeing
 * them together on destruction.
 */
#include "model/TIVRoiComponentUnit.h"

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"


TIVRoiComponentUnit::TIVRoiComponentUnit(const char*, int) {}

// Nothing is copied, so the four arguments must be separate heap objects that nobody else frees;
// null is accepted for each.
TIVRoiComponentUnit::TIVRoiComponentUnit(TIVImgWindowDimension* roi, TIVCollectionUtility* faces,
                                         TIVImgWindowDimension* initialRoi,
                                         TIVCollectionUtility* fixedFaces)
    : m_pInitialRoiDimension(initialRoi), m_pRoiDimension(roi), m_pFaceList(faces),
      m_pFixedFaceList(fixedFaces) {}

TIVRoiComponentUnit::~TIVRoiComponentUnit() {
    delete m_pInitialRoiDimension;
    delete m_pRoiDimension;
    TIVDeleteList(m_pFaceList);
    TIVDeleteList(m_pFixedFaceList);
}

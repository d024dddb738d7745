/*
 * Sets up and tears down the stitcher's state and supplies the small lookups that read the
 * configuration and the image list. Configuration values arrive as untyped pointers, and the typed
 * readers replace a missing one with a neutral default. Image lookups go through ImageAt, which
 * yields null while no image list is set, and the helpers built on it pass that null on to their
 * caller.
 */
#include "stitching/TIVImageStitching.h"

#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"

TIVImageStitching::TIVImageStitching(TIVConfig* config)
    : m_nBlendWidth(0),
      m_nBlendHeight(0),
      m_pCanvas(nullptr),
      m_pNeighbourhoodTable(new TIVCollectionUtility()),
      m_pImageList(nullptr),
      m_pTIVConfig(config),
      m_nCurrentImage(0),
      m_pAllFaceList(nullptr),
      m_bytesPerPixel(0),
      m_nFillValue(0) {
    m_pNeighbourhoodTable->TIVConstruct();
}

TIVImageStitching::TIVImageStitching(TIVConfig* config, const char*, int)
    : TIVImageStitching(config) {}

// The canvas is never released here: a caller's canvas is the caller's, and a
// canvas the stitcher made is released by the run that made it.
TIVImageStitching::~TIVImageStitching() {
    TIVDeleteList(m_pNeighbourhoodTable);
    TIVDeleteList(m_pAllFaceList);
}

int TIVImageStitching::ConfigValue(e_TIVConfigParam key) {
    // The cast must match the type stored under the key. A missing value reads as 0, so callers
    // cannot tell it from a stored 0.
    const int* value = static_cast<const int*>(m_pTIVConfig->GetConfig(key));
    return value ? *value : 0;
}

bool TIVImageStitching::ConfigFlag(e_TIVConfigParam key) {
    const bool* value = static_cast<const bool*>(m_pTIVConfig->GetConfig(key));
    return value && *value;
}

e_TIVBufferPixelFormat TIVImageStitching::ConfigFormat() {
    const auto* value =
        static_cast<const e_TIVBufferPixelFormat*>(m_pTIVConfig->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    return value ? *value : TIV_PIXEL_FORMAT_NONE;
}

TIVImageInfoUnit* TIVImageStitching::ImageAt(int index) {
    if (!m_pImageList) return nullptr;
    return static_cast<TIVImageInfoUnit*>(m_pImageList->TIVGetAtPosition(index));
}

TIVImgWindowDimension* TIVImageStitching::PasteCellOf(int index) {
    TIVImageInfoUnit* unit = ImageAt(index);
    return unit ? unit->m_pPasteCellDimension : nullptr;
}

TIVCollectionUtility* TIVImageStitching::CurrentFaces() {
    TIVImageInfoUnit* unit = ImageAt(m_nCurrentImage);
    // A score of zero or less hides the face list even if one exists.
    if (!unit || !unit->m_pRankerInfo || unit->m_pRankerInfo->m_nFaceScore <= 0) return nullptr;
    return unit->m_pRankerInfo->m_pFaceList;
}

int TIVImageStitching::UnitBytes(e_TIVBufferPixelFormat format) {
    return format == TIV_PIXEL_FORMAT_ARGB8888 ? 4 : 2;
}

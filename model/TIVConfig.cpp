/*
 * Stores a collage's settings in typed fields behind a keyed setter and getter, and makes deep
 * copies of the whole set. A value arrives as an integer that the key's case converts, and leaves
 * as an untyped pointer that the caller must cast according to the key. Both ways of copying go
 * through CopyFrom, which clones the text and the lists with small item copiers. ReleaseOwned
 * frees the owned parts, for the destructor and before another configuration's values are taken
 * in.
 */
#include "model/TIVConfig.h"

#include "core/TIVCollectionUtility.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TivROIInfo.h"

namespace {

// A new list holding copies of `src`'s items made by `copyItem`; null for null.
template <typename CopyItem>
TIVCollectionUtility* CopyList(TIVCollectionUtility* src, CopyItem copyItem) {
    if (!src) return nullptr;
    TIVCollectionUtility* copy = new TIVCollectionUtility();
    copy->TIVConstruct();
    for (int i = 0; i < src->TIVGetCount(); ++i) {
        Obj* item = src->TIVGetAtPosition(i);
        // Empty slots are skipped, so the copy can hold fewer items than the source and later
        // items then move to lower positions.
        if (item) copy->TIVInsertItem(copyItem(item));
    }
    return copy;
}

Obj* CopyString(Obj* item) { return TIVString::Copy(static_cast<TIVString*>(item)->m_pString); }

Obj* CopyInteger(Obj* item) { return new TivInteger(static_cast<TivInteger*>(item)->m_nValue); }

TIVCollectionUtility* CopyFaces(TIVCollectionUtility* faces) {
    return CopyList(faces, [](Obj* face) -> Obj* {
        return new TIVImgWindowDimension(*static_cast<TIVImgWindowDimension*>(face));
    });
}

// The path and the face list are duplicated first because the new record keeps the pointers it is
// given, while the two rectangles go by address since its constructor copies them. The drawing
// state is not passed on: the new record starts with m_bDrawn false and no photo faces.
Obj* CopyRoiInfo(Obj* item) {
    const TivROIInfo* record = static_cast<TivROIInfo*>(item);
    return new TivROIInfo(TIVStringUtility::TIVStrdup(record->m_pFilePath), &record->m_placement,
                          CopyFaces(record->m_pFaceList), &record->m_roi, record->m_nKey);
}

}  // namespace

TIVConfig::TIVConfig()
    : m_nNumInputImages(0), m_nNumOutputImages(0), m_nCollageWidth(0), m_nCollageHeight(0),
      m_pOutFileName(nullptr), m_nCodecType(-1), m_nPreference(0), m_pFileList(nullptr),
      m_bStitching(true), m_pRoiInfoList(nullptr), m_bFaceDetection(false),
      m_bRandomPlacement(false), m_pAngleList(nullptr), m_pOutputBuffer(nullptr),
      m_ePixelFormat(TIV_PIXEL_FORMAT_RGB565), m_nLayoutMode(TIV_LAYOUT_GRID) {}

TIVConfig::TIVConfig(const char*, int) : TIVConfig() {}

TIVConfig::~TIVConfig() { ReleaseOwned(); }

// Pointers are reset to null after release because the object may live on: SetConfig(const
// TIVConfig*) refills it, and a second call here must find nothing to free. The placement list
// needs its own release function, since a TivROIInfo does not free its m_pFaceList when destroyed.
void TIVConfig::ReleaseOwned() {
    delete[] m_pOutFileName;
    m_pOutFileName = nullptr;
    TIVDeleteList(m_pFileList);
    m_pFileList = nullptr;
    TIVReleasePlacementList(m_pRoiInfoList);
    m_pRoiInfoList = nullptr;
    TIVDeleteList(m_pAngleList);
    m_pAngleList = nullptr;
}

int TIVConfig::SetConfig(e_TIVConfigParam key, intptr_t value) {
    // The unsigned cast turns a negative key into a very large number, so one comparison rejects
    // both ends of the range: -1 becomes 4294967295, which is above 15, and the call returns -1
    // with no field changed.
    if (static_cast<unsigned>(key) > TIV_CONFIG_LAYOUT_MODE) return -1;
    const int number = static_cast<int>(value);
    switch (key) {
        case TIV_CONFIG_NUM_INPUT_IMAGES: m_nNumInputImages = number; break;
        case TIV_CONFIG_NUM_OUTPUT_IMAGES: m_nNumOutputImages = number; break;
        case TIV_CONFIG_COLLAGE_WIDTH: m_nCollageWidth = number; break;
        case TIV_CONFIG_COLLAGE_HEIGHT: m_nCollageHeight = number; break;
        case TIV_CONFIG_OUT_FILE_NAME: m_pOutFileName = reinterpret_cast<char*>(value); break;
        case TIV_CONFIG_CODEC_TYPE: m_nCodecType = number; break;
        case TIV_CONFIG_PREFERENCE: m_nPreference = number; break;
        case TIV_CONFIG_FILE_LIST: m_pFileList = reinterpret_cast<TIVCollectionUtility*>(value); break;
        case TIV_CONFIG_STITCHING: m_bStitching = value != 0; break;
        case TIV_CONFIG_ROI_INFO_LIST: m_pRoiInfoList = reinterpret_cast<TIVCollectionUtility*>(value); break;
        case TIV_CONFIG_FACE_DETECTION: m_bFaceDetection = value != 0; break;
        case TIV_CONFIG_RANDOM_PLACEMENT: m_bRandomPlacement = value != 0; break;
        case TIV_CONFIG_ANGLE_LIST: m_pAngleList = reinterpret_cast<TIVCollectionUtility*>(value); break;
        case TIV_CONFIG_OUTPUT_BUFFER: m_pOutputBuffer = reinterpret_cast<TIVBuffer*>(value); break;
        case TIV_CONFIG_PIXEL_FORMAT: m_ePixelFormat = static_cast<e_TIVBufferPixelFormat>(number); break;
        case TIV_CONFIG_LAYOUT_MODE: m_nLayoutMode = number; break;
    }
    return 1;
}

// Numeric and boolean keys give a pointer into this object, so it is valid only as long as the
// configuration lives and shows later changes. Null means an unset pointer key or an unknown key.
// The pixel format must be read as its enum type and the switches as bool, not as int.
void* TIVConfig::GetConfig(e_TIVConfigParam key) {
    switch (key) {
        case TIV_CONFIG_NUM_INPUT_IMAGES: return &m_nNumInputImages;
        case TIV_CONFIG_NUM_OUTPUT_IMAGES: return &m_nNumOutputImages;
        case TIV_CONFIG_COLLAGE_WIDTH: return &m_nCollageWidth;
        case TIV_CONFIG_COLLAGE_HEIGHT: return &m_nCollageHeight;
        case TIV_CONFIG_OUT_FILE_NAME: return m_pOutFileName;
        case TIV_CONFIG_CODEC_TYPE: return &m_nCodecType;
        case TIV_CONFIG_PREFERENCE: return &m_nPreference;
        case TIV_CONFIG_FILE_LIST: return m_pFileList;
        case TIV_CONFIG_STITCHING: return &m_bStitching;
        case TIV_CONFIG_ROI_INFO_LIST: return m_pRoiInfoList;
        case TIV_CONFIG_FACE_DETECTION: return &m_bFaceDetection;
        case TIV_CONFIG_RANDOM_PLACEMENT: return &m_bRandomPlacement;
        case TIV_CONFIG_ANGLE_LIST: return m_pAngleList;
        case TIV_CONFIG_OUTPUT_BUFFER: return m_pOutputBuffer;
        case TIV_CONFIG_PIXEL_FORMAT: return &m_ePixelFormat;
        case TIV_CONFIG_LAYOUT_MODE: return &m_nLayoutMode;
    }
    return nullptr;
}

// Copies every key; owned parts are duplicated so that both configurations can
// be destroyed independently; the output buffer is shared (never owned).
void TIVConfig::CopyFrom(const TIVConfig& other) {
    // The owned pointers below are overwritten without being freed, so they must hold nothing on
    // entry. Both callers see to that: SetConfig runs ReleaseOwned first, and GetConfigN starts
    // from a newly constructed object.
    m_nNumInputImages = other.m_nNumInputImages;
    m_nNumOutputImages = other.m_nNumOutputImages;
    m_nCollageWidth = other.m_nCollageWidth;
    m_nCollageHeight = other.m_nCollageHeight;
    m_pOutFileName = TIVStringUtility::TIVStrdup(other.m_pOutFileName);
    m_nCodecType = other.m_nCodecType;
    m_nPreference = other.m_nPreference;
    m_pFileList = CopyList(other.m_pFileList, CopyString);
    m_bStitching = other.m_bStitching;
    m_pRoiInfoList = CopyList(other.m_pRoiInfoList, CopyRoiInfo);
    m_bFaceDetection = other.m_bFaceDetection;
    m_bRandomPlacement = other.m_bRandomPlacement;
    m_pAngleList = CopyList(other.m_pAngleList, CopyInteger);
    m_pOutputBuffer = other.m_pOutputBuffer;
    m_ePixelFormat = other.m_ePixelFormat;
    m_nLayoutMode = other.m_nLayoutMode;
}

int TIVConfig::SetConfig(const TIVConfig* other) {
    if (!other) return -1;
    // This check has to come before ReleaseOwned: copying a configuration onto itself would
    // otherwise free the text and lists that CopyFrom is about to read.
    if (other == this) return 1;
    ReleaseOwned();
    CopyFrom(*other);
    return 1;
}

// The caller owns the returned configuration and must delete it; the output buffer it points to is
// still the one this object uses, so that buffer has to outlive both.
TIVConfig* TIVConfig::GetConfigN() const {
    TIVConfig* copy = new TIVConfig();
    copy->CopyFrom(*this);
    return copy;
}

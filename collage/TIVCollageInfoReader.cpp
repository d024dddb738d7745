#include "collage/TIVCollageInfoReader.h"

#include "collage/TIVCollageInfoFormat.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVIOUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

namespace {

using Format = TIVCollageInfoFormat;

// Smallest sizes of the repeated parts, with empty texts and empty face lists;
// a count is refused when that many of them cannot fit in the bytes left.
constexpr long kEmptyText = Format::kValueBytes;               // length and separator
constexpr long kEmptySeparatedText = Format::kValueBytes + 1;  // length, separator, separator
constexpr long kShownImageMin = kEmptyText + Format::kRect4Bytes;
constexpr long kInputFileMin = kEmptySeparatedText + Format::kValueBytes;  // path and angle
constexpr long kFlagBytes = 2;                                             // flag and separator
// Path, the six numbers from the sizes to the face score, two empty face
// lists, the ROI, two cell rectangles and three flags.
constexpr long kImageRecordMin = kEmptyText + 6 * Format::kValueBytes + 2 * Format::kValueBytes +
                                 Format::kRect4Bytes + 2 * Format::kRect7Bytes + 3 * kFlagBytes;
constexpr long kComponentMin = 2 * Format::kRect4Bytes + 2 * Format::kValueBytes;
// Every image record is followed later by its cell and its component.
constexpr long kImageMin = kImageRecordMin + Format::kRect7Bytes + kComponentMin;

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// Reads the block's forms within a byte budget: the first read that would go
// past the block, or a count or length that cannot fit in it, refuses the
// block, and every later read yields zeros without touching the file.
class BlockReader {
public:
    BlockReader(TIVIOUtility& file, long budget)
        : m_file(file), m_nBudget(budget), m_nUsed(0), m_bRefused(false) {}

    bool Refused() const { return m_bRefused; }
    long Left() const { return m_nBudget - m_nUsed; }

    // Marks the block malformed; the first refusal is logged with its place.
    void Refuse() {
        if (!m_bRefused)
            TIVDebugMsgException("DoLoadRoiInfo: Malformed block at byte %ld of %ld", m_nUsed,
                                 m_nBudget);
        m_bRefused = true;
    }

    // True when `count` parts of at least `bytesEach` bytes can still follow.
    bool Fits(int count, long bytesEach) {
        if (count > 0 && count > (m_nBudget - m_nUsed) / bytesEach) Refuse();
        return !m_bRefused;
    }

    int Value() {
        int value = 0;
        if (Take(4) && m_file.TIVFileScanf(&value) != 1) Refuse();
        Separator();
        return m_bRefused ? 0 : value;
    }

    float Real() {
        float value = 0.0f;
        if (Take(4) && m_file.TIVFileScanf(&value) != 1) Refuse();
        Separator();
        return m_bRefused ? 0.0f : value;
    }

    bool Flag() {
        bool value = false;
        if (Take(1) && m_file.TIVFileScanf(&value) != 1) Refuse();
        Separator();
        return !m_bRefused && value;
    }

    // A new[] terminated copy of a length-prefixed text (null once refused);
    // `separatedLength` expects a separator between the length and the text.
    char* Text(bool separatedLength) {
        int length = 0;
        if (Take(4) && m_file.TIVFileScanf(&length) != 1) Refuse();
        if (separatedLength) Separator();
        if (m_bRefused || length < 0 || !Take(length)) return Refuse(), nullptr;
        char* text = new char[static_cast<size_t>(length) + 1];
        for (int i = 0; i < length && !m_bRefused; ++i)
            if (m_file.TIVFileScanf(&text[i]) != 1) Refuse();
        text[length] = '\0';
        Separator();
        if (!m_bRefused) return text;
        delete[] text;
        return nullptr;
    }

    TIVImgWindowDimension* Rect4() {
        TIVImgWindowDimension* rect = new TIVImgWindowDimension();
        rect->x_pos = Value();
        rect->y_pos = Value();
        rect->width = Value();
        rect->height = Value();
        return rect;
    }

    TIVImgWindowDimension* Rect7() {
        TIVImgWindowDimension* rect = Rect4();
        rect->canvas_width = Value();
        rect->canvas_height = Value();
        rect->mergedType = Value();
        return rect;
    }

    // A new list of the faces, or null for a count below 1.
    TIVCollectionUtility* Faces() {
        const int count = Value();
        if (count < 1 || !Fits(count, Format::kRect4Bytes)) return nullptr;
        TIVCollectionUtility* faces = NewList();
        for (int k = 0; k < count && !m_bRefused; ++k) faces->TIVInsertItem(Rect4());
        return faces;
    }

private:
    void Separator() {
        char separator;
        if (Take(1) && m_file.TIVFileScanf(&separator) != 1) Refuse();
    }

    bool Take(long bytes) {
        if (m_bRefused || bytes > m_nBudget - m_nUsed) return Refuse(), false;
        m_nUsed += bytes;
        return true;
    }

    TIVIOUtility& m_file;
    const long m_nBudget;
    long m_nUsed;
    bool m_bRefused;
};

// The shown images' paths and cells are written for other readers; this one
// checks and skips them.
void SkipShownImages(BlockReader& in) {
    const int shown = in.Value();
    if (!in.Fits(shown, kShownImageMin)) return;
    for (int k = 0; k < shown && !in.Refused(); ++k) delete[] in.Text(false);
    for (int k = 0; k < shown && !in.Refused(); ++k) delete in.Rect4();
}

// A collage is made in one of these formats; the configuration's format field
// cannot hold an arbitrary number.
bool IsCollageFormat(int format) {
    return format == TIV_PIXEL_FORMAT_RGB565 || format == TIV_PIXEL_FORMAT_ARGB8888 ||
           format == TIV_PIXEL_FORMAT_YUV420P;
}

void SetNumber(TIVConfig* config, e_TIVConfigParam key, int value) {
    TIVDebugMsgFlow("DoLoadRoiInfo config key %d = %d", static_cast<int>(key), value);
    config->SetConfig(key, value);
}

// Files and angles are inserted at the front, so both lists come out in
// reverse order of the file, still pairwise aligned.
void ReadFilesAndAngles(BlockReader& in, TIVConfig* config, int files) {
    TIVCollectionUtility* paths = NewList();
    TIVCollectionUtility* angles = NewList();
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(paths));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    if (!in.Fits(files, kInputFileMin)) return;
    for (int k = 0; k < files && !in.Refused(); ++k) {
        TIVString* path = new TIVString(in.Text(true));
        TIVDebugMsgFlow("DoLoadRoiInfo file %s", path->m_pString ? path->m_pString : "");
        paths->TIVInsertItem(path, 0);
    }
    for (int k = 0; k < files && !in.Refused(); ++k) {
        const int angle = in.Value();
        TIVDebugMsgFlow("DoLoadRoiInfo angle %d", angle);
        angles->TIVInsertItem(new TivInteger(angle), 0);
    }
}

TIVConfig* ReadConfig(BlockReader& in) {
    TIVConfig* config = new TIVConfig();
    for (e_TIVConfigParam key : {TIV_CONFIG_NUM_INPUT_IMAGES, TIV_CONFIG_NUM_OUTPUT_IMAGES,
                                 TIV_CONFIG_COLLAGE_WIDTH, TIV_CONFIG_COLLAGE_HEIGHT})
        SetNumber(config, key, in.Value());
    char* outFile = in.Text(true);
    TIVDebugMsgFlow("DoLoadRoiInfo out file %s", outFile ? outFile : "");
    config->SetConfig(TIV_CONFIG_OUT_FILE_NAME, reinterpret_cast<intptr_t>(outFile));
    SetNumber(config, TIV_CONFIG_CODEC_TYPE, in.Value());
    SetNumber(config, TIV_CONFIG_PREFERENCE, in.Value());
    ReadFilesAndAngles(in, config,
                       *static_cast<int*>(config->GetConfig(TIV_CONFIG_NUM_INPUT_IMAGES)));
    for (e_TIVConfigParam key :
         {TIV_CONFIG_STITCHING, TIV_CONFIG_FACE_DETECTION, TIV_CONFIG_RANDOM_PLACEMENT})
        SetNumber(config, key, in.Value());
    const int format = in.Value();
    const bool known = IsCollageFormat(format);
    if (!known) in.Refuse();
    SetNumber(config, TIV_CONFIG_PIXEL_FORMAT, known ? format : TIV_PIXEL_FORMAT_RGB565);
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, 0);
    return config;
}

TIVImageInfoUnit* ReadImageRecord(BlockReader& in) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pFilePath = in.Text(false);
    image->m_nImgWidth = in.Value();
    image->m_nImgHeight = in.Value();
    image->m_fRoiAspectRatio = in.Real();
    image->m_pRankerInfo->m_nPrefRank = in.Value();
    image->m_pRankerInfo->m_fEdgeDensity = in.Real();
    image->m_pRankerInfo->m_nFaceScore = in.Value();
    image->m_pRankerInfo->m_pFaceList = in.Faces();
    image->m_pRankerInfo->m_pFixedFaceList = in.Faces();
    image->m_pFinalROIDimension = in.Rect4();
    image->m_pCellDimension = in.Rect7();
    image->m_pFixedCellDimension = in.Rect7();
    image->bIsAlreadyPasted = in.Flag();
    image->m_bCellAssigned = in.Flag();
    image->m_bRoiExtracted = in.Flag();
    return image;
}

TIVRoiComponentUnit* ReadComponent(BlockReader& in) {
    TIVImgWindowDimension* initialRoi = in.Rect4();
    TIVImgWindowDimension* roi = in.Rect4();
    TIVCollectionUtility* faces = in.Faces();
    TIVCollectionUtility* fixedFaces = in.Faces();
    return new TIVRoiComponentUnit(roi, faces, initialRoi, fixedFaces);
}

// The counts, `images` records, the cells and the snapshots. The image count
// is written twice; the second copy carries nothing the first does not.
void ReadImagesCellsAndComponents(BlockReader& in, TIVImageAnalysisInfo* model) {
    const int images = in.Value();
    const bool fits = in.Fits(images, kImageMin);
    for (int k = 0; fits && k < images && !in.Refused(); ++k)
        model->m_pImgInfoList->TIVInsertItem(ReadImageRecord(in));
    in.Value();
    for (int k = 0; fits && k < images && !in.Refused(); ++k)
        model->m_pCellList->TIVInsertItem(in.Rect7());
    for (int k = 0; fits && k < images && !in.Refused(); ++k)
        model->m_pRoiComponentList->TIVInsertItem(ReadComponent(in));
}

TIVImageAnalysisInfo* ReadModel(BlockReader& in) {
    TIVImageAnalysisInfo* model = new TIVImageAnalysisInfo();
    model->m_nImgToProcess = in.Value();
    model->m_nPortraitCount = in.Value();
    model->m_nLandscapeCount = in.Value();
    model->m_nSquareCount = in.Value();
    model->m_pImgInfoList = NewList();
    model->m_pCellList = NewList();
    model->m_pRoiComponentList = NewList();
    ReadImagesCellsAndComponents(in, model);
    return model;
}

// The layout mode of the optional trailing field; a block that ends with the
// snapshots was made by the grid. An unknown trailing field is left unread.
void ReadLayoutMode(BlockReader& in, TIVConfig* config) {
    int mode = TIV_LAYOUT_GRID;
    if (!in.Refused() && in.Left() > 0) {
        char* tag = in.Text(false);
        if (tag && TIVStringUtility::TIVStrcmp(tag, Format::kLayoutModeTag) == 0) mode = in.Value();
        delete[] tag;
    }
    if (mode != TIV_LAYOUT_GRID && mode != TIV_LAYOUT_FACES) {
        in.Refuse();
        mode = TIV_LAYOUT_GRID;
    }
    SetNumber(config, TIV_CONFIG_LAYOUT_MODE, mode);
}

// The angle saved for `path`: the entry at the position of the first equal
// path in the file list (the two lists are aligned), or 0 when none matches.
int SavedAngle(TIVConfig* config, const char* path) {
    TIVCollectionUtility* files =
        static_cast<TIVCollectionUtility*>(config->GetConfig(TIV_CONFIG_FILE_LIST));
    TIVCollectionUtility* angles =
        static_cast<TIVCollectionUtility*>(config->GetConfig(TIV_CONFIG_ANGLE_LIST));
    for (int k = 0; k < files->TIVGetCount(); ++k) {
        const TIVString* file = static_cast<TIVString*>(files->TIVGetAtPosition(k));
        if (TIVStringUtility::TIVStrcmp(file->m_pString, path) != 0) continue;
        const TivInteger* angle = static_cast<TivInteger*>(angles->TIVGetAtPosition(k));
        return angle ? angle->m_nValue : 0;
    }
    return 0;
}

// The block keeps no rotation per image; without it a photo that was turned
// for the collage would decode unturned and its saved ROI would not fit it.
void RestoreRotations(TIVImageAnalysisInfo* model, TIVConfig* config) {
    for (int k = 0; k < model->m_pImgInfoList->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image =
            static_cast<TIVImageInfoUnit*>(model->m_pImgInfoList->TIVGetAtPosition(k));
        image->m_nRotation = SavedAngle(config, image->m_pFilePath);
    }
}

}  // namespace

TIVCollageInfoReader::TIVCollageInfoReader() : m_pConfig(nullptr), m_pModel(nullptr) {}

TIVCollageInfoReader::~TIVCollageInfoReader() { Release(); }

int TIVCollageInfoReader::TIVLoad(const char* path) {
    Release();
    TIVIOUtility file;
    if (file.TIVFileOpen(path, "r") != 1) {
        TIVDebugMsgException("DoLoadRoiInfo : Could not open File");
        return -2;
    }
    long length = 0;
    if (LocateBlock(file, &length) != 1) return -2;
    return ReadBlock(file, length);
}

TIVConfig* TIVCollageInfoReader::TakeConfig() {
    TIVConfig* config = m_pConfig;
    m_pConfig = nullptr;
    return config;
}

TIVImageAnalysisInfo* TIVCollageInfoReader::TakeModel() {
    TIVImageAnalysisInfo* model = m_pModel;
    m_pModel = nullptr;
    return model;
}

void TIVCollageInfoReader::TIVDeleteModel(TIVImageAnalysisInfo* model) {
    if (!model) return;
    TIVDeleteList(model->m_pImgInfoList);
    TIVDeleteList(model->m_pCellList);
    TIVDeleteList(model->m_pRoiComponentList);
    delete model;
}

int TIVCollageInfoReader::ReadBlock(TIVIOUtility& file, long length) {
    BlockReader in(file, length);
    SkipShownImages(in);
    m_pConfig = ReadConfig(in);
    m_pModel = ReadModel(in);
    ReadLayoutMode(in, m_pConfig);
    if (in.Refused()) {
        Release();
        return -2;
    }
    RestoreRotations(m_pModel, m_pConfig);
    return 1;
}

void TIVCollageInfoReader::Release() {
    delete m_pConfig;
    m_pConfig = nullptr;
    TIVDeleteModel(m_pModel);
    m_pModel = nullptr;
}

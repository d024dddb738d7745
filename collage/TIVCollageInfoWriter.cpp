/*
 * Appends one block of separator-delimited values to the end of a file. TIVAppendBlock checks the
 * model against the requested image count, notes where the file ends, then passes a single
 * BlockWriter through the shown images, the configuration, the model and the optional layout mode.
 * Field order is the format: apart from the layout mode no field carries a tag, so a change of
 * order here needs the same change in the reader. The block's length and the marker come last,
 * because the block is located from its end.
 */
#include "collage/TIVCollageInfoWriter.h"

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

// Entries of `list`; 0 for a missing or unconstructed list.
int CountOf(TIVCollectionUtility* list) {
    const int count = list ? list->TIVGetCount() : 0;
    return count > 0 ? count : 0;
}

// The cast is unchecked, so `key` must name a setting that is present and stored as an int; the
// flag and list variants below need a matching key in the same way.
int ConfigNumber(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<int*>(config->GetConfig(key));
}

bool ConfigFlag(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<bool*>(config->GetConfig(key));
}

TIVCollectionUtility* ConfigList(TIVConfig* config, e_TIVConfigParam key) {
    return static_cast<TIVCollectionUtility*>(config->GetConfig(key));
}

// Writes the block's forms through the raw primitives and remembers whether
// every byte reached the file, so a full disk is reported rather than hidden.
class BlockWriter {
public:
    // Keeps a reference, so the file must outlive the writer.
    explicit BlockWriter(TIVIOUtility& file) : m_file(file), m_bAllWritten(true) {}

    bool AllWritten() const { return m_bAllWritten; }

    void Value(int value) {
        Keep(m_file.TIVFilePrintf(value));
        Separator();
    }

    void Value(float value) {
        Keep(m_file.TIVFilePrintf(value));
        Separator();
    }

    // Passes the value on as a bool; given to Value it would be promoted and take the int form
    // instead.
    void Flag(bool value) {
        Keep(m_file.TIVFilePrintf(value));
        Separator();
    }

    // Length, text and separator; `separatedLength` puts a separator between
    // the length and the text as the configuration's texts have it.
    void Text(const char* text, bool separatedLength) {
        // A null text still fills its field, so the fields after it keep their places.
        const char* bytes = text ? text : "";
        Keep(m_file.TIVFilePrintf(TIVStringUtility::TIVStrlen(bytes)));
        if (separatedLength) Separator();
        Keep(m_file.TIVFilePrintfString(bytes));
        Separator();
    }

    // A missing rectangle is written as zeros, like a missing entry of a list.
    void Rect4(const TIVImgWindowDimension* rect) {
        const TIVImgWindowDimension none;
        const TIVImgWindowDimension& r = rect ? *rect : none;
        TIVDebugMsgFlow("DoSaveRoiInfo rect x = %d y = %d width = %d height = %d", r.x_pos, r.y_pos,
                        r.width, r.height);
        Value(r.x_pos);
        Value(r.y_pos);
        Value(r.width);
        Value(r.height);
    }

    void Rect7(const TIVImgWindowDimension* rect) {
        const TIVImgWindowDimension none;
        const TIVImgWindowDimension& r = rect ? *rect : none;
        Rect4(&r);
        Value(r.canvas_width);
        Value(r.canvas_height);
        Value(r.mergedType);
    }

    // The count goes first and announces how many rectangles follow. A missing list gives a count
    // of 0 and nothing more, while a null entry is still written as a rectangle, so the count
    // stays true.
    void Faces(TIVCollectionUtility* faces) {
        const int count = CountOf(faces);
        Value(count);
        for (int k = 0; k < count; ++k)
            Rect4(static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(k)));
    }

    // No separator follows, because the marker has to be the very last bytes for MarkerAtEnd to
    // match it.
    void Marker() { Keep(m_file.TIVFilePrintfString(TIVCollageInfoFormat::kMarker)); }

private:
    void Separator() { Keep(m_file.TIVFilePrintf(TIVCollageInfoFormat::kSeparator)); }

    // The flag only ever goes from true to false, so a later write that succeeds cannot hide an
    // earlier failure. Writing carries on after a failure and the caller asks once at the end.
    void Keep(int result) {
        if (result != 1) m_bAllWritten = false;
    }

    TIVIOUtility& m_file;
    bool m_bAllWritten;
};

TIVImageInfoUnit* ImageAt(TIVImageAnalysisInfo* info, int k) {
    return static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
}

TIVImgWindowDimension* CellAt(TIVImageAnalysisInfo* info, int k) {
    return static_cast<TIVImgWindowDimension*>(info->m_pCellList->TIVGetAtPosition(k));
}

// The block describes the first n images with their cells, then every image
// with its cell and snapshot; only a placed model has all of them.
bool HasEntriesFor(TIVImageAnalysisInfo* info, int shown) {
    // Compares counts only. With 2 shown images and 3 images, 3 cells and 3 components pass, but 2
    // components are refused because WriteModel reads one per image.
    const int images = CountOf(info->m_pImgInfoList);
    const int cells = CountOf(info->m_pCellList);
    const int components = CountOf(info->m_pRoiComponentList);
    return images >= shown && cells >= shown && cells >= images && components >= images;
}

// The shown images' paths and cells; the loader skips them.
void WriteShownImages(BlockWriter& out, TIVImageAnalysisInfo* info, int shown) {
    // This one count covers both runs that follow, first all the paths and then all the cells.
    out.Value(shown);
    for (int k = 0; k < shown; ++k) out.Text(ImageAt(info, k)->m_pFilePath, false);
    for (int k = 0; k < shown; ++k) out.Rect4(CellAt(info, k));
}

// Files and angles pairwise; a file without an angle is written with 0.
void WriteFilesAndAngles(BlockWriter& out, TIVConfig* config) {
    TIVCollectionUtility* files = ConfigList(config, TIV_CONFIG_FILE_LIST);
    TIVCollectionUtility* angles = ConfigList(config, TIV_CONFIG_ANGLE_LIST);
    const int count = CountOf(files);
    for (int k = 0; k < count; ++k)
        out.Text(static_cast<TIVString*>(files->TIVGetAtPosition(k))->m_pString, true);
    // The angles form a second run after all the texts, matched to the files by position. With 3
    // files and 2 angles the third file gets 0; with 4 angles the fourth is not written.
    for (int k = 0; k < count; ++k) {
        const TivInteger* angle =
            k < CountOf(angles) ? static_cast<TivInteger*>(angles->TIVGetAtPosition(k)) : nullptr;
        out.Value(angle ? angle->m_nValue : 0);
    }
}

void WriteConfig(BlockWriter& out, TIVConfig* config, const char* path) {
    // The order of the keys in this list is the order of the fields in the block.
    for (e_TIVConfigParam key : {TIV_CONFIG_NUM_INPUT_IMAGES, TIV_CONFIG_NUM_OUTPUT_IMAGES,
                                 TIV_CONFIG_COLLAGE_WIDTH, TIV_CONFIG_COLLAGE_HEIGHT})
        out.Value(ConfigNumber(config, key));
    out.Text(path, true);
    out.Value(ConfigNumber(config, TIV_CONFIG_CODEC_TYPE));
    out.Value(ConfigNumber(config, TIV_CONFIG_PREFERENCE));
    WriteFilesAndAngles(out, config);
    // These flags are written as the ints 1 and 0, unlike the flags of an image record, which go
    // through Flag.
    for (e_TIVConfigParam key :
         {TIV_CONFIG_STITCHING, TIV_CONFIG_FACE_DETECTION, TIV_CONFIG_RANDOM_PLACEMENT})
        out.Value(ConfigFlag(config, key) ? 1 : 0);
    out.Value(static_cast<int>(
        *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT))));
}

void WriteImageRecord(BlockWriter& out, TIVImageInfoUnit* image) {
    // Stands in for an image without ranker data, so that its record has the same sequence of
    // fields as the others.
    const TIVImgRankerImageInfo zeroed;
    const TIVImgRankerImageInfo& ranker = image->m_pRankerInfo ? *image->m_pRankerInfo : zeroed;
    out.Text(image->m_pFilePath, false);
    out.Value(image->m_nImgWidth);
    out.Value(image->m_nImgHeight);
    out.Value(image->m_fRoiAspectRatio);
    out.Value(ranker.m_nPrefRank);
    out.Value(ranker.m_fEdgeDensity);
    out.Value(ranker.m_nFaceScore);
    out.Faces(ranker.m_pFaceList);
    out.Faces(ranker.m_pFixedFaceList);
    out.Rect4(image->m_pFinalROIDimension);
    out.Rect7(image->m_pCellDimension);
    out.Rect7(image->m_pFixedCellDimension);
    out.Flag(image->bIsAlreadyPasted);
    out.Flag(image->m_bCellAssigned);
    out.Flag(image->m_bRoiExtracted);
}

// The analysis counts, the image records, the cells and the snapshots.
void WriteModel(BlockWriter& out, TIVImageAnalysisInfo* info) {
    out.Value(info->m_nImgToProcess);
    out.Value(info->m_nPortraitCount);
    out.Value(info->m_nLandscapeCount);
    out.Value(info->m_nSquareCount);
    const int images = CountOf(info->m_pImgInfoList);
    out.Value(images);
    for (int k = 0; k < images; ++k) WriteImageRecord(out, ImageAt(info, k));
    // The image count is repeated for the cells, and cells beyond it are left out. The snapshots
    // after them have no count of their own, so there must be exactly one per image.
    out.Value(images);
    for (int k = 0; k < images; ++k) out.Rect7(CellAt(info, k));
    for (int k = 0; k < images; ++k) {
        TIVRoiComponentUnit* component =
            static_cast<TIVRoiComponentUnit*>(info->m_pRoiComponentList->TIVGetAtPosition(k));
        out.Rect4(component->m_pInitialRoiDimension);
        out.Rect4(component->m_pRoiDimension);
        out.Faces(component->m_pFaceList);
        out.Faces(component->m_pFixedFaceList);
    }
}

// The optional trailing field: the tag as a length-prefixed text, then the
// mode. A grid collage goes without it, so its block is the one every reader knows.
void WriteLayoutMode(BlockWriter& out, TIVConfig* config) {
    const int mode = ConfigNumber(config, TIV_CONFIG_LAYOUT_MODE);
    if (mode == TIV_LAYOUT_GRID) return;
    out.Text(TIVCollageInfoFormat::kLayoutModeTag, false);
    out.Value(mode);
}

}  // namespace

int TIVCollageInfoWriter::TIVAppendBlock(TIVImageAnalysisInfo* info, TIVConfig* config,
                                         const char* path, const char* name) {
    if (!info || !config || !path) return -1;
    const int requested = ConfigNumber(config, TIV_CONFIG_NUM_OUTPUT_IMAGES);
    // A negative request counts as 0, so no shown images are written, though WriteConfig still
    // records the number as configured.
    const int shown = requested > 0 ? requested : 0;
    // Checked before the file is opened, since append mode would create a missing file even for a
    // refused model.
    if (!HasEntriesFor(info, shown)) {
        TIVDebugMsgException("DoSaveRoiInfo : Model is incomplete");
        return -2;
    }
    TIVIOUtility file;
    if (file.TIVFileOpen(path, "ab+") != 1) {
        TIVDebugMsgException("DoSaveRoiInfo : Could not open File");
        return -2;
    }
    // Seeks to the end explicitly, because the position of a stream opened for appending is not
    // dependable before the first write. The result is the block's first byte, and -1 covers a
    // failed seek as well as a failed tell.
    const long start = file.TIVFileSeek(0, 2) == 1 ? file.TIVFileTell() : -1;
    if (start < 0) {
        TIVDebugMsgException("DoSaveRoiInfo : Could not position File");
        return -2;
    }
    BlockWriter out(file);
    WriteShownImages(out, info, shown);
    WriteConfig(out, config, name ? name : path);
    WriteModel(out, info);
    WriteLayoutMode(out, config);
    // The length is taken before it is written, so it leaves out its own field and the marker. If
    // the block starts at 1000 and the position is now 1500, 500 is stored at 1500; LocateBlock
    // steps back from the marker to 1500, then by 500 to 1000.
    out.Value(static_cast<int>(file.TIVFileTell() - start));
    out.Marker();
    // Closes whether or not the writes succeeded, and its result counts too, because buffered
    // bytes may reach the disk only now. On failure, bytes already appended are not taken back.
    const bool closed = file.TIVFileClose() == 1;
    return out.AllWritten() && closed ? 1 : -2;
}

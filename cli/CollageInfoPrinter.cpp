/*
 * Turns the collage description stored in a file into readable text, a JSON object or a plain
 * canvas record. DescribeCollage and ReadStoredCanvas both start with Load, which puts the
 * configuration and the model into a StoredCollage that frees them on return, so everything handed
 * out is copied into strings and numbers first. StoredPhotos goes through ReadStoredCanvas. The
 * JSON helpers append to one shared JsonWriter, so the order of the calls is the order of the
 * output, and each Key has to be followed by one value.
 */
#include "cli/CollageInfoPrinter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/CollageJson.h"
#include "cli/JsonWriter.h"
#include "collage/TIVCollageInfoReader.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"
#include "stitching/TIVDrawnArea.h"

namespace {

// The configuration and model a collage file describes, released together.
struct StoredCollage {
    std::unique_ptr<TIVConfig> config;
    // A raw pointer because the model is released through TIVDeleteModel and not by a plain
    // delete. The unique_ptr beside it keeps the struct from being copied, so the model cannot end
    // up with two owners.
    TIVImageAnalysisInfo* model = nullptr;
    ~StoredCollage() { TIVCollageInfoReader::TIVDeleteModel(model); }
};

// Fills `stored` only when the reader answers 1; with another answer `error` names the file and
// `stored` stays empty. Configuration and model are taken out of the reader because they must
// outlive it: it is gone when this returns.
bool Load(const std::string& file, StoredCollage& stored, std::string& error) {
    TIVCollageInfoReader reader;
    if (reader.TIVLoad(file.c_str()) != 1) {
        error = "'" + file + "' holds no readable collage description";
        return false;
    }
    stored.config.reset(reader.TakeConfig());
    stored.model = reader.TakeModel();
    return true;
}

// GetConfig gives back an untyped address, so the accessor must match the type kept under the key:
// Int for int entries, Bool for bool ones. The address is read without a test, so the entry must
// exist.
int Int(TIVConfig& c, e_TIVConfigParam key) { return *static_cast<int*>(c.GetConfig(key)); }
bool Bool(TIVConfig& c, e_TIVConfigParam key) { return *static_cast<bool*>(c.GetConfig(key)); }
// Unlike Int and Bool, the pointer returned is the list itself and not the address of a value. A
// null one is allowed here, since Count takes it as empty.
TIVCollectionUtility* List(TIVConfig& c, e_TIVConfigParam key) {
    return static_cast<TIVCollectionUtility*>(c.GetConfig(key));
}

// The cast is unchecked: T has to be the type the list was filled with, and `i` has to lie below
// Count(list).
template <typename T>
T* At(TIVCollectionUtility* list, int i) {
    return static_cast<T*>(list->TIVGetAtPosition(i));
}

// Counting a missing list as 0 means that loops bounded by Count never reach At with a null list.
int Count(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : 0; }

// Writes one complete value, an object or null, so it can follow a Key or stand as an array
// element. `cell` adds the canvas size and merge type, which are reported for cells but not for
// regions, faces or drawn areas.
void Rect(JsonWriter& json, const TIVImgWindowDimension* r, bool cell) {
    if (!r) {
        // The cast selects the string overload, which is how a JSON null is written here.
        json.Value(static_cast<const char*>(nullptr));
        return;
    }
    json.BeginObject().Key("x").Value(r->x_pos).Key("y").Value(r->y_pos);
    json.Key("width").Value(r->width).Key("height").Value(r->height);
    if (cell) {
        json.Key("canvas_width").Value(r->canvas_width).Key("canvas_height").Value(r->canvas_height);
        json.Key("merged_type").Value(r->mergedType);
    }
    json.EndObject();
}

// A missing list becomes an empty array, not null, so a script can loop over it without a test.
void Rects(JsonWriter& json, TIVCollectionUtility* list, bool cells) {
    json.BeginArray();
    for (int i = 0; i < Count(list); ++i) Rect(json, At<TIVImgWindowDimension>(list, i), cells);
    json.EndArray();
}

// Adds a `config` member to the object the caller has open. Codec, preference and pixel format go
// out as their stored numbers, while the layout goes out by name.
void ConfigJson(JsonWriter& json, TIVConfig& c) {
    json.Key("config").BeginObject();
    json.Key("num_input_images").Value(Int(c, TIV_CONFIG_NUM_INPUT_IMAGES));
    json.Key("num_output_images").Value(Int(c, TIV_CONFIG_NUM_OUTPUT_IMAGES));
    json.Key("width").Value(Int(c, TIV_CONFIG_COLLAGE_WIDTH));
    json.Key("height").Value(Int(c, TIV_CONFIG_COLLAGE_HEIGHT));
    json.Key("out_file").Value(static_cast<const char*>(c.GetConfig(TIV_CONFIG_OUT_FILE_NAME)));
    json.Key("codec_type").Value(Int(c, TIV_CONFIG_CODEC_TYPE));
    json.Key("preference").Value(Int(c, TIV_CONFIG_PREFERENCE));
    json.Key("files").BeginArray();
    TIVCollectionUtility* files = List(c, TIV_CONFIG_FILE_LIST);
    for (int i = 0; i < Count(files); ++i) json.Value(At<TIVString>(files, i)->m_pString);
    json.EndArray();
    json.Key("angles").BeginArray();
    // Files and angles are written at their own lengths; nothing here pairs them or fills up the
    // shorter one.
    TIVCollectionUtility* angles = List(c, TIV_CONFIG_ANGLE_LIST);
    for (int i = 0; i < Count(angles); ++i) json.Value(At<TivInteger>(angles, i)->m_nValue);
    json.EndArray();
    json.Key("blending").Value(Bool(c, TIV_CONFIG_STITCHING));
    json.Key("face_detection").Value(Bool(c, TIV_CONFIG_FACE_DETECTION));
    json.Key("random_placement").Value(Bool(c, TIV_CONFIG_RANDOM_PLACEMENT));
    json.Key("pixel_format").Value(Int(c, TIV_CONFIG_PIXEL_FORMAT));
    json.Key("layout").Value(LayoutName(Int(c, TIV_CONFIG_LAYOUT_MODE)));
    json.EndObject();
}

// How the stored image is drawn on a W x H canvas: its photo at one scale
// around its ROI, its cell and its stored canvas rectangle being those of the
// latest drawing. Which of its pixels show needs the other photos' pixels
// too, so `visible` is null here.
void DrawingJson(JsonWriter& json, const TIVImageInfoUnit& image, int W, int H) {
    // Region and fixed cell are dereferenced for the constructor, so both must be present;
    // otherwise a default area stands in. `valid` then decides for `drawn` and `source` together:
    // either both are rectangles or both are null.
    const TIVDrawnArea area = image.m_pFinalROIDimension && image.m_pFixedCellDimension
                                  ? TIVDrawnArea(image.m_nImgWidth, image.m_nImgHeight, *image.m_pFinalROIDimension,
                                                 *image.m_pFixedCellDimension, image.m_pCellDimension, W, H)
                                  : TIVDrawnArea();
    json.Key("drawn");
    Rect(json, area.valid ? &area.drawn : nullptr, false);
    json.Key("source");
    Rect(json, area.valid ? &area.source : nullptr, false);
    json.Key("visible").Value(static_cast<const char*>(nullptr));
    json.Key("photo_faces").BeginArray();
    for (const TIVImgWindowDimension& face : image.KeptFaces()) Rect(json, &face, false);
    json.EndArray();
}

// An image without ranker information reports zeros and empty face arrays instead of dropping the
// names, so the image objects all have the same members.
void ImageJson(JsonWriter& json, const TIVImageInfoUnit& image, int W, int H) {
    const TIVImgRankerImageInfo* ranker = image.m_pRankerInfo;
    json.BeginObject();
    json.Key("path").Value(image.m_pFilePath);
    json.Key("width").Value(image.m_nImgWidth).Key("height").Value(image.m_nImgHeight);
    json.Key("roi_aspect").Value(static_cast<double>(image.m_fRoiAspectRatio));
    json.Key("pref_rank").Value(ranker ? ranker->m_nPrefRank : 0);
    json.Key("edge_density").Value(static_cast<double>(ranker ? ranker->m_fEdgeDensity : 0.0f));
    json.Key("face_score").Value(ranker ? ranker->m_nFaceScore : 0);
    json.Key("faces");
    Rects(json, ranker ? ranker->m_pFaceList : nullptr, false);
    json.Key("fixed_faces");
    Rects(json, ranker ? ranker->m_pFixedFaceList : nullptr, false);
    json.Key("roi");
    Rect(json, image.m_pFinalROIDimension, false);
    json.Key("cell");
    Rect(json, image.m_pCellDimension, true);
    json.Key("fixed_cell");
    Rect(json, image.m_pFixedCellDimension, true);
    DrawingJson(json, image, W, H);
    json.Key("pasted").Value(image.bIsAlreadyPasted);
    json.Key("cell_assigned").Value(image.m_bCellAssigned);
    json.Key("roi_extracted").Value(image.m_bRoiExtracted);
    json.EndObject();
}

// Adds `model`, `images`, `cells` and `components` side by side to the caller's open object; only
// the counts go inside `model`. W and H are the canvas size from the configuration, passed down to
// DrawingJson.
void ModelJson(JsonWriter& json, const TIVImageAnalysisInfo& model, int W, int H) {
    json.Key("model").BeginObject();
    json.Key("to_process").Value(model.m_nImgToProcess).Key("portrait").Value(model.m_nPortraitCount);
    json.Key("landscape").Value(model.m_nLandscapeCount).Key("square").Value(model.m_nSquareCount);
    json.EndObject();
    json.Key("images").BeginArray();
    for (int i = 0; i < Count(model.m_pImgInfoList); ++i) ImageJson(json, *At<TIVImageInfoUnit>(model.m_pImgInfoList, i), W, H);
    json.EndArray();
    json.Key("cells");
    Rects(json, model.m_pCellList, true);
    json.Key("components").BeginArray();
    for (int i = 0; i < Count(model.m_pRoiComponentList); ++i) {
        const TIVRoiComponentUnit* c = At<TIVRoiComponentUnit>(model.m_pRoiComponentList, i);
        json.BeginObject().Key("initial_roi");
        Rect(json, c->m_pInitialRoiDimension, false);
        json.Key("roi");
        Rect(json, c->m_pRoiDimension, false);
        json.Key("faces");
        Rects(json, c->m_pFaceList, false);
        json.Key("fixed_faces");
        Rects(json, c->m_pFixedFaceList, false);
        json.EndObject();
    }
    json.EndArray();
}

std::string RectText(const TIVImgWindowDimension* r) {
    if (!r) return "none";
    // The longest result fits: four 32-bit numbers of at most 11 characters, 9 characters of fixed
    // text and the terminator make 54.
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d at (%d, %d)", r->width, r->height, r->x_pos, r->y_pos);
    return text;
}

// The photos the collage was made from and has been given since: the files it
// was created with, and every shown photo beyond them (added or put in place of
// another), counted as often as it is shown. Edits change the shown photos but
// not the stored file list, so the configuration's own counts do not add up.
int KnownPhotos(TIVConfig& c, const TIVImageAnalysisInfo& model) {
    std::map<std::string, int> given;
    TIVCollectionUtility* files = List(c, TIV_CONFIG_FILE_LIST);
    for (int i = 0; i < Count(files); ++i) ++given[At<TIVString>(files, i)->m_pString];
    int known = Count(files);
    std::map<std::string, int> shown;
    for (int i = 0; i < Count(model.m_pImgInfoList); ++i) {
        const char* path = At<TIVImageInfoUnit>(model.m_pImgInfoList, i)->m_pFilePath;
        const std::string name = path ? path : "";
        // For the files a and b with a, a and c shown, `known` starts at 2. The first a is covered
        // by its listing, the second raises `known` to 3, and c, which `given` counts as 0, raises
        // it to 4.
        if (++shown[name] > given[name]) ++known;
    }
    return known;
}

std::string Text(TIVConfig& c, const TIVImageAnalysisInfo& model) {
    // Indexed by the stored pixel format number, so the order of the names matters. A number
    // outside 0 to 4 prints as "?" and does not index the table.
    static const char* kFormats[] = {"RGB565", "RGB888", "ARGB8888", "GREY8", "YUV420P"};
    const int format = Int(c, TIV_CONFIG_PIXEL_FORMAT);
    // With a 1920 by 1080 canvas, format 2 and three of four known photos shown, the line starts
    // "canvas 1920x1080 ARGB8888, 3 of 4 photos shown".
    std::string out = "canvas " + std::to_string(Int(c, TIV_CONFIG_COLLAGE_WIDTH)) + "x" +
                      std::to_string(Int(c, TIV_CONFIG_COLLAGE_HEIGHT)) + " " +
                      (format >= 0 && format <= 4 ? kFormats[format] : "?") + ", " +
                      std::to_string(Count(model.m_pImgInfoList)) + " of " +
                      std::to_string(KnownPhotos(c, model)) + " photos shown; blending " +
                      (Bool(c, TIV_CONFIG_STITCHING) ? "on" : "off") + ", faces " +
                      (Bool(c, TIV_CONFIG_FACE_DETECTION) ? "on" : "off") + ", random placement " +
                      (Bool(c, TIV_CONFIG_RANDOM_PLACEMENT) ? "on" : "off") + ", layout " +
                      LayoutName(Int(c, TIV_CONFIG_LAYOUT_MODE)) + "\n";
    out += "photos: " + std::to_string(model.m_nLandscapeCount) + " landscape, " +
           std::to_string(model.m_nPortraitCount) + " portrait, " + std::to_string(model.m_nSquareCount) +
           " square\n";
    for (int i = 0; i < Count(model.m_pImgInfoList); ++i) {
        const TIVImageInfoUnit* image = At<TIVImageInfoUnit>(model.m_pImgInfoList, i);
        // Counts the ranker's face list, not its fixed one; a photo without ranker information
        // shows 0 faces.
        const int faces = image->m_pRankerInfo ? Count(image->m_pRankerInfo->m_pFaceList) : 0;
        out += "  [" + std::to_string(i) + "] " + (image->m_pFilePath ? image->m_pFilePath : "?") + "\n" +
               "      photo " + std::to_string(image->m_nImgWidth) + "x" + std::to_string(image->m_nImgHeight) +
               ", " + std::to_string(faces) + " face(s), rotation " + std::to_string(image->m_nRotation) + "\n" +
               "      cell " + RectText(image->m_pFixedCellDimension) + ", region " +
               RectText(image->m_pFinalROIDimension) + "\n";
    }
    return out;
}

}  // namespace

// `out` is assigned only on success, and in both forms it ends with a newline.
bool DescribeCollage(const std::string& file, bool json, std::string& out, std::string& error) {
    StoredCollage stored;
    if (!Load(file, stored, error)) return false;
    if (!json) {
        out = Text(*stored.config, *stored.model);
        return true;
    }
    JsonWriter writer;
    writer.BeginObject();
    ConfigJson(writer, *stored.config);
    ModelJson(writer, *stored.model, Int(*stored.config, TIV_CONFIG_COLLAGE_WIDTH),
              Int(*stored.config, TIV_CONFIG_COLLAGE_HEIGHT));
    writer.EndObject();
    out = writer.Text() + "\n";
    return true;
}

// `canvas` is touched only after the file has loaded, so on failure it keeps what it held.
bool ReadStoredCanvas(const std::string& file, StoredCanvas& canvas, std::string& error) {
    StoredCollage stored;
    if (!Load(file, stored, error)) return false;
    canvas.width = Int(*stored.config, TIV_CONFIG_COLLAGE_WIDTH);
    canvas.height = Int(*stored.config, TIV_CONFIG_COLLAGE_HEIGHT);
    canvas.format = *static_cast<e_TIVBufferPixelFormat*>(stored.config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    // Clearing first lets a caller reuse one StoredCanvas without gathering the paths of an
    // earlier file.
    canvas.photos.clear();
    for (int i = 0; i < Count(stored.model->m_pImgInfoList); ++i) {
        const TIVImageInfoUnit* image = At<TIVImageInfoUnit>(stored.model->m_pImgInfoList, i);
        // Images without a path are left out, so an index into `photos` can fall behind the
        // image's position: if the second of three has none, the third becomes photos[1].
        if (image->m_pFilePath) canvas.photos.push_back(image->m_pFilePath);
    }
    return true;
}

// Reads into a local canvas, so `photos` is replaced only when the whole read succeeds.
bool StoredPhotos(const std::string& file, std::vector<std::string>& photos, std::string& error) {
    StoredCanvas canvas;
    if (!ReadStoredCanvas(file, canvas, error)) return false;
    photos = canvas.photos;
    return true;
}

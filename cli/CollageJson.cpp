/*
 * Builds the JSON text for a collage from two sources: the engine's placement records and what the
 * host observed while decoding, joined by each record's key. CollageJson opens the object and
 * passes the records in order to Photo, which writes into the same JsonWriter. The names of
 * layouts and pixel formats are also made here.
 */
#include "cli/CollageJson.h"

#include "cli/CollageRun.h"
#include "cli/JsonWriter.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVConfig.h"
#include "model/TivROIInfo.h"
#include "pixel/TIVMediaUtility.h"

namespace {

void Rect(JsonWriter& json, const TIVImgWindowDimension& r) {
    json.BeginObject().Key("x").Value(r.x_pos).Key("y").Value(r.y_pos);
    json.Key("width").Value(r.width).Key("height").Value(r.height).EndObject();
}

// A null list gives an empty array.
void Faces(JsonWriter& json, TIVCollectionUtility* faces) {
    json.BeginArray();
    for (int i = 0; faces && i < faces->TIVGetCount(); ++i)
        Rect(json, *static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i)));
    json.EndArray();
}

// A rectangle of the record's drawing; null for an image never drawn.
void DrawnRect(JsonWriter& json, const TivROIInfo& record, const TIVImgWindowDimension& r) {
    if (record.m_bDrawn)
        Rect(json, r);
    else
        json.Value(static_cast<const char*>(nullptr));
}

// The rotation the engine applied to a photo: host orientation plus the
// requested angle, once reduced; RGB565 and ARGB8888 only.
int AppliedRotation(const PlexaOptions& options, const std::string& path, int orientation) {
    // Stays 0 for a path that is not among the options, or whose position lies past the end of
    // `rotations`.
    int requested = 0;
    for (size_t i = 0; i < options.photos.size() && i < options.rotations.size(); ++i)
        if (options.photos[i] == path) requested = options.rotations[i];
    return options.format == TIV_PIXEL_FORMAT_YUV420P ? 0 : TIVMediaUtility::TurnAngle(orientation, requested);
}

void Photo(JsonWriter& json, const PlexaOptions& options, const CollageRun& run, const TivROIInfo& record, int index) {
    const ObservedImage image = run.Observed().Image(record.m_nKey);
    // 90 and 270 both leave 90 here, while 0 and 180 leave 0. A quarter turn swaps the sides, so
    // an image observed as 4000 x 3000 is reported as 3000 x 4000.
    const bool quarterTurn = AppliedRotation(options, image.path, image.orientation) % 180 == 90;
    json.BeginObject();
    json.Key("index").Value(index);
    json.Key("path").Value(record.m_pFilePath ? record.m_pFilePath : "");
    json.Key("key").Value(record.m_nKey);
    json.Key("image").BeginObject();
    json.Key("width").Value(quarterTurn ? image.height : image.width);
    json.Key("height").Value(quarterTurn ? image.width : image.height);
    json.EndObject();
    json.Key("cell");
    Rect(json, record.m_placement);
    json.Key("roi");
    Rect(json, record.m_roi);
    json.Key("faces");
    Faces(json, record.m_pFaceList);
    json.Key("drawn");
    // One flag in the record governs `drawn`, `source` and `visible`, so the three are rectangles
    // or null together.
    DrawnRect(json, record, record.m_drawn);
    json.Key("source");
    DrawnRect(json, record, record.m_source);
    json.Key("visible");
    DrawnRect(json, record, record.m_visible);
    json.Key("photo_faces");
    Faces(json, record.m_pPhotoFaceList);
    // These come from the observed image, whereas `faces` and `photo_faces` above come from the
    // engine's record.
    json.Key("detected_faces").BeginArray();
    for (const TIVImgWindowDimension& face : image.detectedFaces) Rect(json, face);
    json.EndArray();
    json.EndObject();
}

}  // namespace

// Formats without a case, RGB888 for one, give "unknown".
const char* FormatName(int format) {
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565: return "rgb565";
        case TIV_PIXEL_FORMAT_ARGB8888: return "argb8888";
        case TIV_PIXEL_FORMAT_YUV420P: return "yuv420p";
        default: return "unknown";
    }
}

// Every value other than TIV_LAYOUT_FACES is named "grid".
const char* LayoutName(int layout) { return layout == TIV_LAYOUT_FACES ? "faces" : "grid"; }

std::string CollageJson(const PlexaOptions& options, const CollageRun& run) {
    JsonWriter json;
    json.BeginObject().Key("canvas").BeginObject();
    json.Key("width").Value(options.width).Key("height").Value(options.height);
    json.Key("format").Value(FormatName(options.format)).EndObject();
    json.Key("layout").Value(LayoutName(options.layout));
    json.Key("photos").BeginArray();
    TIVCollectionUtility* records = run.Placements();
    // Without records the array stays empty and the object is still complete.
    for (int i = 0; records && i < records->TIVGetCount(); ++i)
        Photo(json, options, run, *static_cast<TivROIInfo*>(records->TIVGetAtPosition(i)), i);
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

// Fixtures for the collage-info block: placed models and configurations made
// in code with a distinct value in every field, field-by-field comparison of
// two models, an independent byte builder for hand-made blocks, and files in
// the test's temporary folder. Everything returned is owned by the caller.
#pragma once

#include <memory>
#include <string>

class TIVConfig;
class TIVCollectionUtility;
class TIVImageAnalysisInfo;
class TIVImgWindowDimension;

struct ModelDeleter {
    void operator()(TIVImageAnalysisInfo* model) const;
};
using ModelPtr = std::unique_ptr<TIVImageAnalysisInfo, ModelDeleter>;

// What the collage-info reader made of a file: its result and, on success,
// the configuration and model it built.
struct Loaded {
    int result;
    std::unique_ptr<TIVConfig> config;
    ModelPtr model;
};
Loaded Load(const std::string& path);

// A model as placement leaves it: `images` records with ROI, cells, faces and
// flags, one cell and one snapshot per image. Image 1 (when present) has no
// faces but fixed faces, and its snapshot likewise.
ModelPtr MakePlacedModel(int images);
// A configuration of `files` input files "/photos/img_<k>.jpg" with angles
// 0, 90, 180, 270, ... and `shown` images in the collage; every other key is
// set away from its default.
std::unique_ptr<TIVConfig> MakeConfig(int files, int shown);

// Path of image `k` in the made models and configurations.
std::string PhotoPath(int k);

void ExpectSameRect(const TIVImgWindowDimension* expected, const TIVImgWindowDimension* actual,
                    bool cellFields);
void ExpectSameFaces(TIVCollectionUtility* expected, TIVCollectionUtility* actual);
// Records, cells and snapshots equal field by field; the loaded model has no
// pixels and no paste rectangles.
void ExpectSameModel(TIVImageAnalysisInfo* expected, TIVImageAnalysisInfo* actual);

// Builds block bytes the way the format describes them, independently of the
// engine's writer.
class CollageInfoBytes {
public:
    CollageInfoBytes& I32(int value);
    CollageInfoBytes& F32(float value);
    CollageInfoBytes& U8(bool value);
    CollageInfoBytes& SP();
    CollageInfoBytes& Raw(const std::string& bytes);
    CollageInfoBytes& Value(int value) { return I32(value).SP(); }
    CollageInfoBytes& Real(float value) { return F32(value).SP(); }
    CollageInfoBytes& Flag(bool value) { return U8(value).SP(); }
    // Length (a separator after it when `separatedLength`), text, separator.
    CollageInfoBytes& Text(const std::string& text, bool separatedLength);
    CollageInfoBytes& Rect4(int x, int y, int width, int height);
    CollageInfoBytes& Rect7(int x, int y, int width, int height, int canvasWidth, int canvasHeight,
                            int mergedType);

    const std::string& Bytes() const { return m_bytes; }
    // The described fields followed by their length and the marker.
    std::string Sealed() const { return m_bytes + Footer(static_cast<int>(m_bytes.size())); }
    static std::string Footer(int length);

private:
    std::string m_bytes;
};

// The values of the one-image block that OneImageFields builds; a test changes
// one of them to damage that field.
struct OneImageBlock {
    int shown = 1;
    int shownPathLength = 5;  // of "a.jpg"
    int outFileLength = 8;    // of "/out.jpg"
    int files = 1;
    int filePathLength = 5;
    int pixelFormat = 0;
    int images = 1;
    int imagePathLength = 5;
    int faces = 1;
    int fixedFaces = 0;
    int componentFaces = 1;
    std::string outFile = "/out.jpg";
};
// Fields 1 to 16 of a collage of one image "a.jpg" (angle 90, one face, cell
// 320 x 480 on a 640 x 480 canvas) with the values of `block`.
std::string OneImageFields(const OneImageBlock& block);

// A fresh path in the test's temporary folder, removed with the object.
class TempPath {
public:
    explicit TempPath(const std::string& name);
    ~TempPath();
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    const char* c_str() const { return m_path.c_str(); }
    const std::string& str() const { return m_path; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Bytes standing in for the picture a block is appended to.
std::string PictureBytes(int size);
// A maker trailer of `size` bytes (at least 16) ending in its tag, whose
// length field states `statedLength`.
std::string MakerTrailer(int size, unsigned statedLength);

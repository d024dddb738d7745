/*
 * Supplies test data for the collage-info reader and the checks on what it loads. Data comes in
 * two forms: a filled model and config built from objects, and a byte string assembled field by
 * field whose stated counts and lengths can disagree with the content. Loading a file gives back a
 * result together with an owned config and model, which the comparison functions then walk in step
 * with the expected model. Values are derived from the image index, so mixed-up entries show up as
 * mismatches. Helpers for temporary files, filler picture bytes and trailers complete the set.
 */
#include "CollageInfoFixtures.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "collage/TIVCollageInfoReader.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

namespace {

// The canvas size and merged type default to 0, which suits faces and ROIs; cells pass all seven
// values.
TIVImgWindowDimension* NewRect(int x, int y, int width, int height, int canvasWidth = 0,
                               int canvasHeight = 0, int mergedType = 0) {
    TIVImgWindowDimension* rect = new TIVImgWindowDimension(TIVMakeRect(x, y, width, height));
    rect->canvas_width = canvasWidth;
    rect->canvas_height = canvasHeight;
    rect->mergedType = mergedType;
    return rect;
}

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// `count` faces whose fields depend on `seed`, so lists tell apart.
TIVCollectionUtility* Faces(int count, int seed) {
    // Faces(2, 15) gives (15, 30, 10, 12) and (16, 31, 11, 13), so both the seed and the position
    // in the list show in each rectangle.
    TIVCollectionUtility* faces = NewList();
    for (int f = 0; f < count; ++f)
        faces->TIVInsertItem(NewRect(seed + f, seed * 2 + f, 10 + f, 12 + f));
    return faces;
}

// Cell(2) is at (200, 100), sized 302 x 202 on a 1280 x 720 canvas, with merged type 2.
TIVImgWindowDimension* Cell(int k) {
    return NewRect(100 * k, 50 * k, 300 + k, 200 + k, 1280, 720, k % 3);
}

TIVImageInfoUnit* PlacedImage(int k) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pFilePath = TIVStringUtility::TIVStrdup(PhotoPath(k).c_str());
    image->m_nImgWidth = 640 + k;
    image->m_nImgHeight = 480 - k;
    image->m_fRoiAspectRatio = 1.25f + 0.1f * static_cast<float>(k);
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pRankerInfo->m_nPrefRank = k + 3;
    image->m_pRankerInfo->m_fEdgeDensity = 0.5f + static_cast<float>(k);
    // Image 1 is the one without faces: its score is 0 and its face list stays null. Image 2 has
    // score 3 and three faces.
    image->m_pRankerInfo->m_nFaceScore = k == 1 ? 0 : k + 1;
    if (k != 1) image->m_pRankerInfo->m_pFaceList = Faces(k + 1, 10 * k);
    image->m_pRankerInfo->m_pFixedFaceList = Faces(2, 10 * k + 5);
    image->m_pFinalROIDimension = NewRect(k, 2 * k, 400 - k, 300 - k);
    // This rectangle is the fixed cell grown by 4 on every side: 4 less in x and y, 8 more in
    // width and height. The two cells therefore differ, and for image 0 the position is negative.
    image->m_pCellDimension = NewRect(100 * k - 4, 50 * k - 4, 308 + k, 208 + k, 1280, 720, k % 3);
    image->m_pFixedCellDimension = Cell(k);
    image->bIsAlreadyPasted = true;
    image->m_bCellAssigned = k % 2 == 0;
    image->m_bRoiExtracted = true;
    return image;
}

TIVRoiComponentUnit* Snapshot(int k) {
    // The seeds differ from those in PlacedImage, so from image 1 on a snapshot's faces cannot
    // pass for the image's own: image 2 starts at 40 here and at 20 there. Image 1 again has no
    // list.
    TIVCollectionUtility* faces = k == 1 ? nullptr : Faces(k + 1, 20 * k);
    return new TIVRoiComponentUnit(NewRect(k + 1, k + 2, 390 - k, 290 - k), faces,
                                   NewRect(k, 2 * k, 400 - k, 300 - k), Faces(3, 20 * k + 7));
}

template <typename Item>
Item* At(TIVCollectionUtility* list, int k) {
    // The cast is unchecked, so Item must be the type that was inserted into the list.
    return static_cast<Item*>(list->TIVGetAtPosition(k));
}

// Both images must have ranker info, since it is dereferenced without a test. Floats are compared
// exactly, because a stored value should come back bit for bit.
void ExpectSameImage(TIVImageInfoUnit* expected, TIVImageInfoUnit* actual) {
    EXPECT_STREQ(expected->m_pFilePath, actual->m_pFilePath);
    EXPECT_EQ(expected->m_nImgWidth, actual->m_nImgWidth);
    EXPECT_EQ(expected->m_nImgHeight, actual->m_nImgHeight);
    EXPECT_EQ(expected->m_fRoiAspectRatio, actual->m_fRoiAspectRatio);
    EXPECT_EQ(expected->m_pRankerInfo->m_nPrefRank, actual->m_pRankerInfo->m_nPrefRank);
    EXPECT_EQ(expected->m_pRankerInfo->m_fEdgeDensity, actual->m_pRankerInfo->m_fEdgeDensity);
    EXPECT_EQ(expected->m_pRankerInfo->m_nFaceScore, actual->m_pRankerInfo->m_nFaceScore);
    ExpectSameFaces(expected->m_pRankerInfo->m_pFaceList, actual->m_pRankerInfo->m_pFaceList);
    ExpectSameFaces(expected->m_pRankerInfo->m_pFixedFaceList,
                    actual->m_pRankerInfo->m_pFixedFaceList);
    ExpectSameRect(expected->m_pFinalROIDimension, actual->m_pFinalROIDimension, false);
    ExpectSameRect(expected->m_pCellDimension, actual->m_pCellDimension, true);
    ExpectSameRect(expected->m_pFixedCellDimension, actual->m_pFixedCellDimension, true);
    EXPECT_EQ(expected->bIsAlreadyPasted, actual->bIsAlreadyPasted);
    EXPECT_EQ(expected->m_bCellAssigned, actual->m_bCellAssigned);
    EXPECT_EQ(expected->m_bRoiExtracted, actual->m_bRoiExtracted);
    // A loaded image must carry neither pixels nor a paste cell, whatever the expected one holds.
    EXPECT_EQ(actual->m_pImgBuffer, nullptr);
    EXPECT_EQ(actual->m_pPasteCellDimension, nullptr);
}

void ExpectSameComponent(TIVRoiComponentUnit* expected, TIVRoiComponentUnit* actual) {
    ExpectSameRect(expected->m_pInitialRoiDimension, actual->m_pInitialRoiDimension, false);
    ExpectSameRect(expected->m_pRoiDimension, actual->m_pRoiDimension, false);
    ExpectSameFaces(expected->m_pFaceList, actual->m_pFaceList);
    ExpectSameFaces(expected->m_pFixedFaceList, actual->m_pFixedFaceList);
}

// A missing list counts as -1, which keeps it distinct from an empty list with count 0.
int Count(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : -1; }

}  // namespace

void ModelDeleter::operator()(TIVImageAnalysisInfo* model) const {
    TIVCollageInfoReader::TIVDeleteModel(model);
}

std::string PhotoPath(int k) { return "/photos/img_" + std::to_string(k) + ".jpg"; }

Loaded Load(const std::string& path) {
    TIVCollageInfoReader reader;
    Loaded loaded;
    // Loading comes before the two Take calls, whose results are then owned by the returned object
    // rather than by this function's reader.
    loaded.result = reader.TIVLoad(path.c_str());
    loaded.config.reset(reader.TakeConfig());
    loaded.model.reset(reader.TakeModel());
    return loaded;
}

ModelPtr MakePlacedModel(int images) {
    ModelPtr model(new TIVImageAnalysisInfo());
    model->m_nImgToProcess = images;
    model->m_nPortraitCount = 1;
    model->m_nLandscapeCount = 2;
    // The three orientation counts add up to `images`: 5 gives 1 + 2 + 2. Fewer than 3 images
    // would make this one negative.
    model->m_nSquareCount = images - 3;
    model->m_pImgInfoList = NewList();
    model->m_pCellList = NewList();
    model->m_pRoiComponentList = NewList();
    // The three lists run in parallel, so index k means the same image in each, and
    // ExpectSameModel relies on that.
    for (int k = 0; k < images; ++k) {
        model->m_pImgInfoList->TIVInsertItem(PlacedImage(k));
        model->m_pCellList->TIVInsertItem(Cell(k));
        model->m_pRoiComponentList->TIVInsertItem(Snapshot(k));
    }
    return model;
}

std::unique_ptr<TIVConfig> MakeConfig(int files, int shown) {
    std::unique_ptr<TIVConfig> config(new TIVConfig());
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, files);
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, shown);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, 1280);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, 720);
    config->SetConfig(TIV_CONFIG_CODEC_TYPE, 3);
    config->SetConfig(TIV_CONFIG_PREFERENCE, 7);
    config->SetConfig(TIV_CONFIG_STITCHING, 0);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, 1);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, 1);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, TIV_PIXEL_FORMAT_ARGB8888);
    TIVCollectionUtility* paths = NewList();
    TIVCollectionUtility* angles = NewList();
    for (int k = 0; k < files; ++k) {
        paths->TIVInsertItem(TIVString::Copy(PhotoPath(k).c_str()));
        // Angles cycle through 0, 90, 180 and 270, so the fifth file has 0 again.
        angles->TIVInsertItem(new TivInteger(90 * (k % 4)));
    }
    // SetConfig takes these settings as integers, so the list pointers travel as intptr_t. Both
    // lists have one entry per input file, not per shown image.
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(paths));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    return config;
}

void ExpectSameRect(const TIVImgWindowDimension* expected, const TIVImgWindowDimension* actual,
                    bool cellFields) {
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(expected->x_pos, actual->x_pos);
    EXPECT_EQ(expected->y_pos, actual->y_pos);
    EXPECT_EQ(expected->width, actual->width);
    EXPECT_EQ(expected->height, actual->height);
    // Without `cellFields` the loaded canvas size and merged type must be 0, even if the expected
    // rectangle has others. They are still checked, not skipped.
    const int canvasWidth = cellFields ? expected->canvas_width : 0;
    const int canvasHeight = cellFields ? expected->canvas_height : 0;
    const int mergedType = cellFields ? expected->mergedType : 0;
    EXPECT_EQ(canvasWidth, actual->canvas_width);
    EXPECT_EQ(canvasHeight, actual->canvas_height);
    EXPECT_EQ(mergedType, actual->mergedType);
}

void ExpectSameFaces(TIVCollectionUtility* expected, TIVCollectionUtility* actual) {
    // Null and empty expected lists are treated alike, with counts of -1 and 0, and both require a
    // null list in the loaded model.
    if (Count(expected) < 1) {
        EXPECT_EQ(actual, nullptr) << "a list without faces reads back as no list";
        return;
    }
    // A fatal check on the counts keeps the loop from indexing past the end of a shorter list.
    ASSERT_EQ(Count(expected), Count(actual));
    for (int f = 0; f < Count(expected); ++f)
        ExpectSameRect(At<TIVImgWindowDimension>(expected, f), At<TIVImgWindowDimension>(actual, f),
                       false);
}

void ExpectSameModel(TIVImageAnalysisInfo* expected, TIVImageAnalysisInfo* actual) {
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(expected->m_nImgToProcess, actual->m_nImgToProcess);
    EXPECT_EQ(expected->m_nPortraitCount, actual->m_nPortraitCount);
    EXPECT_EQ(expected->m_nLandscapeCount, actual->m_nLandscapeCount);
    EXPECT_EQ(expected->m_nSquareCount, actual->m_nSquareCount);
    // The loop length comes from the expected image list, not from m_nImgToProcess, and all three
    // loaded lists must match it before any entry is touched.
    const int images = Count(expected->m_pImgInfoList);
    ASSERT_EQ(images, Count(actual->m_pImgInfoList));
    ASSERT_EQ(images, Count(actual->m_pCellList));
    ASSERT_EQ(images, Count(actual->m_pRoiComponentList));
    for (int k = 0; k < images; ++k) {
        SCOPED_TRACE("image " + std::to_string(k));
        ExpectSameImage(At<TIVImageInfoUnit>(expected->m_pImgInfoList, k),
                        At<TIVImageInfoUnit>(actual->m_pImgInfoList, k));
        ExpectSameRect(At<TIVImgWindowDimension>(expected->m_pCellList, k),
                       At<TIVImgWindowDimension>(actual->m_pCellList, k), true);
        ExpectSameComponent(At<TIVRoiComponentUnit>(expected->m_pRoiComponentList, k),
                            At<TIVRoiComponentUnit>(actual->m_pRoiComponentList, k));
    }
}

CollageInfoBytes& CollageInfoBytes::I32(int value) {
    // Bytes go out lowest first whatever the host's byte order: 640 becomes 80 02 00 00 in hex.
    // The unsigned copy makes -1 come out as four FF bytes.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<char>(bits >> (8 * i)));
    return *this;
}

CollageInfoBytes& CollageInfoBytes::F32(float value) {
    int32_t bits;
    // Copying the bits keeps the float's exact pattern, where a cast would convert the number:
    // 0.75 is written as 00 00 40 3F in hex.
    std::memcpy(&bits, &value, 4);
    return I32(bits);
}

CollageInfoBytes& CollageInfoBytes::U8(bool value) {
    m_bytes.push_back(value ? 1 : 0);
    return *this;
}

CollageInfoBytes& CollageInfoBytes::SP() {
    m_bytes.push_back(' ');
    return *this;
}

CollageInfoBytes& CollageInfoBytes::Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

CollageInfoBytes& CollageInfoBytes::Text(const std::string& text, bool separatedLength) {
    // The length excludes the closing space. For "a.jpg" it is 5, and the whole field takes 10
    // bytes, or 11 with a space after the length.
    I32(static_cast<int>(text.size()));
    if (separatedLength) SP();
    return Raw(text).SP();
}

CollageInfoBytes& CollageInfoBytes::Rect4(int x, int y, int width, int height) {
    return Value(x).Value(y).Value(width).Value(height);
}

CollageInfoBytes& CollageInfoBytes::Rect7(int x, int y, int width, int height, int canvasWidth,
                                          int canvasHeight, int mergedType) {
    return Rect4(x, y, width, height).Value(canvasWidth).Value(canvasHeight).Value(mergedType);
}

std::string CollageInfoBytes::Footer(int length) {
    // The length is written as given, so a footer can state one that does not match the data
    // before it.
    return CollageInfoBytes().Value(length).Raw("COLLAGE_21061981_15011982").Bytes();
}

// Writes the fields for one image, taking counts and lengths from `block` while most of the
// content stays fixed. A test can thus change one stated number and leave the bytes after it as
// they were.
std::string OneImageFields(const OneImageBlock& block) {
    CollageInfoBytes bytes;
    // The path is five bytes long whatever length is stated, so any other number puts the reader
    // out of step with the fields that follow.
    bytes.Value(block.shown).I32(block.shownPathLength).Raw("a.jpg").SP().Rect4(0, 0, 320, 480);
    bytes.Value(block.files).Value(1).Value(640).Value(480);
    bytes.I32(block.outFileLength).SP().Raw(block.outFile).SP();
    bytes.Value(-1).Value(0);
    // This path has a space between length and text, unlike the shown path above and the image
    // path below.
    bytes.I32(block.filePathLength).SP().Raw("a.jpg").SP().Value(90);
    bytes.Value(1).Value(0).Value(0).Value(block.pixelFormat);
    bytes.Value(1).Value(1).Value(0).Value(0);
    bytes.Value(block.images);
    bytes.I32(block.imagePathLength).Raw("a.jpg").SP().Value(64).Value(48).Real(0.75f);
    bytes.Value(0).Real(0.25f).Value(1);
    // Exactly one face rectangle follows, whatever the count says.
    bytes.Value(block.faces).Rect4(4, 5, 6, 7);
    // No rectangles follow this count, so a value above 0 makes the next fields stand where faces
    // would be.
    bytes.Value(block.fixedFaces);
    bytes.Rect4(1, 2, 30, 40).Rect7(0, 0, 320, 480, 640, 480, 0).Rect7(0, 0, 320, 480, 640, 480, 0);
    bytes.Flag(true).Flag(true).Flag(true);
    bytes.Value(1).Rect7(0, 0, 320, 480, 640, 480, 0);
    bytes.Rect4(1, 2, 30, 40).Rect4(1, 2, 30, 40).Value(block.componentFaces).Rect4(4, 5, 6, 7);
    bytes.Value(0);
    return bytes.Bytes();
}

TempPath::TempPath(const std::string& name) {
    static int counter = 0;
    // The process id separates test processes running at once, and the counter separates paths
    // within one process, even when they share a name.
    m_path = ::testing::TempDir() + "plexa_" + std::to_string(getpid()) + "_" +
             std::to_string(counter++) + "_" + name;
    // A file left by an earlier process with the same id is removed, so the path starts out
    // absent.
    std::remove(m_path.c_str());
}

TempPath::~TempPath() { std::remove(m_path.c_str()); }

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Truncating drops any earlier content, and the stream closes on return, so the bytes can be
    // read back right after the call.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string PictureBytes(int size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    // The step of 37 is odd, so all 256 byte values appear before the pattern repeats. It starts
    // 11, 48, 85, and shifted or lost bytes are easy to notice.
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((i * 37 + 11) & 0xff);
    return bytes;
}

// Needs a `size` of at least 16. With 32, the stated length fills bytes 16 to 19, lowest byte
// first, the name fills 25 to 31, and the rest stays 'v'. The stated length is independent of the
// real size, so the two can be made to disagree.
std::string MakerTrailer(int size, unsigned statedLength) {
    std::string trailer(static_cast<size_t>(size), 'v');
    const size_t at = trailer.size() - 16;
    for (int i = 0; i < 4; ++i)
        trailer[at + static_cast<size_t>(i)] = static_cast<char>(statedLength >> (8 * i));
    trailer.replace(trailer.size() - 7, 7, "Quorvex");
    return trailer;
}

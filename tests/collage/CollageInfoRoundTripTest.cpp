/*
 * Saves collages with the writer, loads them with the reader and compares what comes back.
 * Fixtures supply model and configuration, the writer appends a block to a file, and the helpers
 * compare the loaded pair with the saved one. Models must come back equal; configurations too,
 * except that the file and angle lists are reversed, the out-file name is the one recorded at
 * saving and the output buffer is empty. Some tests compare the bytes with a hand-made block
 * instead, so a mistake shared by writer and reader would still show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CollageInfoFixtures.h"
#include "collage/TIVCollageInfoReader.h"
#include "collage/TIVCollageInfoWriter.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

namespace {

// GetConfig gives an untyped pointer, so the caller has to pick the helper that fits the key. This
// one is for keys stored as int.
int Number(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<int*>(config->GetConfig(key));
}

// Separate from Number because these keys are stored as bool: read through an int pointer, the
// value would take in bytes beyond it.
bool Flag(TIVConfig* config, e_TIVConfigParam key) {
    return *static_cast<bool*>(config->GetConfig(key));
}

TIVCollectionUtility* List(TIVConfig* config, e_TIVConfigParam key) {
    return static_cast<TIVCollectionUtility*>(config->GetConfig(key));
}

std::string FileAt(TIVConfig* config, int k) {
    return static_cast<TIVString*>(List(config, TIV_CONFIG_FILE_LIST)->TIVGetAtPosition(k))
        ->m_pString;
}

int AngleAt(TIVConfig* config, int k) {
    return static_cast<TivInteger*>(List(config, TIV_CONFIG_ANGLE_LIST)->TIVGetAtPosition(k))
        ->m_nValue;
}

TIVImageInfoUnit* ImageAt(TIVImageAnalysisInfo* model, int k) {
    return static_cast<TIVImageInfoUnit*>(model->m_pImgInfoList->TIVGetAtPosition(k));
}

// `path` is the name the block should have recorded, which need not be the one in the saved
// configuration. It has to return void, because the ASSERT lines leave the function with a plain
// return.
void ExpectSameConfigReversingLists(TIVConfig* saved, TIVConfig* loaded, const std::string& path) {
    for (e_TIVConfigParam key :
         {TIV_CONFIG_NUM_INPUT_IMAGES, TIV_CONFIG_NUM_OUTPUT_IMAGES, TIV_CONFIG_COLLAGE_WIDTH,
          TIV_CONFIG_COLLAGE_HEIGHT, TIV_CONFIG_CODEC_TYPE, TIV_CONFIG_PREFERENCE,
          TIV_CONFIG_PIXEL_FORMAT})
        EXPECT_EQ(Number(saved, key), Number(loaded, key)) << "key " << key;
    for (e_TIVConfigParam key :
         {TIV_CONFIG_STITCHING, TIV_CONFIG_FACE_DETECTION, TIV_CONFIG_RANDOM_PLACEMENT})
        EXPECT_EQ(Flag(saved, key), Flag(loaded, key)) << "key " << key;
    EXPECT_STREQ(static_cast<char*>(loaded->GetConfig(TIV_CONFIG_OUT_FILE_NAME)), path.c_str());
    EXPECT_EQ(loaded->GetConfig(TIV_CONFIG_OUTPUT_BUFFER), nullptr);
    const int files = Number(saved, TIV_CONFIG_NUM_INPUT_IMAGES);
    // Both counts are asserted before the loop indexes into the lists.
    ASSERT_EQ(List(loaded, TIV_CONFIG_FILE_LIST)->TIVGetCount(), files);
    ASSERT_EQ(List(loaded, TIV_CONFIG_ANGLE_LIST)->TIVGetCount(), files);
    for (int k = 0; k < files; ++k) {
        // With three files, loaded entry 0 is compared with saved entry 2, entry 1 with entry 1
        // and entry 2 with entry 0. Files and angles are reversed alike, so each angle stays with
        // its file.
        EXPECT_EQ(FileAt(loaded, k), FileAt(saved, files - 1 - k));
        EXPECT_EQ(AngleAt(loaded, k), AngleAt(saved, files - 1 - k));
    }
}

}  // namespace

TEST(CollageInfoRoundTrip, SavedCollagesLoadBackEqualWithFileAndAngleListsReversed) {
    for (int images : {2, 6}) {
        SCOPED_TRACE(std::to_string(images) + " images");
        TempPath path("collage.jpg");
        const std::string picture = PictureBytes(777);
        WriteBytes(path.str(), picture);
        ModelPtr model = MakePlacedModel(images);
        // One input file more than there are shown images, so the two counts differ and a mix-up
        // between them would be noticed.
        std::unique_ptr<TIVConfig> config = MakeConfig(images + 1, images);

        ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str()), 1);
        EXPECT_EQ(ReadBytes(path.str()).compare(0, picture.size(), picture), 0)
            << "the picture before the block is untouched";

        Loaded loaded = Load(path.str());
        ASSERT_EQ(loaded.result, 1);
        ExpectSameConfigReversingLists(config.get(), loaded.config.get(), path.str());
        ExpectSameModel(model.get(), loaded.model.get());
    }
}

// A host that writes under a temporary name records the name the file will have.
TEST(CollageInfoRoundTrip, ASaveUnderATemporaryNameRecordsTheFinalName) {
    TempPath path(".final.jpg.part");
    ModelPtr model = MakePlacedModel(2);
    std::unique_ptr<TIVConfig> config = MakeConfig(2, 2);
    // The fourth argument replaces the path only in the recorded name. The bytes still go to the
    // temporary file, which is why the load below uses `path`.
    ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str(), "/photos/final.jpg"), 1);
    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    ExpectSameConfigReversingLists(config.get(), loaded.config.get(), "/photos/final.jpg");
    ExpectSameModel(model.get(), loaded.model.get());
}

TEST(CollageInfoRoundTrip, ASnapshotWithOnlyFixedFacesKeepsThemAndNoFaceList) {
    TempPath path("fixed.jpg");
    ModelPtr model = MakePlacedModel(2);
    std::unique_ptr<TIVConfig> config = MakeConfig(2, 2);
    ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str()), 1);

    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    TIVRoiComponentUnit* snapshot =
        static_cast<TIVRoiComponentUnit*>(loaded.model->m_pRoiComponentList->TIVGetAtPosition(1));
    // The missing list must come back as null and not as an empty list; the same goes for the
    // ranker's face list below.
    EXPECT_EQ(snapshot->m_pFaceList, nullptr);
    ASSERT_NE(snapshot->m_pFixedFaceList, nullptr);
    EXPECT_EQ(snapshot->m_pFixedFaceList->TIVGetCount(), 3);
    EXPECT_EQ(ImageAt(loaded.model.get(), 1)->m_pRankerInfo->m_pFaceList, nullptr);
}

// The hand-made block follows the format independently of the engine: it must
// load with the values it holds, and writing the loaded collage again must
// reproduce it byte for byte.
TEST(CollageInfoRoundTrip, WriterAndReaderAgreeWithTheFormatByteForByte) {
    TempPath path("exact.jpg");
    OneImageBlock block;
    // A save records the path it writes to, so the hand-made block has to carry that same path for
    // the bytes to match later.
    block.outFile = path.str();
    block.outFileLength = static_cast<int>(path.str().size());
    const std::string fields = OneImageFields(block);
    WriteBytes(path.str(), CollageInfoBytes().Raw(fields).Sealed());

    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(Number(loaded.config.get(), TIV_CONFIG_COLLAGE_WIDTH), 640);
    EXPECT_EQ(Number(loaded.config.get(), TIV_CONFIG_CODEC_TYPE), -1);
    EXPECT_TRUE(Flag(loaded.config.get(), TIV_CONFIG_STITCHING));
    TIVImageInfoUnit* image = ImageAt(loaded.model.get(), 0);
    EXPECT_STREQ(image->m_pFilePath, "a.jpg");
    // Exact comparison is fine here: 0.75 and 0.25 have exact binary forms, and the value is only
    // stored and read back.
    EXPECT_EQ(image->m_fRoiAspectRatio, 0.75f);
    EXPECT_EQ(image->m_pRankerInfo->m_fEdgeDensity, 0.25f);
    EXPECT_EQ(image->m_pFinalROIDimension->height, 40);
    EXPECT_EQ(image->m_pFixedCellDimension->canvas_width, 640);

    // The file already holds the first block, and saving appends and does not replace, so the file
    // should now be that block twice.
    ASSERT_EQ(
        TIVCollageInfoWriter::TIVAppendBlock(loaded.model.get(), loaded.config.get(), path.c_str()),
        1);
    const std::string twice = ReadBytes(path.str());
    const std::string once = CollageInfoBytes().Raw(fields).Sealed();
    ASSERT_EQ(twice.size(), 2 * once.size());
    // Only the second half was made by the writer. The first is the hand-made one it has to
    // reproduce.
    EXPECT_EQ(twice.substr(once.size()), once);
    EXPECT_EQ(once.size(), fields.size() + 30);
}

TEST(CollageInfoRoundTrip, AnEmptyModelWritesItsCountTwiceAndLoadsEmpty) {
    TempPath path("empty.jpg");
    ModelPtr model = MakePlacedModel(0);
    std::unique_ptr<TIVConfig> config = MakeConfig(0, 0);
    ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str()), 1);

    // Composed by hand in the order of the format, so this fails if a field is moved, dropped or
    // added even when reader and writer still agree with each other.
    CollageInfoBytes expected;
    expected.Value(0).Value(0).Value(0).Value(1280).Value(720).Text(path.str(), true);
    expected.Value(3).Value(7).Value(0).Value(1).Value(1).Value(TIV_PIXEL_FORMAT_ARGB8888);
    expected.Value(0).Value(1).Value(2).Value(-3).Value(0).Value(0);
    EXPECT_EQ(ReadBytes(path.str()), expected.Sealed());

    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    // Empty lists must be there with a count of 0. They may not be null, because they are used
    // without a check.
    EXPECT_EQ(loaded.model->m_pImgInfoList->TIVGetCount(), 0);
    EXPECT_EQ(loaded.model->m_pCellList->TIVGetCount(), 0);
    EXPECT_EQ(loaded.model->m_pRoiComponentList->TIVGetCount(), 0);
    EXPECT_EQ(List(loaded.config.get(), TIV_CONFIG_FILE_LIST)->TIVGetCount(), 0);
    EXPECT_EQ(loaded.model->m_nSquareCount, -3);
}

TEST(CollageInfoRoundTrip, EachLoadedImageTakesTheAngleSavedForItsFile) {
    TempPath path("angles.jpg");
    ModelPtr model = MakePlacedModel(4);
    TIVImageInfoUnit* moved = ImageAt(model.get(), 3);
    // The model owns its path as an array from new[], so the old one is freed with delete[] and
    // the new one allocated to match. "/elsewhere.jpg" has 14 characters, and the fifteenth byte
    // is the terminator.
    delete[] moved->m_pFilePath;
    moved->m_pFilePath = new char[15];
    std::copy_n("/elsewhere.jpg", 15, moved->m_pFilePath);
    std::unique_ptr<TIVConfig> config = MakeConfig(5, 4);  // angles 0, 90, 180, 270, 0
    ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str()), 1);

    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    // Position alone would give other results: the loaded angle list is reversed to 0, 270, 180,
    // 90, 0, so image 1 would get 270 and not 90. Image 3 matches no file and gets 0, not the 270
    // saved at its place.
    const int expected[] = {0, 90, 180, 0};  // the last image's file is not in the list
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ImageAt(loaded.model.get(), k)->m_nRotation, expected[k]) << k;
}

TEST(CollageInfoSave, RefusesWhatItCannotWriteAndLeavesTheFileAlone) {
    ModelPtr placed = MakePlacedModel(3);
    ModelPtr unplaced = MakePlacedModel(3);
    // The pointer is cleared after the list is deleted, so the model does not refer to freed
    // memory and the writer sees a model without snapshots.
    TIVDeleteList(unplaced->m_pRoiComponentList);
    unplaced->m_pRoiComponentList = nullptr;
    std::unique_ptr<TIVConfig> config = MakeConfig(3, 3);
    // Four shown images against the three records in the model, so the writer would have to
    // describe an image that is not there.
    std::unique_ptr<TIVConfig> tooMany = MakeConfig(3, 4);
    TempPath path("refused.jpg");
    const std::string picture = PictureBytes(100);

    // A null argument gives -1; arguments that are present but cannot be written give -2.
    struct Case {
        const char* name;
        TIVImageAnalysisInfo* model;
        TIVConfig* config;
        const char* path;
        int result;
    } cases[] = {
        {"no model", nullptr, config.get(), path.c_str(), -1},
        {"no configuration", placed.get(), nullptr, path.c_str(), -1},
        {"no path", placed.get(), config.get(), nullptr, -1},
        {"model without snapshots", unplaced.get(), config.get(), path.c_str(), -2},
        {"more shown images than records", placed.get(), tooMany.get(), path.c_str(), -2},
        {"folder that does not exist", placed.get(), config.get(), "/nonexistent-plexa/x.jpg", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is written afresh for each case, so a file changed by one case does not fail
        // the next ones as well.
        WriteBytes(path.str(), picture);
        EXPECT_EQ(TIVCollageInfoWriter::TIVAppendBlock(c.model, c.config, c.path), c.result);
        // A refusal must come before the first byte is appended, or the file would keep part of a
        // block.
        EXPECT_EQ(ReadBytes(path.str()), picture);
    }
}

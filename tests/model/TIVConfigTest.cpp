/*
 * Checks the keyed store of settings that a collage run is configured with. Values go in as an
 * integer wide enough for a pointer and come out as an untyped pointer: the address of the field
 * for numbers, switches and formats, the stored pointer itself for lists, the file name and the
 * canvas. The tests cover defaults, refused keys and both ways of copying. A configuration owns
 * its lists and file name and copies them deeply, but only borrows the output canvas.
 */
#include "model/TIVConfig.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/TIVCollectionUtility.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TivROIInfo.h"

namespace {

// T must be the type the field is stored as. Use it only for keys whose value is read through its
// address: a refused key returns null, and reading through that would crash.
template <typename T>
T Read(TIVConfig& config, e_TIVConfigParam key) {
    return *static_cast<T*>(config.GetConfig(key));
}

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// A configuration owning one of every kind of part.
TIVConfig* FullConfig(TIVBuffer* canvas) {
    // From here each part is built on its own and handed over by the SetConfig calls; after them
    // the caller owns only the configuration and the canvas.
    TIVConfig* config = new TIVConfig();
    TIVCollectionUtility* files = NewList();
    files->TIVInsertItem(TIVString::Copy("/photos/a.jpg"));
    TIVCollectionUtility* angles = NewList();
    angles->TIVInsertItem(new TivInteger(90));
    TIVCollectionUtility* records = NewList();
    TIVImgWindowDimension cell;
    cell.width = 10;
    TIVCollectionUtility* faces = NewList();
    faces->TIVInsertItem(new TIVImgWindowDimension());
    // The same stack rectangle serves as placement and as ROI, because the record copies both. The
    // path and the face list are taken over instead.
    records->TIVInsertItem(new TivROIInfo(TIVStringUtility::TIVStrdup("/photos/a.jpg"), &cell, faces, &cell, 7));
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(files));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    config->SetConfig(TIV_CONFIG_ROI_INFO_LIST, reinterpret_cast<intptr_t>(records));
    config->SetConfig(TIV_CONFIG_OUT_FILE_NAME, reinterpret_cast<intptr_t>(TIVStringUtility::TIVStrdup("/out.jpg")));
    // The one pointer here that is lent: the caller must keep the canvas alive as long as any
    // configuration refers to it.
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(canvas));
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, 1080);
    return config;
}

}  // namespace

TEST(Config, NewConfigurationHoldsTheDefaults) {
    TIVConfig config;
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_NUM_INPUT_IMAGES), 0);
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_COLLAGE_WIDTH), 0);
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_CODEC_TYPE), -1);
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_PREFERENCE), 0);
    EXPECT_TRUE(Read<bool>(config, TIV_CONFIG_STITCHING));
    EXPECT_FALSE(Read<bool>(config, TIV_CONFIG_FACE_DETECTION));
    EXPECT_FALSE(Read<bool>(config, TIV_CONFIG_RANDOM_PLACEMENT));
    EXPECT_EQ(Read<e_TIVBufferPixelFormat>(config, TIV_CONFIG_PIXEL_FORMAT), TIV_PIXEL_FORMAT_RGB565);
    // These keys return the stored pointer, so unset means null. For the number keys above, the
    // result is an address and the default has to be read through it.
    for (e_TIVConfigParam key : {TIV_CONFIG_OUT_FILE_NAME, TIV_CONFIG_FILE_LIST, TIV_CONFIG_ROI_INFO_LIST,
                                 TIV_CONFIG_ANGLE_LIST, TIV_CONFIG_OUTPUT_BUFFER})
        EXPECT_EQ(config.GetConfig(key), nullptr) << key;
}

TEST(Config, SwitchesStoreWhetherTheValueIsNonZero) {
    TIVConfig config;
    EXPECT_EQ(config.SetConfig(TIV_CONFIG_STITCHING, 0), 1);
    EXPECT_FALSE(Read<bool>(config, TIV_CONFIG_STITCHING));
    EXPECT_EQ(config.SetConfig(TIV_CONFIG_STITCHING, 7), 1);
    unsigned char stored;
    // Looks at the raw byte, since a bool comparison could hide a stored 7; the switch must have
    // turned it into 1.
    std::memcpy(&stored, config.GetConfig(TIV_CONFIG_STITCHING), 1);
    EXPECT_EQ(stored, 1);
    config.SetConfig(TIV_CONFIG_FACE_DETECTION, -1);
    EXPECT_TRUE(Read<bool>(config, TIV_CONFIG_FACE_DETECTION));
}

TEST(Config, OutOfRangeKeysAreRefused) {
    TIVConfig config;
    // 16 and -1 lie beyond the two ends of the key range; setting reports -1 and getting returns
    // null.
    EXPECT_EQ(config.SetConfig(static_cast<e_TIVConfigParam>(16), 1), -1);
    EXPECT_EQ(config.SetConfig(static_cast<e_TIVConfigParam>(-1), 1), -1);
    EXPECT_EQ(config.GetConfig(static_cast<e_TIVConfigParam>(16)), nullptr);
    // A null source to copy from is refused with the same code.
    EXPECT_EQ(config.SetConfig(static_cast<const TIVConfig*>(nullptr)), -1);
}

TEST(Config, LayoutModeIsTheGridUntilSetAndIsCopied) {
    TIVConfig config;
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_LAYOUT_MODE), TIV_LAYOUT_GRID);
    EXPECT_EQ(config.SetConfig(TIV_CONFIG_LAYOUT_MODE, TIV_LAYOUT_FACES), 1);
    // GetConfigN returns a new configuration that the caller deletes.
    TIVConfig* copy = config.GetConfigN();
    EXPECT_EQ(Read<int>(*copy, TIV_CONFIG_LAYOUT_MODE), TIV_LAYOUT_FACES);
    delete copy;
}

TEST(Config, NumbersAreReadAndWrittenThroughTheirAddress) {
    TIVConfig config;
    config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, 6);
    *static_cast<int*>(config.GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES)) += 1;
    EXPECT_EQ(Read<int>(config, TIV_CONFIG_NUM_OUTPUT_IMAGES), 7);
}

TEST(Config, CopiesOwnTheirPartsAndShareTheCanvas) {
    TIVBuffer canvas(4, 4, TIV_PIXEL_FORMAT_ARGB8888);
    TIVConfig* original = FullConfig(&canvas);
    TIVConfig* copy = original->GetConfigN();
    TIVConfig assigned;
    EXPECT_EQ(assigned.SetConfig(original), 1);
    // Deleted before anything is read back, so a part shared by mistake would be read after it was
    // freed.
    delete original;   // both copies stay valid

    // One copy came from GetConfigN and one from SetConfig; both must hold the same contents.
    for (TIVConfig* config : {copy, &assigned}) {
        EXPECT_EQ(Read<int>(*config, TIV_CONFIG_COLLAGE_WIDTH), 1080);
        EXPECT_STREQ(static_cast<char*>(config->GetConfig(TIV_CONFIG_OUT_FILE_NAME)), "/out.jpg");
        auto* files = static_cast<TIVCollectionUtility*>(config->GetConfig(TIV_CONFIG_FILE_LIST));
        EXPECT_STREQ(static_cast<TIVString*>(files->TIVGetAtPosition(0))->m_pString, "/photos/a.jpg");
        auto* angles = static_cast<TIVCollectionUtility*>(config->GetConfig(TIV_CONFIG_ANGLE_LIST));
        EXPECT_EQ(static_cast<TivInteger*>(angles->TIVGetAtPosition(0))->m_nValue, 90);
        auto* records = static_cast<TIVCollectionUtility*>(config->GetConfig(TIV_CONFIG_ROI_INFO_LIST));
        auto* record = static_cast<TivROIInfo*>(records->TIVGetAtPosition(0));
        EXPECT_EQ(record->m_nKey, 7);
        EXPECT_EQ(record->m_placement.width, 10);
        EXPECT_EQ(record->m_pFaceList->TIVGetCount(), 1);
        // The same address, not equal pixels: the canvas is the one part that is not duplicated.
        EXPECT_EQ(config->GetConfig(TIV_CONFIG_OUTPUT_BUFFER), &canvas);
    }
    delete copy;
    // 4 x 4 pixels of 4 bytes. The canvas is a stack object, so a configuration that deleted it
    // would corrupt the test.
    EXPECT_EQ(canvas.GetBufferSize(), 64);   // never owned by a configuration
}

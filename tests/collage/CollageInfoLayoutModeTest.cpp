// The layout mode in the collage-info block: a trailing field after the
// snapshots, inside the counted length, written only for a mode other than the
// grid, so that blocks without it load as grid collages and readers that stop
// after the snapshots load the new blocks unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CollageInfoFixtures.h"
#include "collage/TIVCollageInfoReader.h"
#include "collage/TIVCollageInfoWriter.h"
#include "model/TIVConfig.h"

namespace {

int LayoutMode(TIVConfig* config) { return *static_cast<int*>(config->GetConfig(TIV_CONFIG_LAYOUT_MODE)); }

// The bytes of a two-image block saved with `mode`, without the footer.
std::string SavedFields(const TempPath& path, int mode) {
    ModelPtr model = MakePlacedModel(2);
    std::unique_ptr<TIVConfig> config = MakeConfig(2, 2);
    config->SetConfig(TIV_CONFIG_LAYOUT_MODE, mode);
    std::remove(path.c_str());
    EXPECT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str()), 1);
    const std::string bytes = ReadBytes(path.str());
    return bytes.substr(0, bytes.size() - CollageInfoBytes::Footer(0).size());
}

}  // namespace

TEST(CollageInfoLayoutMode, ABlockWithoutTheFieldLoadsAsAGridCollage) {
    TempPath path("no-mode.jpg");
    WriteBytes(path.str(), CollageInfoBytes().Raw(OneImageFields(OneImageBlock())).Sealed());
    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(LayoutMode(loaded.config.get()), TIV_LAYOUT_GRID);
}

TEST(CollageInfoLayoutMode, TheFaceModeFollowsTheGridBlockInsideItsLength) {
    TempPath path("modes.jpg");
    const std::string grid = SavedFields(path, TIV_LAYOUT_GRID);
    const std::string faces = SavedFields(path, TIV_LAYOUT_FACES);
    EXPECT_EQ(faces, CollageInfoBytes().Raw(grid).Text("LAYOUT_MODE", false).Value(TIV_LAYOUT_FACES).Bytes());
    // The file as written: the field is counted in the block's length.
    EXPECT_EQ(ReadBytes(path.str()), CollageInfoBytes().Raw(faces).Sealed());

    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(LayoutMode(loaded.config.get()), TIV_LAYOUT_FACES);
    ExpectSameModel(MakePlacedModel(2).get(), loaded.model.get());
}

// Readers stop after the snapshots and leave whatever follows in the block; a
// trailing field they do not know changes nothing they load.
TEST(CollageInfoLayoutMode, AnUnknownTrailingFieldIsLeftUnread) {
    TempPath path("other-field.jpg");
    const std::string fields = OneImageFields(OneImageBlock());
    WriteBytes(path.str(), CollageInfoBytes().Raw(fields).Text("SOMETHING_ELSE", false).Value(9).Sealed());
    Loaded loaded = Load(path.str());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(LayoutMode(loaded.config.get()), TIV_LAYOUT_GRID);

    TempPath plain("plain.jpg");
    WriteBytes(plain.str(), CollageInfoBytes().Raw(fields).Sealed());
    Loaded expected = Load(plain.str());
    ASSERT_EQ(expected.result, 1);
    ExpectSameModel(expected.model.get(), loaded.model.get());
}

TEST(CollageInfoLayoutMode, AnUnknownModeOrACutFieldIsRefused) {
    const std::string fields = OneImageFields(OneImageBlock());
    const std::string withMode = CollageInfoBytes().Raw(fields).Text("LAYOUT_MODE", false).Value(1).Bytes();
    const struct Case {
        const char* name;
        std::string block;
    } cases[] = {
        {"mode 7", CollageInfoBytes().Raw(fields).Text("LAYOUT_MODE", false).Value(7).Sealed()},
        {"mode -1", CollageInfoBytes().Raw(fields).Text("LAYOUT_MODE", false).Value(-1).Sealed()},
        {"no value", CollageInfoBytes().Raw(withMode.substr(0, withMode.size() - 5)).Sealed()},
        {"half a value", CollageInfoBytes().Raw(withMode.substr(0, withMode.size() - 3)).Sealed()},
    };
    for (const Case& c : cases) {
        TempPath path("refused.jpg");
        WriteBytes(path.str(), c.block);
        Loaded loaded = Load(path.str());
        EXPECT_EQ(loaded.result, -2) << c.name;
        EXPECT_EQ(loaded.config, nullptr) << c.name;
    }
}

/*
 * Feeds the reader damaged blocks and special files, which it must refuse with -2 and without
 * handing out a partly filled result. Bytes go through LoadResult into a temporary file and on to
 * LoadFile, which also checks that nothing was handed out. The damage sits in the fields while the
 * footer stays correct, so the reader finds the block and has to notice the fault while reading
 * it. The two tests that damage a block first load the sound version, which shows that the
 * refusals come from the damage.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "CollageInfoFixtures.h"
#include "NonRegularFiles.h"
#include "collage/TIVCollageInfoReader.h"
#include "collage/TIVCollageInfoWriter.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

namespace {

// The result of loading `path`; a refused load hands nothing out.
int LoadFile(const std::string& path) {
    TIVCollageInfoReader reader;
    const int result = reader.TIVLoad(path.c_str());
    std::unique_ptr<TIVConfig> config(reader.TakeConfig());
    ModelPtr model(reader.TakeModel());
    // Checked both ways: a refused load gives neither object, and a load that answers 1 must not
    // leave both empty.
    EXPECT_EQ(result != 1, config == nullptr && model == nullptr);
    return result;
}

// The result of loading `bytes` as a file.
int LoadResult(const std::string& bytes) {
    TempPath path("malformed.jpg");
    WriteBytes(path.str(), bytes);
    return LoadFile(path.str());
}

}  // namespace

// This relies on the block ending with a required field. If it carried the optional layout mode at
// its end, the cut just before that field would leave a valid grid collage and load.
TEST(CollageInfoMalformed, EveryTruncationOfASavedBlockIsRefused) {
    TempPath saved("saved.jpg");
    ModelPtr model = MakePlacedModel(2);
    std::unique_ptr<TIVConfig> config = MakeConfig(3, 2);
    ASSERT_EQ(TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), saved.c_str()), 1);
    const std::string block = ReadBytes(saved.str());
    // The footer is the last 30 bytes. It is taken off so that a new one with the right length can
    // follow each shortened run of fields.
    const std::string fields = block.substr(0, block.size() - 30);

    EXPECT_EQ(LoadResult(fields + CollageInfoBytes::Footer(static_cast<int>(fields.size()))), 1);
    // Starts at 0, a block with no fields at all, and ends one byte short of the whole. The
    // assertion stops at the first cut that loads, and the trace names its byte.
    for (size_t cut = 0; cut < fields.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        ASSERT_EQ(
            LoadResult(fields.substr(0, cut) + CollageInfoBytes::Footer(static_cast<int>(cut))),
            -2);
    }
}

TEST(CollageInfoMalformed, CountsAndLengthsThatCannotFitAndUnknownFormatsAreRefused) {
    struct Case {
        const char* name;
        // Each case is a function that changes one value of an otherwise sound block. Lambdas
        // without captures convert to this plain pointer type.
        void (*damage)(OneImageBlock&);
    } cases[] = {
        {"huge shown count", [](OneImageBlock& b) { b.shown = INT_MAX; }},
        {"negative shown path length", [](OneImageBlock& b) { b.shownPathLength = -1; }},
        {"shown path longer than the block", [](OneImageBlock& b) { b.shownPathLength = 100000; }},
        {"out file longer than the block", [](OneImageBlock& b) { b.outFileLength = INT_MAX; }},
        {"negative out file length", [](OneImageBlock& b) { b.outFileLength = -5; }},
        {"huge file count", [](OneImageBlock& b) { b.files = INT_MAX; }},
        {"negative file path length", [](OneImageBlock& b) { b.filePathLength = INT_MIN; }},
        {"huge image count", [](OneImageBlock& b) { b.images = INT_MAX; }},
        {"one image record too many", [](OneImageBlock& b) { b.images = 2; }},
        {"image path longer than the block", [](OneImageBlock& b) { b.imagePathLength = 4000; }},
        {"huge face count", [](OneImageBlock& b) { b.faces = INT_MAX; }},
        {"face count beyond the block", [](OneImageBlock& b) { b.faces = 40; }},
        {"huge fixed-face count", [](OneImageBlock& b) { b.fixedFaces = INT_MAX; }},
        {"huge snapshot face count", [](OneImageBlock& b) { b.componentFaces = 1 << 30; }},
        {"pixel format RGB888", [](OneImageBlock& b) { b.pixelFormat = 1; }},
        {"pixel format outside the formats", [](OneImageBlock& b) { b.pixelFormat = 1000; }},
    };
    // The picture in front gives the file more bytes than the block has, so a count or length that
    // runs past the block is not stopped merely by the end of the file.
    const std::string picture = PictureBytes(200);
    EXPECT_EQ(LoadResult(picture + CollageInfoBytes().Raw(OneImageFields({})).Sealed()), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so damage does not add up.
        OneImageBlock block;
        c.damage(block);
        EXPECT_EQ(LoadResult(picture + CollageInfoBytes().Raw(OneImageFields(block)).Sealed()), -2);
    }
}

// A FIFO without a writer would block the reader's open forever; a folder or a
// device holds no block. Each is refused at once, for reading and for saving.
TEST(CollageInfoMalformed, FilesThatAreNotRegularAreRefusedAtOnce) {
    const NonRegularFiles special;
    ModelPtr model = MakePlacedModel(2);
    std::unique_ptr<TIVConfig> config = MakeConfig(3, 2);
    for (const std::string& path : special.All()) {
        SCOPED_TRACE(path);
        // Both start at 0, which is neither success nor refusal, so a call that did not finish is
        // not taken for a refusal.
        int loaded = 0, saved = 0;
        EXPECT_TRUE(special.FinishesWithin(5, [&] { loaded = LoadFile(path); }));
        EXPECT_EQ(loaded, -2);
        // Saving gets its own time limit, since opening a FIFO can block a writer as well when
        // nobody reads from it.
        EXPECT_TRUE(special.FinishesWithin(5, [&] {
            saved = TIVCollageInfoWriter::TIVAppendBlock(model.get(), config.get(), path.c_str());
        }));
        EXPECT_EQ(saved, -2);
    }
}

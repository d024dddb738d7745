/*
 * Checks how the reader finds the collage block, working from the end of the file. A block is its
 * fields followed by a footer with their length and a marker, and a maker trailer may follow, with
 * or without other bytes in between. Most tests build such files from bytes, load them through
 * LoadedOutFile and recognise the right block by the out-file name it gives back. Files without a
 * usable block must give -2, no configuration and no model.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "CollageInfoFixtures.h"
#include "LogCapture.h"
#include "collage/TIVCollageInfoReader.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

namespace {

// Loads `bytes` as a file; the out-file name of the loaded configuration, or
// "" when the load failed (then nothing may be handed out).
std::string LoadedOutFile(const std::string& bytes, int* result) {
    TempPath path("locate.jpg");
    WriteBytes(path.str(), bytes);
    TIVCollageInfoReader reader;
    *result = reader.TIVLoad(path.c_str());
    // The reader hands over ownership here, so both objects are freed on each way out of the
    // function.
    std::unique_ptr<TIVConfig> config(reader.TakeConfig());
    ModelPtr model(reader.TakeModel());
    if (*result != 1) {
        EXPECT_EQ(config, nullptr);
        EXPECT_EQ(model, nullptr);
        return "";
    }
    // The name is copied into the returned string before the configuration that holds it is
    // destroyed.
    return static_cast<char*>(config->GetConfig(TIV_CONFIG_OUT_FILE_NAME));
}

std::string SealedOneImage() { return CollageInfoBytes().Raw(OneImageFields({})).Sealed(); }

}  // namespace

// The length is stored as raw bytes, and 0x20 is also the separator, so a reader that split the
// footer at separators would misread these two lengths.
TEST(CollageInfoLocate, BlockLengthsContainingTheSeparatorByteLoad) {
    for (int length : {0x220, 0x2020}) {  // stored as 20 02 00 00 and 20 20 00 00
        SCOPED_TRACE(length);
        OneImageBlock block;
        // The out-file name is stretched until the fields have exactly the wanted size. Text and
        // stored length grow together, otherwise the block would be malformed, and the assertion
        // on the size confirms that nothing else grew.
        const int padding = length - static_cast<int>(OneImageFields(block).size());
        ASSERT_GT(padding, 0);
        block.outFile += std::string(static_cast<size_t>(padding), 'o');
        block.outFileLength += padding;
        const std::string fields = OneImageFields(block);
        ASSERT_EQ(static_cast<int>(fields.size()), length);

        int result = 0;
        EXPECT_EQ(
            LoadedOutFile(PictureBytes(64) + CollageInfoBytes().Raw(fields).Sealed(), &result),
            block.outFile);
        EXPECT_EQ(result, 1);
    }
}

// The trailer states its own size, and the marker is searched for backwards from where the trailer
// starts. The cases mix odd and even gaps and sizes, so the search cannot depend on alignment, and
// 70001 puts the marker more than 64 KiB away.
TEST(CollageInfoLocate, ABlockBeforeAMakerTrailerLoadsAtAnyDistance) {
    struct Case {
        int gap;  // bytes between the marker and the trailer
        int trailerSize;
    } cases[] = {{0, 16}, {0, 17}, {1, 16}, {2, 23}, {3, 40}, {70001, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE("gap " + std::to_string(c.gap) + ", trailer " + std::to_string(c.trailerSize));
        const std::string bytes = PictureBytes(300) + SealedOneImage() +
                                  std::string(static_cast<size_t>(c.gap), 'g') +
                                  MakerTrailer(c.trailerSize, static_cast<unsigned>(c.trailerSize));
        int result = 0;
        EXPECT_EQ(LoadedOutFile(bytes, &result), "/out.jpg");
        EXPECT_EQ(result, 1);
    }
}

TEST(CollageInfoLocate, FilesWithoutAUsableBlockAreRefusedWithTheReason) {
    const std::string picture = PictureBytes(500);
    const std::string fields = OneImageFields({});
    // The size of a whole file with picture, fields and footer. One more than this as the block
    // length must point before the start of the file.
    const int size = static_cast<int>(picture.size() + SealedOneImage().size());
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"a picture alone", picture, "CoreException:DoLoadRoiInfo: No VerSlip as well!!"},
        {"an empty file", "", "CoreException:DoLoadRoiInfo: No VerSlip as well!!"},
        {"a trailer longer than the file", picture + MakerTrailer(16, 0xFFFFFFFFu),
         "CoreException:DoLoadRoiInfo: Reached start of file"},
        {"a trailer as long as the file", picture + MakerTrailer(16, 516),
         "CoreException:DoLoadRoiInfo: Reached start of file"},
        {"a trailer with no marker before it", picture + MakerTrailer(16, 16),
         "CoreException:DoLoadRoiInfo: Reached start of file"},
        {"a trailer that hides the marker", picture + SealedOneImage() + MakerTrailer(16, 16 + 30),
         "CoreException:DoLoadRoiInfo: Reached start of file"},
        {"a block length past the start of the file",
         picture + fields + CollageInfoBytes::Footer(size + 1), "does not fit before the marker"},
        {"a negative block length", picture + fields + CollageInfoBytes::Footer(-1),
         "does not fit before the marker"},
        {"a marker at the start of the file", CollageInfoBytes::Footer(0).substr(5),
         "does not fit before the marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message logged by an earlier file cannot satisfy this
        // one.
        LogCapture log;
        int result = 0;
        LoadedOutFile(c.bytes, &result);
        EXPECT_EQ(result, -2);
        EXPECT_TRUE(log.ContainsFragment(c.logged));
    }
}

TEST(CollageInfoLocate, AFileThatCannotBeOpenedIsRefused) {
    LogCapture log;
    TIVCollageInfoReader reader;
    EXPECT_EQ(reader.TIVLoad("/nonexistent-plexa/collage.jpg"), -2);
    // A null path is refused with the same answer as a path that cannot be opened.
    EXPECT_EQ(reader.TIVLoad(nullptr), -2);
    EXPECT_TRUE(log.Contains("CoreException:DoLoadRoiInfo : Could not open File"));
    EXPECT_EQ(reader.TakeModel(), nullptr);
}

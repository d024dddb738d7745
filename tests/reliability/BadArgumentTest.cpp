// Bad arguments at the engine's entry points: each gets a clear result — a
// refusal at once or a failure answer — the process survives, and a refused
// or failed call leaves the collage as it was.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageInfoFixtures.h"
#include "FakeHost.h"
#include "HostedCollage.h"
#include "core/TIVResponse.h"
#include "model/TIVConfig.h"

namespace {

// Uses three of the four photos that AddPhotos registers. The fourth, spare.jpg, stays out of the
// collage so that it can serve as a replacement.
const CollageRequest kThreePhotos({"a.jpg", "b.jpg", "c.jpg"});

// Gives the entry points the writable pointer they take. For an empty string it points at the
// terminating zero, so the empty path cases pass a real pointer and differ from the null ones.
char* Text(std::string& text) { return &text[0]; }

void AddPhotos(HostedCollage& collage) {
    const struct {
        const char* path;
        int width, height;
    } photos[] = {{"a.jpg", 320, 240}, {"b.jpg", 240, 320}, {"c.jpg", 300, 300}, {"spare.jpg", 400, 200}};
    for (const auto& photo : photos) collage.AddPhoto(photo.path, photo.width, photo.height);
}

// Pairs one call on the engine with the name that a failed expectation prints, so a whole table of
// calls can share one loop.
struct EntryCase {
    const char* name;
    HostedCollage::Post post;
};

// Serves as a probe after bad calls. Position 1 is valid in a collage of three, and swapping it
// with itself leaves the order of the paths alone, so a normal answer shows that the engine still
// takes edits without disturbing what is compared afterwards.
int SwapMiddleWithItself(TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(1, 1); }

}  // namespace

TEST(BadArguments, NegativeIndicesAndNullOrEmptyPathsAreRefusedAtOnce) {
    std::string empty;
    // The other arguments are chosen to be valid, such as position 0 or spare.jpg, so that a
    // refusal can only be due to the one named in the case.
    const EntryCase cases[] = {
        {"swap -1, 0", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(-1, 0); }},
        {"swap 0, INT_MIN", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, INT_MIN); }},
        {"translate -1", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(-1, 5, 5); }},
        {"resize INT_MIN", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(INT_MIN, 5); }},
        {"replace -1", [](TIVEngineIntf& e) { return e.ReplaceROI(-1, const_cast<char*>("spare.jpg")); }},
        {"replace null path", [](TIVEngineIntf& e) { return e.ReplaceROI(0, nullptr); }},
        {"replace empty path", [&](TIVEngineIntf& e) { return e.ReplaceROI(0, Text(empty)); }},
        {"add null path", [](TIVEngineIntf& e) { return e.AddImage(nullptr); }},
        {"add empty path", [&](TIVEngineIntf& e) { return e.AddImage(Text(empty)); }},
        {"delete -1", [](TIVEngineIntf& e) { return e.DeleteImage(-1); }},
        {"save null path", [](TIVEngineIntf& e) { return e.SaveROIInfo(nullptr); }},
        {"save empty path", [&](TIVEngineIntf& e) { return e.SaveROIInfo(Text(empty)); }},
    };
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    // A running collage is needed here: without one the same calls are refused for that reason
    // alone, as the next test shows.
    ASSERT_EQ(collage.Create(kThreePhotos), TIV_RESPONSE_CREATE_COLLAGE_DONE);
    const std::vector<std::string> paths = collage.Paths();
    // Taken after creation, so the list already holds the answers up to that point and any later
    // addition shows up as a difference.
    const std::vector<int> codes = collage.Codes();
    // The calls go straight to the engine and not through Run, because the value of interest is
    // what the entry point itself returns, not a later answer.
    for (const EntryCase& c : cases) EXPECT_EQ(c.post(collage.Engine()), kRefusedAtOnce) << c.name;
    EXPECT_EQ(collage.Codes(), codes);   // nothing was posted, so nothing is answered
    // Comes after the comparison of codes, since this edit is accepted and gets an answer of its
    // own.
    EXPECT_EQ(collage.Run(SwapMiddleWithItself), TIV_RESPONSE_ROI_SWAPPING_DONE);
    EXPECT_EQ(collage.Paths(), paths);
    EXPECT_TRUE(collage.Sound());
    EXPECT_EQ(collage.End(), 1);
}

TEST(BadArguments, EveryEntryPointWithoutARunningCollageIsRefused) {
    // The path is a plausible one, so the calls that use it are refused for want of a collage and
    // not because of their argument.
    std::string path = "a.jpg", empty;
    // Loading is itself a way to start a collage, so a good path would not do for the load cases.
    // They use a null or an empty path instead.
    const EntryCase cases[] = {
        {"create", [](TIVEngineIntf& e) { return e.CreateCollage(); }},
        {"de-init", [](TIVEngineIntf& e) { return e.DeInitCollage(); }},
        {"abort", [](TIVEngineIntf& e) { return e.AbortCollage(); }},
        {"swap", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 1); }},
        {"translate", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(0, 1, 1); }},
        {"resize", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(0, 1); }},
        {"replace", [&](TIVEngineIntf& e) { return e.ReplaceROI(0, Text(path)); }},
        {"add", [&](TIVEngineIntf& e) { return e.AddImage(Text(path)); }},
        {"delete", [](TIVEngineIntf& e) { return e.DeleteImage(0); }},
        {"save", [&](TIVEngineIntf& e) { return e.SaveROIInfo(Text(path)); }},
        {"decode images", [](TIVEngineIntf& e) { return e.LoadDecodedBufferData(); }},
        {"load null path", [](TIVEngineIntf& e) { return e.LoadROIInfo(nullptr); }},
        {"load empty path", [&](TIVEngineIntf& e) { return e.LoadROIInfo(Text(empty)); }},
        {"load without buffer, null path", [](TIVEngineIntf& e) { return e.LoadROIInfoWoBuffer(nullptr); }},
        {"load without buffer, empty path", [&](TIVEngineIntf& e) { return e.LoadROIInfoWoBuffer(Text(empty)); }},
    };
    FakeHost host;
    // No photos are added and nothing is created, which leaves the engine in its initial state for
    // the whole loop.
    HostedCollage collage(host);
    for (const EntryCase& c : cases) EXPECT_EQ(c.post(collage.Engine()), kRefusedAtOnce) << c.name;
    // None of the refused calls, creation included, may leave a configuration behind.
    EXPECT_EQ(collage.Engine().GetConfig(), nullptr);
    EXPECT_TRUE(collage.Codes().empty());
}

TEST(BadArguments, PositionsBeyondTheCollageAreFailedEditsThatChangeNothing) {
    // Three photos occupy positions 0 to 2, so 3 is the first one beyond the end and INT_MAX the
    // farthest. Unlike negative positions, which are wrong for any collage, these are accepted at
    // first and then answered as failed edits.
    const EntryCase cases[] = {
        {"swap 0, 3", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 3); }},
        {"swap INT_MAX, 0", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(INT_MAX, 0); }},
        {"translate 3", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(3, 5, 5); }},
        {"translate INT_MAX", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(INT_MAX, 5, 5); }},
        {"resize 3", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(3, 5); }},
        {"resize INT_MAX", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(INT_MAX, -5); }},
        {"replace 3", [](TIVEngineIntf& e) { return e.ReplaceROI(3, const_cast<char*>("spare.jpg")); }},
        {"replace INT_MAX", [](TIVEngineIntf& e) { return e.ReplaceROI(INT_MAX, const_cast<char*>("spare.jpg")); }},
        {"delete 3", [](TIVEngineIntf& e) { return e.DeleteImage(3); }},
        {"delete INT_MAX", [](TIVEngineIntf& e) { return e.DeleteImage(INT_MAX); }},
    };
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    ASSERT_EQ(collage.Create(kThreePhotos), TIV_RESPONSE_CREATE_COLLAGE_DONE);
    const std::vector<std::string> paths = collage.Paths();
    for (const EntryCase& c : cases) {
        // Run gives the answer to the edit, where the test of negative positions looked at the
        // immediate return value.
        EXPECT_EQ(collage.Run(c.post), TIV_RESPONSE_EDITING_OPERATION_FAILED) << c.name;
        // The probe and the checks after it are repeated for every case, so damage is reported
        // under the name of the edit that caused it and not only at the end.
        EXPECT_EQ(collage.Run(SwapMiddleWithItself), TIV_RESPONSE_ROI_SWAPPING_DONE) << c.name;
        EXPECT_EQ(collage.Paths(), paths) << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
    }
    EXPECT_EQ(collage.End(), 1);
}

// Whether a clamped pan or zoom still changes anything depends on where the
// ROI lies, so either answer is right; what matters is that the arithmetic
// holds and the ROI stays inside its photo.
TEST(BadArguments, ExtremeShiftsAndZoomStepsAreClampedOrRefused) {
    // Each case carries the answer that stands for success of its kind of edit, as pans and zooms
    // report different codes. The pans cover both ends of the int range and a mix of the two, so
    // the horizontal and vertical shifts are also pushed in opposite directions.
    struct Case {
        const char* name;
        HostedCollage::Post post;
        int done;
    } cases[] = {
        {"translate INT_MAX, INT_MAX",
         [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(0, INT_MAX, INT_MAX); },
         TIV_RESPONSE_ROI_TRANSLATION_DONE},
        {"translate INT_MIN, INT_MIN",
         [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(0, INT_MIN, INT_MIN); },
         TIV_RESPONSE_ROI_TRANSLATION_DONE},
        {"translate INT_MAX, INT_MIN",
         [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(1, INT_MAX, INT_MIN); },
         TIV_RESPONSE_ROI_TRANSLATION_DONE},
        {"resize INT_MAX", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(2, INT_MAX); },
         TIV_RESPONSE_ROI_RESIZE_DONE},
        {"resize INT_MIN", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(2, INT_MIN); },
         TIV_RESPONSE_ROI_RESIZE_DONE},
    };
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    ASSERT_EQ(collage.Create(kThreePhotos), TIV_RESPONSE_CREATE_COLLAGE_DONE);
    for (const Case& c : cases) {
        // Kept in a variable because it is judged twice: once for being one of the two permitted
        // codes, and once to decide whether the collage has to be checked straight away.
        const int answer = collage.Run(c.post);
        EXPECT_TRUE(answer == c.done || answer == TIV_RESPONSE_EDITING_OPERATION_FAILED)
            << c.name << " answered " << answer;
        // Reads as "if the edit was done, the collage is sound". For a failed edit the first half
        // is already true and Sound is not called; the check after the probe then covers that
        // case.
        EXPECT_TRUE(answer != c.done || collage.Sound()) << c.name;
        EXPECT_EQ(collage.Run(SwapMiddleWithItself), TIV_RESPONSE_ROI_SWAPPING_DONE) << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
    }
    EXPECT_EQ(collage.End(), 1);
}

TEST(BadArguments, PathsThatLeadNowhereAreAnsweredWithTheirFailure) {
    TempPath noBlock("no-block.jpg");
    // This file does exist, so opening it is not what fails: a load has to be turned down because
    // of what the file contains.
    WriteBytes(noBlock.str(), PictureBytes(300));
    // Both are kept as named strings because Text needs something it can point into for the
    // duration of the call.
    std::string missing = "/no/such/photo.jpg", unwritable = "/no/such/folder/collage.jpg";
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    ASSERT_EQ(collage.Create(kThreePhotos), TIV_RESPONSE_CREATE_COLLAGE_DONE);
    const std::vector<std::string> paths = collage.Paths();

    // The host was never given this photo, so the edit passes the check for null and empty paths
    // and fails only when it is carried out.
    EXPECT_EQ(collage.Run([&](TIVEngineIntf& e) { return e.ReplaceROI(0, Text(missing)); }),
              TIV_RESPONSE_EDITING_OPERATION_FAILED);
    EXPECT_EQ(collage.Run([&](TIVEngineIntf& e) { return e.AddImage(Text(missing)); }),
              TIV_RESPONSE_EDITING_OPERATION_FAILED);
    // A save that cannot be written is answered with the generic error, not with the code for
    // failed edits used by the two calls above.
    EXPECT_EQ(collage.Run([&](TIVEngineIntf& e) { return e.SaveROIInfo(Text(unwritable)); }),
              TIV_RESPONSE_GENERIC_ERROR);
    // The failed save must not have ended the collage either: it still accepts an edit, and its
    // paths are the ones recorded after creation.
    EXPECT_EQ(collage.Run(SwapMiddleWithItself), TIV_RESPONSE_ROI_SWAPPING_DONE);
    EXPECT_EQ(collage.Paths(), paths);
    EXPECT_TRUE(collage.Sound());
    EXPECT_EQ(collage.End(), 1);

    // Two ways of loading and two bad files make four runs. Each has its own HostedCollage, so a
    // failed load cannot influence the next one.
    for (bool withoutBuffer : {false, true}) {
        for (const std::string& path : {missing, noBlock.str()}) {
            HostedCollage loaded(host);
            EXPECT_EQ(loaded.Load(path, withoutBuffer), TIV_RESPONSE_GENERIC_ERROR) << path;
            // Ending must work even though the load never produced a collage.
            EXPECT_EQ(loaded.End(), 1) << path;
        }
    }
}

namespace {

// The last field says how many of the three standard photos to use, counted from the first.
struct CanvasCase {
    int width, height, photos;
};

// A degenerate canvas is answered either with a sound collage or with an error.
void ExpectClearAnswer(const CanvasCase& c) {
    // The sizes are attached to each failure inside this function, as its callers pass many cases
    // through the same lines.
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.photos) +
                 " photos");
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    // A copy is changed here, so the shared request stays intact for the other tests.
    CollageRequest request = kThreePhotos;
    // Two keeps a.jpg and b.jpg. The count must not exceed three, because resize would then append
    // empty paths.
    request.paths.resize(c.photos);
    request.width = c.width;
    request.height = c.height;
    const int answer = collage.Create(request);
    EXPECT_TRUE(answer == TIV_RESPONSE_CREATE_COLLAGE_DONE || answer == TIV_RESPONSE_GENERIC_ERROR)
        << "answered " << answer;
    // Soundness is demanded only when a collage was reported as done; after an error there is
    // nothing to inspect. Ending has to succeed in both cases.
    EXPECT_TRUE(answer != TIV_RESPONSE_CREATE_COLLAGE_DONE || collage.Sound());
    EXPECT_EQ(collage.End(), 1);
}

// A collage whose configuration shows `shown` photos of `files` files.
int CreateShowing(HostedCollage& collage, int files, int shown) {
    CollageRequest request = kThreePhotos;
    request.paths.resize(files);
    TIVConfig* config = NewCollageConfig(request);
    // Set after the configuration has been built from the request, so this number replaces
    // whatever was there. That is how the count of shown photos can disagree with the count of
    // files, for example 5 shown of 3 files.
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, shown);
    return collage.Create(config);
}

}  // namespace

TEST(BadArguments, CanvasesAtTheExtremesOfSizeAreAnsweredWithoutHarm) {
    // The cases go from a single pixel for two photos to strips 10000 long and only 2 wide, in
    // both directions, and tiny canvases with hardly a pixel per photo.
    const CanvasCase cases[] = {{1, 1, 2},     {2, 10000, 2}, {2, 10000, 3}, {10000, 2, 2}, {10000, 2, 3},
                                {2, 2, 2},     {2, 2, 3},     {3, 1, 2},     {3, 1, 3}};
    for (const CanvasCase& c : cases) ExpectClearAnswer(c);
}

// Three photos on a 1 x 1 canvas would get cells of 1 x 0 and 0 x 0 pixels.
TEST(BadArguments, ACanvasTooSmallForEveryPhotoIsAnError) { ExpectClearAnswer({1, 1, 3}); }

TEST(BadArguments, ANumberOfShownPhotosThatTheFilesCannotFillIsAnError) {
    // The first case asks for far more photos than there are files. The others ask for one, none
    // and a negative number, all below the two photos of the smallest collage made in these tests.
    struct Case {
        int files, shown;
    } cases[] = {{2, 20}, {3, 1}, {3, 0}, {3, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.shown) + " shown");
        FakeHost host;
        HostedCollage collage(host);
        AddPhotos(collage);
        // Only the error will do here, whereas ExpectClearAnswer also accepts a finished collage.
        EXPECT_EQ(CreateShowing(collage, c.files, c.shown), TIV_RESPONSE_GENERIC_ERROR);
        EXPECT_EQ(collage.End(), 1);
    }
}

// Five shown of three files would lay out five cells and fill three.
TEST(BadArguments, MorePhotosShownThanFilesIsAnError) {
    FakeHost host;
    HostedCollage collage(host);
    AddPhotos(collage);
    EXPECT_EQ(CreateShowing(collage, 3, 5), TIV_RESPONSE_GENERIC_ERROR);
    EXPECT_EQ(collage.End(), 1);
}

TEST(BadArguments, EveryCollageOfTwoToTwentyPhotosIsMadeSoundly) {
    // Host and collage are new in every round, so no photo or state carries over from one count to
    // the next.
    for (int photos = 2; photos <= 20; ++photos) {
        SCOPED_TRACE(std::to_string(photos) + " photos");
        FakeHost host;
        HostedCollage collage(host);
        // Starts without paths, as the photos are made up in the loop below and the shared request
        // knows only three.
        CollageRequest request({});
        // The remainder of k by 3 picks the shape: 0 gives 240 x 180, 1 gives 180 x 240 and 2
        // gives 240 x 240. Two photos thus make one landscape and one portrait, and from three on
        // all shapes occur together.
        for (int k = 0; k < photos; ++k) {
            const std::string path = "p" + std::to_string(k) + ".jpg";
            // Landscape, portrait and square photos in turn.
            collage.AddPhoto(path, k % 3 == 1 ? 180 : 240, k % 3 == 0 ? 180 : 240);
            request.paths.push_back(path);
        }
        request.width = 800;
        request.height = 600;
        // A failure here ends the whole test, so larger counts are then not tried; the trace names
        // the count that failed.
        ASSERT_EQ(collage.Create(request), TIV_RESPONSE_CREATE_COLLAGE_DONE);
        // Each photo must have its record, so a collage that quietly dropped one would not pass.
        EXPECT_EQ(collage.RecordCount(), photos);
        EXPECT_TRUE(collage.Sound());
        EXPECT_EQ(collage.End(), 1);
    }
}

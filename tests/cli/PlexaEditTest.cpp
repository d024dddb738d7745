// Editing a saved collage with the plexa tool: every edit loads FILE, decodes its
// photos again, applies the change and writes image and description back.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "PlexaEditFixture.h"

// The edits build on one another in the same file, so their order matters: each expectation is
// about what the previous edit left, and the photo count goes 3, 3, 3, 3, 4, 3.
TEST_F(PlexaEdit, EveryEditRewritesTheCollageAndItsDescription) {
    const JsonValue created = Info(m_collage);
    ASSERT_EQ(created["images"].Size(), 3u);
    EXPECT_FALSE(ImagePart(m_collage).empty());

    const std::vector<std::string> before = ShownPaths(created);
    const JsonValue swapped = Edit({"swap", m_collage, "0", "2", "-q"});
    const std::vector<std::string> after = ShownPaths(swapped);
    // Compares the whole ordered list, since a swap changes which photo stands where and not which
    // photos are shown.
    EXPECT_NE(after, before);

    const JsonValue panned = Edit({"pan", m_collage, "1", "6", "-4", "-q"});
    EXPECT_EQ(panned["images"].Size(), 3u);

    // Measured against the description after the pan, so that the narrower source region can be
    // put down to the zoom alone.
    const JsonValue zoomed = Edit({"zoom", m_collage, "1", "-25", "-q"});
    EXPECT_LT(zoomed["components"][1]["roi"]["width"].Int(), panned["components"][1]["roi"]["width"].Int());

    const JsonValue replaced = Edit({"replace", m_collage, "0", Path("home.jpg"), "-q"});
    const std::vector<std::string> replacedPaths = ShownPaths(replaced);
    // Looks for the new path anywhere in the list, without tying it to a position.
    EXPECT_NE(std::find(replacedPaths.begin(), replacedPaths.end(), Path("home.jpg")), replacedPaths.end());

    const JsonValue added = Edit({"add", m_collage, Path("butterfly.jpg"), "-q"});
    EXPECT_EQ(added["config"]["num_output_images"].Int(), 4);
    EXPECT_EQ(added["images"].Size(), 4u);

    const JsonValue deleted = Edit({"delete", m_collage, "1", "-q"});
    EXPECT_EQ(deleted["config"]["num_output_images"].Int(), 3);
    EXPECT_EQ(deleted["images"].Size(), 3u);
}

TEST_F(PlexaEdit, AnEditCanWriteElsewhereAndLeaveTheCollage) {
    const std::string original = Bytes(m_collage);
    // The output has another extension than the collage, so the description has to be found behind
    // a PNG image as well.
    const ProcessResult run = Plexa({"swap", m_collage, "0", "1", "-q", "-o", Path("copy.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Bytes(m_collage), original);
    const cv::Mat copy = ImagePart(Path("copy.png"));
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.cols, 360);
}

TEST_F(PlexaEdit, RefusedEditsLeaveTheFileUntouched) {
    const std::string original = Bytes(m_collage);
    // The photo is away for this one run and back before the cases below. Were it still missing,
    // the replace case could find its "does not exist" in a complaint about the wrong photo.
    std::rename(Path("fruits.jpg").c_str(), Path("fruits-moved.jpg").c_str());
    const ProcessResult vanished = Plexa({"swap", m_collage, "0", "1"});
    std::rename(Path("fruits-moved.jpg").c_str(), Path("fruits.jpg").c_str());
    EXPECT_EQ(vanished.exitCode, 1);
    EXPECT_NE(vanished.err.find("photo '" + Path("fruits.jpg") + "' does not exist"), std::string::npos) << vanished.err;
    EXPECT_NE(vanished.err.find("moved or vanished"), std::string::npos) << vanished.err;

    // The last case hands the tool a plain photo, which decodes as an image but carries no
    // description.
    const struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"swap", m_collage, "0", "7"}, "there is no photo at position 7"},
        {{"delete", m_collage, "5"}, "there is no photo at position 5"},
        {{"replace", m_collage, "0", Path("nothing.jpg")}, "does not exist"},
        {{"swap", Path("messi5.jpg"), "0", "1"}, "holds no readable collage description"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Plexa(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "expected '" << c.message << "' in " << run.err;
    }
    // One comparison at the end covers the run with the vanished photo and all the cases, because
    // none of them may write.
    EXPECT_EQ(Bytes(m_collage), original);
}

// Positions are checked against the collage before any photo is decoded.
TEST_F(PlexaEdit, PositionsOutsideTheCollageAreRefusedWithItsSize) {
    // The position is the largest 32-bit signed integer, where a bounds check that first added one
    // would overflow.
    const ProcessResult run = Plexa({"pan", m_collage, "2147483647", "4", "4"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("there is no photo at position 2147483647 of '" + m_collage +
                           "': it shows 3 photos (positions 0 to 2)"),
              std::string::npos)
        << run.err;
}

// Edits change the photos shown but not the files the collage was made of:
// the count shown stays true however many photos are added.
TEST_F(PlexaEdit, TheShownCountAddsUpAfterAdds) {
    // home.jpg is added twice on purpose: a repeated photo counts again, so 3 + 3 gives the 6
    // expected below.
    for (const char* photo : {"home.jpg", "butterfly.jpg", "home.jpg"})
        ASSERT_EQ(Plexa({"add", m_collage, Path(photo), "-q"}).exitCode, 0);
    const ProcessResult info = Plexa({"info", m_collage});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("6 of 6 photos shown"), std::string::npos) << info.out;
    ASSERT_EQ(Plexa({"delete", m_collage, "0", "-q"}).exitCode, 0);
    const std::string after = Plexa({"info", m_collage}).out;
    int shown = 0, known = 0;
    const size_t at = after.find(" photos shown");
    ASSERT_NE(at, std::string::npos) << after;
    // Reading starts just after the last comma and space in front of " photos shown", so text
    // ending in ", 5 of 6 photos shown" yields 5 and 6.
    ASSERT_EQ(std::sscanf(after.substr(after.rfind(", ", at) + 2).c_str(), "%d of %d", &shown, &known), 2) << after;
    EXPECT_EQ(shown, 5);
    // Just a lower bound: whether the deleted photo still counts as known is left open.
    EXPECT_GE(known, shown);
}

// The stored description redraws what create reported: the same drawn and
// source rectangles and kept faces for every photo, after an edit too, each
// at one scale and covering its cell.
TEST_F(PlexaEdit, TheDescriptionTellsHowEveryPhotoIsDrawnBeforeAndAfterAnEdit) {
    // Makes its own collage instead of using the fixture's, because it needs the JSON that create
    // prints, and leaves the layout to the tool.
    const std::string file = Path("copy.png");
    const ProcessResult run = Plexa({"create", Path("messi5.jpg"), Path("fruits.jpg"), Path("building.jpg"), "--size",
                                     "360x640", "-q", "--json", "-o", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const JsonValue created = ParseJson(run.out);
    const JsonValue stored = Info(file);
    ASSERT_EQ(stored["images"].Size(), created["photos"].Size());
    for (const JsonValue& photo : created["photos"].items)
        for (const JsonValue& image : stored["images"].items) {
            // Photos are paired by path and not by index, so the two lists may differ in order.
            // This works because the three paths are distinct.
            if (image["path"].text != photo["path"].text) continue;
            for (const char* key : {"drawn", "source"})
                for (const char* field : {"x", "y", "width", "height"})
                    EXPECT_EQ(image[key][field].Int(), photo[key][field].Int()) << photo["path"].text << " " << key;
            EXPECT_EQ(image["photo_faces"].Size(), photo["photo_faces"].Size()) << photo["path"].text;
        }
    // From here on there is no report from create to compare with, so the rectangles are checked
    // against each other and against the cell.
    ASSERT_EQ(Plexa({"swap", file, "0", "2", "-q"}).exitCode, 0);
    const JsonValue swapped = Info(file);
    for (const JsonValue& image : swapped["images"].items) {
        const JsonValue& drawn = image["drawn"];
        const JsonValue& source = image["source"];
        const JsonValue& cell = image["fixed_cell"];
        ASSERT_GT(source["width"].Int(), 0) << image["path"].text;
        // The width the photo would have if scaled by its height ratio: a 300 x 200 source drawn
        // 300 high gives 300 * 300 / 200 = 450. A drawn width near that means both axes share one
        // scale.
        const double widthAtHeightScale =
            static_cast<double>(source["width"].Int()) * drawn["height"].Int() / source["height"].Int();
        // Whole-pixel rounding is allowed for: one pixel for the width itself, plus what one pixel
        // of height is worth in width. Drawn at 450 x 300 the limit is 1 + 1.5 = 2.5, so 448
        // against 450 would pass and 447 would not.
        EXPECT_LE(std::abs(widthAtHeightScale - drawn["width"].Int()),
                  1.0 + static_cast<double>(drawn["width"].Int()) / drawn["height"].Int())
            << image["path"].text;
        // The drawn rectangle may stick out of the cell but not fall short of it: for a cell from
        // 180 to 360, one at x 170 and 200 wide reaches 370 and covers it.
        EXPECT_LE(drawn["x"].Int(), cell["x"].Int()) << image["path"].text;
        EXPECT_GE(drawn["x"].Int() + drawn["width"].Int(), cell["x"].Int() + cell["width"].Int()) << image["path"].text;
    }
}

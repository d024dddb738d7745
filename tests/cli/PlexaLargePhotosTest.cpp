// Collages of 12-megapixel photos, which the tool decodes reduced for the
// canvas: made, then edited after a reload, every ROI stays inside its photo.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MiniJson.h"
#include "ProcessRunner.h"

namespace {

ProcessResult Plexa(std::vector<std::string> args) { return RunProcess(PLEXA_TOOL, args); }

// A failed exit code is only recorded here, so parsing still goes on with whatever the tool
// printed.
JsonValue Info(const std::string& file) {
    const ProcessResult run = Plexa({"info", file, "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ParseJson(run.out);
}

// Every shown photo has the reduced size and an ROI inside it.
void ExpectRoisInsideReducedPhotos(const JsonValue& info, const std::string& when) {
    // A failed ASSERT returns from this helper only, and the calling test goes on. The size is
    // checked first because a loop over an empty list would pass without testing anything.
    ASSERT_EQ(info["images"].Size(), 3u) << when;
    for (const JsonValue& image : info["images"].items) {
        // The files are written at 4000 x 3000, so 2000 x 1500 means half of each side.
        EXPECT_EQ(image["width"].Int(), 2000) << when << " " << image["path"].text;
        EXPECT_EQ(image["height"].Int(), 1500) << when << " " << image["path"].text;
        const JsonValue& roi = image["roi"];
        // The kind is checked before the members are read, so a photo without an ROI object ends
        // the helper here.
        ASSERT_EQ(roi.kind, JsonValue::Object) << when << " " << image["path"].text;
        EXPECT_GE(roi["x"].Int(), 0) << when;
        EXPECT_GE(roi["y"].Int(), 0) << when;
        EXPECT_GT(roi["width"].Int(), 0) << when;
        EXPECT_GT(roi["height"].Int(), 0) << when;
        // Touching the edge is allowed: x 500 with width 1500 ends at 2000 and passes, while x 501
        // fails.
        EXPECT_LE(roi["x"].Int() + roi["width"].Int(), image["width"].Int()) << when;
        EXPECT_LE(roi["y"].Int() + roi["height"].Int(), image["height"].Int()) << when;
    }
}

}  // namespace

TEST(PlexaLargePhotos, CreateThenSwapKeepsEveryRoiInsideItsReducedPhoto) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/plexa-large-XXXXXX";
    const std::string dir = mkdtemp(name);
    std::vector<std::string> photos;
    for (const char* sample : {"messi5.jpg", "fruits.jpg", "building.jpg"}) {
        cv::Mat large;
        // The size is forced whatever the sample's shape, so one expected reduced size fits all
        // three.
        cv::resize(cv::imread(std::string(PLEXA_SAMPLE_PHOTOS) + "/" + sample), large, cv::Size(4000, 3000));
        photos.push_back(dir + "/" + sample);
        ASSERT_TRUE(cv::imwrite(photos.back(), large));
    }
    const std::string collage = dir + "/collage.jpg";
    std::vector<std::string> create = {"create"};
    create.insert(create.end(), photos.begin(), photos.end());
    create.insert(create.end(), {"--size", "1080x1920", "-q", "-o", collage});
    const ProcessResult made = Plexa(create);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ExpectRoisInsideReducedPhotos(Info(collage), "after create");

    // No -o is given and the next check reads the same path, so the edit has to land in the
    // collage itself.
    const ProcessResult swapped = Plexa({"swap", collage, "0", "2", "-q"});
    EXPECT_EQ(swapped.exitCode, 0) << swapped.err;
    ExpectRoisInsideReducedPhotos(Info(collage), "after swap");

    // rmdir removes only an empty directory, so the files go first.
    for (const std::string& photo : photos) std::remove(photo.c_str());
    std::remove(collage.c_str());
    rmdir(dir.c_str());
}

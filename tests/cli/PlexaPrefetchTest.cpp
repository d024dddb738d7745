// The tool's collage is the same, byte for byte and in its description,
// whether its photos are decoded and searched ahead of the engine or not.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CollageJson.h"
#include "cli/CollageRun.h"

namespace {

const char* const kNames[] = {"messi5.jpg", "basketball1.png", "building.jpg",
                              "fruits.jpg", "squirrel_cls.jpg", "leuvenA.jpg"};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saved file and the --json description of one collage. Both runs write
// to the same path, so the temporary name stored in the description agrees.
std::vector<std::string> Made(const PlexaOptions& options, bool prefetch) {
    CollageRun run(prefetch);
    std::string error;
    EXPECT_TRUE(run.Create(options, error)) << error;
    EXPECT_TRUE(run.Save(options.output, error)) << error;
    return {Bytes(options.output), CollageJson(options, run)};
}

// The collage saved in `file` loaded, edited by `edit` and saved to `output`.
std::string Edited(const std::string& file, const PlexaOptions& edit, const std::string& output,
                   bool prefetch) {
    CollageRun run(prefetch);
    std::string error;
    EXPECT_TRUE(run.Load(file, error) && run.Edit(edit, error) && run.Save(output, error)) << error;
    return Bytes(output);
}

PlexaOptions SampleCollage(const std::string& output) {
    PlexaOptions options;
    options.width = 540;
    options.height = 960;
    options.output = output;
    for (const char* name : kNames) options.photos.push_back(std::string(PLEXA_SAMPLE_PHOTOS) + "/" + name);
    options.count = static_cast<int>(options.photos.size());
    return options;
}

std::string TempName(const std::string& name) {
    return testing::TempDir() + "plexa-prefetch-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

TEST(PlexaPrefetch, MakesTheCollageItMakesWithoutThePrefetch) {
    const PlexaOptions base = SampleCollage(TempName("made.jpg"));
    std::vector<PlexaOptions> cases(5, base);
    cases[1].format = TIV_PIXEL_FORMAT_RGB565;
    cases[1].rotations = {90, 0, 180, 270, 0, 90};
    cases[2].faces = false;
    cases[3].count = 2;   // the ranking stops at the first two photos with faces
    cases[3].photos.push_back(cases[3].photos.front());   // and one photo twice
    cases[4].format = TIV_PIXEL_FORMAT_YUV420P;            // cells of odd sizes
    for (const PlexaOptions& options : cases) {
        const std::vector<std::string> without = Made(options, false);
        const std::vector<std::string> with = Made(options, true);
        EXPECT_FALSE(without[0].empty());
        EXPECT_TRUE(without[0] == with[0]) << "format " << options.format << " faces " << options.faces;
        EXPECT_EQ(without[1], with[1]);
    }
    std::remove(base.output.c_str());
}

TEST(PlexaPrefetch, EditsALoadedCollageAsWithoutThePrefetch) {
    const PlexaOptions made = SampleCollage(TempName("saved.jpg"));
    ASSERT_FALSE(Made(made, false)[0].empty());
    PlexaOptions swap;
    swap.command = "swap";
    swap.numbers = {0, 1};
    const std::string output = TempName("edited.jpg");
    const std::string without = Edited(made.output, swap, output, false);
    EXPECT_FALSE(without.empty());
    EXPECT_TRUE(without == Edited(made.output, swap, output, true));
    std::remove(made.output.c_str());
    std::remove(output.c_str());
}

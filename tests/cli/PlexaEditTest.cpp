// Editing a saved collage with the plexa tool: every edit loads FILE, decodes its
// photos again, applies the change and writes image and description back.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "MiniJson.h"
#include "ProcessRunner.h"

namespace {

const std::string kPhotos = PLEXA_SAMPLE_PHOTOS;
// The description block ends with its 4-byte length, a separator and the 25-byte marker.
constexpr size_t kFooterBytes = 30;

ProcessResult Plexa(std::vector<std::string> args) { return RunProcess(PLEXA_TOOL, args); }

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Copy(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << Bytes(from);
}

// The image the file holds in front of its description block, decoded.
cv::Mat ImagePart(const std::string& path) {
    const std::string bytes = Bytes(path);
    if (bytes.size() < kFooterBytes || bytes.compare(bytes.size() - 25, 25, "COLLAGE_21061981_15011982") != 0)
        return cv::Mat();
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - kFooterBytes + i])) << (8 * i);
    if (length + kFooterBytes > bytes.size()) return cv::Mat();
    const std::vector<unsigned char> image(bytes.begin(), bytes.end() - kFooterBytes - length);
    return cv::imdecode(image, cv::IMREAD_COLOR);
}

JsonValue Info(const std::string& file) {
    const ProcessResult run = Plexa({"info", file, "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ParseJson(run.out);
}

std::vector<std::string> ShownPaths(const JsonValue& info) {
    std::vector<std::string> paths;
    for (const JsonValue& image : info["images"].items) paths.push_back(image["path"].text);
    return paths;
}

class PlexaEdit : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/plexa-edit-XXXXXX";
        m_dir = mkdtemp(name);
        for (const char* photo : {"messi5.jpg", "fruits.jpg", "building.jpg", "home.jpg", "butterfly.jpg"})
            Copy(kPhotos + "/" + photo, Path(photo));
        m_collage = Path("collage.jpg");
        const ProcessResult run = Plexa({"create", Path("messi5.jpg"), Path("fruits.jpg"), Path("building.jpg"),
                                         "--size", "360x640", "-q", "-o", m_collage});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    void TearDown() override {
        for (const char* f : {"messi5.jpg", "fruits.jpg", "building.jpg", "home.jpg", "butterfly.jpg", "collage.jpg",
                              "copy.png"})
            std::remove(Path(f).c_str());
        rmdir(m_dir.c_str());
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Runs one edit on the collage and checks the file it leaves.
    JsonValue Edit(std::vector<std::string> args) {
        const ProcessResult run = Plexa(args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
        const cv::Mat image = ImagePart(m_collage);
        EXPECT_FALSE(image.empty()) << "after " << args[0];
        EXPECT_EQ(image.cols, 360) << "after " << args[0];
        EXPECT_EQ(image.rows, 640) << "after " << args[0];
        return Info(m_collage);
    }

    std::string m_dir, m_collage;
};

}  // namespace

TEST_F(PlexaEdit, EveryEditRewritesTheCollageAndItsDescription) {
    const JsonValue created = Info(m_collage);
    ASSERT_EQ(created["images"].Size(), 3u);
    EXPECT_FALSE(ImagePart(m_collage).empty());

    const std::vector<std::string> before = ShownPaths(created);
    const JsonValue swapped = Edit({"swap", m_collage, "0", "2", "-q"});
    const std::vector<std::string> after = ShownPaths(swapped);
    EXPECT_NE(after, before);

    const JsonValue panned = Edit({"pan", m_collage, "1", "6", "-4", "-q"});
    EXPECT_EQ(panned["images"].Size(), 3u);

    const JsonValue zoomed = Edit({"zoom", m_collage, "1", "-25", "-q"});
    EXPECT_LT(zoomed["components"][1]["roi"]["width"].Int(), panned["components"][1]["roi"]["width"].Int());

    const JsonValue replaced = Edit({"replace", m_collage, "0", Path("home.jpg"), "-q"});
    const std::vector<std::string> replacedPaths = ShownPaths(replaced);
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
    const ProcessResult run = Plexa({"swap", m_collage, "0", "1", "-q", "-o", Path("copy.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Bytes(m_collage), original);
    const cv::Mat copy = ImagePart(Path("copy.png"));
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.cols, 360);
}

TEST_F(PlexaEdit, RefusedEditsLeaveTheFileUntouched) {
    const std::string original = Bytes(m_collage);
    std::rename(Path("fruits.jpg").c_str(), Path("fruits-moved.jpg").c_str());
    const ProcessResult vanished = Plexa({"swap", m_collage, "0", "1"});
    std::rename(Path("fruits-moved.jpg").c_str(), Path("fruits.jpg").c_str());
    EXPECT_EQ(vanished.exitCode, 1);
    EXPECT_NE(vanished.err.find("photo '" + Path("fruits.jpg") + "' does not exist"), std::string::npos) << vanished.err;
    EXPECT_NE(vanished.err.find("moved or vanished"), std::string::npos) << vanished.err;

    const struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"swap", m_collage, "0", "7"}, "swap was refused"},
        {{"delete", m_collage, "5"}, "delete was refused"},
        {{"replace", m_collage, "0", Path("nothing.jpg")}, "does not exist"},
        {{"swap", Path("messi5.jpg"), "0", "1"}, "holds no readable collage description"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Plexa(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "expected '" << c.message << "' in " << run.err;
    }
    EXPECT_EQ(Bytes(m_collage), original);
}

// The stored description redraws what create reported: the same drawn and
// source rectangles and kept faces for every photo, after an edit too, each
// at one scale and covering its cell.
TEST_F(PlexaEdit, TheDescriptionTellsHowEveryPhotoIsDrawnBeforeAndAfterAnEdit) {
    const std::string file = Path("copy.png");
    const ProcessResult run = Plexa({"create", Path("messi5.jpg"), Path("fruits.jpg"), Path("building.jpg"), "--size",
                                     "360x640", "-q", "--json", "-o", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const JsonValue created = ParseJson(run.out);
    const JsonValue stored = Info(file);
    ASSERT_EQ(stored["images"].Size(), created["photos"].Size());
    for (const JsonValue& photo : created["photos"].items)
        for (const JsonValue& image : stored["images"].items) {
            if (image["path"].text != photo["path"].text) continue;
            for (const char* key : {"drawn", "source"})
                for (const char* field : {"x", "y", "width", "height"})
                    EXPECT_EQ(image[key][field].Int(), photo[key][field].Int()) << photo["path"].text << " " << key;
            EXPECT_EQ(image["photo_faces"].Size(), photo["photo_faces"].Size()) << photo["path"].text;
        }
    ASSERT_EQ(Plexa({"swap", file, "0", "2", "-q"}).exitCode, 0);
    const JsonValue swapped = Info(file);
    for (const JsonValue& image : swapped["images"].items) {
        const JsonValue& drawn = image["drawn"];
        const JsonValue& source = image["source"];
        const JsonValue& cell = image["fixed_cell"];
        ASSERT_GT(source["width"].Int(), 0) << image["path"].text;
        const double widthAtHeightScale =
            static_cast<double>(source["width"].Int()) * drawn["height"].Int() / source["height"].Int();
        EXPECT_LE(std::abs(widthAtHeightScale - drawn["width"].Int()),
                  1.0 + static_cast<double>(drawn["width"].Int()) / drawn["height"].Int())
            << image["path"].text;
        EXPECT_LE(drawn["x"].Int(), cell["x"].Int()) << image["path"].text;
        EXPECT_GE(drawn["x"].Int() + drawn["width"].Int(), cell["x"].Int() + cell["width"].Int()) << image["path"].text;
    }
}

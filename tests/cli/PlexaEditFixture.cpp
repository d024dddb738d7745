/*
 * Drives the plexa tool from outside and judges it by its exit code, its output and the files it
 * leaves. SetUp fills a fresh folder with photos and has the tool build a three-photo collage; the
 * other members work on that folder until TearDown empties and removes it. Edit chains the
 * helpers: run one command, decode the image in front of the description, then return the
 * description as parsed JSON.
 */
#include "PlexaEditFixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

const std::string kPhotos = PLEXA_SAMPLE_PHOTOS;

namespace {
// The description block ends with its 4-byte length, a separator and the 25-byte marker.
constexpr size_t kFooterBytes = 30;

}  // namespace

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

// An empty Mat means a missing file, a file without the marker, an impossible length or an image
// that does not decode, so callers need just one check.
cv::Mat ImagePart(const std::string& path) {
    const std::string bytes = Bytes(path);
    if (bytes.size() < kFooterBytes || bytes.compare(bytes.size() - 25, 25, "COLLAGE_21061981_15011982") != 0)
        return cv::Mat();
    // The length is stored lowest byte first: bytes 10 02 00 00 (hex) give 0x210 = 528, and a
    // 10000-byte file then holds 10000 - 30 - 528 = 9442 image bytes.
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

void PlexaEdit::SetUp() {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
    char name[] = "/tmp/plexa-edit-XXXXXX";
    m_dir = mkdtemp(name);
    for (const char* photo : {"messi5.jpg", "fruits.jpg", "building.jpg", "home.jpg", "butterfly.jpg"})
        Copy(kPhotos + "/" + photo, Path(photo));
    m_collage = Path("collage.jpg");
    // The grid crops these photos in their cells, so every edit, the pan
    // included, has something to change.
    const ProcessResult run = Plexa({"create", Path("messi5.jpg"), Path("fruits.jpg"), Path("building.jpg"),
                                     "--size", "360x640", "--layout", "grid", "-q", "-o", m_collage});
    // A fatal failure here makes the test framework skip the test body.
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

void PlexaEdit::TearDown() {
    if (DIR* dir = opendir(m_dir.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                std::remove(Path(entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(m_dir.c_str());
}

JsonValue PlexaEdit::Edit(std::vector<std::string> args) {
    const ProcessResult run = Plexa(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
    // Reads m_collage whatever the arguments say, so an edit sent elsewhere with -o has to be
    // checked by its test.
    const cv::Mat image = ImagePart(m_collage);
    EXPECT_FALSE(image.empty()) << "after " << args[0];
    EXPECT_EQ(image.cols, 360) << "after " << args[0];
    EXPECT_EQ(image.rows, 640) << "after " << args[0];
    return Info(m_collage);
}

// The plexa tool end to end: the built binary on the sample photographs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "MiniJson.h"
#include "ProcessRunner.h"

namespace {

// The macro must expand to a string naming the photo folder. Paths are joined to it with a slash,
// so it needs no trailing one.
const std::string kPhotos = PLEXA_SAMPLE_PHOTOS;

// Returns the first `count` names in a fixed order, so an index means the same photo in every
// test: photos[0] is messi5.jpg. `count` may be at most eight, the length of the list.
std::vector<std::string> SamplePhotos(int count) {
    const char* names[] = {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg", "squirrel_cls.jpg",
                           "leuvenA.jpg", "home.jpg", "butterfly.jpg"};
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(kPhotos + "/" + names[i]);
    return paths;
}

// The result keeps `out` and `err` apart, and the tests rely on it: with --json, `out` must parse
// as JSON by itself, while `err` carries progress, warnings and errors.
ProcessResult Plexa(std::vector<std::string> args) { return RunProcess(PLEXA_TOOL, args); }

// A fresh folder for one test's files, removed with everything in it.
class WorkDir {
public:
    WorkDir() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/plexa-tool-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~WorkDir() {
        // Files() returns a finished list with the directory already closed, so removing entries
        // here does not disturb a running readdir. The files go first because rmdir only removes
        // an empty folder.
        for (const std::string& f : Files()) std::remove((m_path + "/" + f).c_str());
        rmdir(m_path.c_str());
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Skips "." and ".." but keeps other hidden names: for ".o.part" the second character is 'o',
    // so it is listed. A test that compares this list therefore also notices a hidden leftover.
    // The order is whatever readdir gives.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.' || (entry->d_name[1] && entry->d_name[1] != '.'))
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    std::string m_path;
};

// Shared edges count as inside: a cell with x 300 and width 240 ends at 540 and still fits a
// canvas 540 wide. Both arguments need x, y, width and height in the same coordinates.
bool Inside(const JsonValue& inner, const JsonValue& outer) {
    return inner["x"].Int() >= outer["x"].Int() && inner["y"].Int() >= outer["y"].Int() &&
           inner["x"].Int() + inner["width"].Int() <= outer["x"].Int() + outer["width"].Int() &&
           inner["y"].Int() + inner["height"].Int() <= outer["y"].Int() + outer["height"].Int();
}

// Parses a rectangle of zeros to get an object with the four members Inside() reads, then
// overwrites the size with that of the photo. x and y stay 0, so the result covers the image from
// its top left corner.
JsonValue WholeImage(const JsonValue& photo) {
    JsonValue r = ParseJson("{\"x\":0,\"y\":0,\"width\":0,\"height\":0}");
    r.members["width"].number = photo["image"]["width"].number;
    r.members["height"].number = photo["image"]["height"].number;
    return r;
}

}  // namespace

TEST(PlexaTool, CreateWritesTheCollageAndDescribesEveryShownPhoto) {
    WorkDir work;
    // No --no-faces here, because the checks on faces below need the detection to run.
    std::vector<std::string> args = {"create", "-o", work / "c.jpg", "--size", "540x960", "--json", "-q"};
    for (const std::string& p : SamplePhotos(6)) args.push_back(p);
    const ProcessResult run = Plexa(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");   // quiet
    const cv::Mat image = cv::imread(work / "c.jpg");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.cols, 540);
    EXPECT_EQ(image.rows, 960);

    const JsonValue json = ParseJson(run.out);
    EXPECT_EQ(json["canvas"]["width"].Int(), 540);
    EXPECT_EQ(json["canvas"]["format"].text, "argb8888");
    const JsonValue& photos = json["photos"];
    // An assertion and not an expectation, since the loop below takes its bounds from this size:
    // with an empty list it would check nothing.
    ASSERT_EQ(photos.Size(), 6u);
    // Written from the requested size and not taken from the tool's own canvas entry, so that a
    // wrong canvas in the JSON cannot make wrong cells pass.
    const JsonValue canvas = ParseJson("{\"x\":0,\"y\":0,\"width\":540,\"height\":960}");
    int facesShown = 0, facesCut = 0;
    for (size_t i = 0; i < photos.Size(); ++i) {
        const JsonValue& photo = photos[i];
        EXPECT_EQ(photo["index"].Int(), static_cast<int>(i));
        EXPECT_GT(photo["key"].Int(), 0);
        EXPECT_TRUE(Inside(photo["cell"], canvas)) << "cell of photo " << i;
        EXPECT_TRUE(Inside(photo["roi"], WholeImage(photo))) << "roi of " << photo["path"].text;
        // What is drawn: the source within the photo, the visible part within the source,
        // the cell within the drawn rectangle, and every kept face inside what shows.
        EXPECT_TRUE(Inside(photo["source"], WholeImage(photo))) << "source of " << photo["path"].text;
        EXPECT_TRUE(Inside(photo["visible"], photo["source"])) << "visible of " << photo["path"].text;
        EXPECT_TRUE(Inside(photo["cell"], photo["drawn"])) << "drawn of " << photo["path"].text;
        // Two lists of faces are held to two rectangles: the kept ones in photo_faces to the
        // visible part, the ones in detected_faces to the ROI. The visible part lies within the
        // source, so a kept face that passes is inside the source too.
        for (const JsonValue& face : photo["photo_faces"].items)
            EXPECT_TRUE(Inside(face, photo["visible"])) << "a kept face of " << photo["path"].text;
        for (const JsonValue& face : photo["detected_faces"].items) {
            ++facesShown;
            // ADD_FAILURE does not leave the loop, so a single run reports each cut face and
            // facesCut ends up as their full count.
            if (!Inside(face, photo["roi"])) {
                ++facesCut;
                ADD_FAILURE() << "a detected face of " << photo["path"].text << " is not inside its ROI";
            }
        }
    }
    // Without this the face checks would pass on empty lists, for example if the detection found
    // nothing at all.
    EXPECT_GT(facesShown, 0);   // the sample set has photos with faces the cascade finds
    // The two counts go into the test report as properties, so they can be read there when the
    // test passes as well.
    RecordProperty("faces_shown", facesShown);
    RecordProperty("faces_cut", facesCut);
}

// Six runs: three pixel formats, each with blending into a PNG and without it into a JPEG, so both
// encoders see each format. Reading the file back shows that it decodes, and its size must be the
// requested 300x200, width first.
TEST(PlexaTool, EveryFormatWithAndWithoutBlendingDecodesAtTheRequestedSize) {
    WorkDir work;
    const char* formats[] = {"argb8888", "rgb565", "yuv420p"};
    for (const char* format : formats) {
        for (bool blend : {true, false}) {
            // The name carries format and blending, such as "rgb565-n.jpg", so a run cannot pass
            // on the file an earlier one left in the shared folder.
            const std::string out = work / (std::string(format) + (blend ? "-b.png" : "-n.jpg"));
            std::vector<std::string> args = {"create", "-q", "--no-faces", "--size", "300x200", "--format", format,
                                             "-o", out};
            if (!blend) args.push_back("--no-blend");
            for (const std::string& p : SamplePhotos(4)) args.push_back(p);
            const ProcessResult run = Plexa(args);
            ASSERT_EQ(run.exitCode, 0) << format << ": " << run.err;
            const cv::Mat image = cv::imread(out);
            ASSERT_FALSE(image.empty()) << out;
            EXPECT_EQ(image.cols, 300) << out;
            EXPECT_EQ(image.rows, 200) << out;
        }
    }
}

TEST(PlexaTool, ProgressNamesEveryStage) {
    WorkDir work;
    // -q is left out because the stage names are looked for in the progress text on `err`.
    std::vector<std::string> args = {"create", "--size", "200x300", "-o", work / "p.png"};
    for (const std::string& p : SamplePhotos(3)) args.push_back(p);
    const ProcessResult run = Plexa(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* stage : {"decoding and ranking", "regions of interest", "layout", "stitching", "wrote"})
        EXPECT_NE(run.err.find(stage), std::string::npos) << stage << " in:\n" << run.err;
}

// Runs the tool once per case on arguments it must refuse, then looks at the folder all cases
// shared. Exit code 2 goes with arguments that are wrong in themselves, 1 with photos or output
// files that turn out unusable.
TEST(PlexaTool, ErrorsAreOneClearLineAndLeaveNothingBehind) {
    WorkDir work;
    const std::vector<std::string> two = SamplePhotos(2);
    {
        // The inner block closes the stream, which flushes the text to disk before the tool is
        // started on the file.
        std::ofstream notAnImage(work / "notes.jpg");
        notAnImage << "this is text, not a photo";
    }
    {
        // The undecodable photo's case below names this file as its output, so its old content
        // shows whether a failed run touches an existing collage.
        std::ofstream existing(work / "keep.jpg");
        existing << "old";
    }
    const struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"create", two[0], work / "missing.jpg", "-o", work / "o.jpg"}, 1, "photo '" + work / "missing.jpg" + "' does not exist"},
        {{"create", two[0], "/tmp", "-o", work / "o.jpg"}, 1, "photo '/tmp' is not a regular file"},
        {{"create", two[0], work / "notes.jpg", "-o", work / "keep.jpg", "--no-faces"}, 1,
         "cannot decode photo '" + work / "notes.jpg" + "'"},
        {{"create", two[0], "-o", work / "o.jpg"}, 2, "at least two photos are needed"},
        {{"create", two[0], two[1], "--count", "3", "-o", work / "o.jpg"}, 2, "bad --count 3"},
        {{"create", two[0], two[1], "--size", "10by10", "-o", work / "o.jpg"}, 2, "bad --size"},
        {{"create", two[0], two[1], "--format", "cmyk", "-o", work / "o.jpg"}, 2, "bad --format"},
        {{"create", two[0], two[1], "--fast", "-o", work / "o.jpg"}, 2, "unknown option --fast"},
        {{"create", two[0], two[1], "--no-faces", "-o", work / "no/such/dir/o.jpg"}, 1, "cannot write"},
        {{"create", two[0], two[1], "--no-faces", "-o", work / "o.gif"}, 1, "cannot write"},
    };
    // Expectations and not assertions in this loop, so one wrong message does not hide the cases
    // after it.
    for (const Case& c : cases) {
        const ProcessResult run = Plexa(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.err;
        // rfind with position 0 can only match at the very start, so this checks that the text
        // begins with the tool's name.
        EXPECT_EQ(run.err.rfind("plexa: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "expected '" << c.message << "' in:\n" << run.err;
    }
    std::vector<std::string> left = work.Files();
    // readdir promises no order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    // Only the two files made above may remain. An o.jpg, an o.gif or a temporary file from a
    // refused run would make the lists differ.
    EXPECT_EQ(left, (std::vector<std::string>{"keep.jpg", "notes.jpg"}));
    std::ifstream keep(work / "keep.jpg");
    std::string content((std::istreambuf_iterator<char>(keep)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old");
}

namespace {

// `bytes` bytes of `from` written to `to`: a photo cut short.
void Truncated(const std::string& from, const std::string& to, size_t bytes) {
    // Binary mode on both streams keeps the bytes as they are. A source shorter than `bytes` is
    // copied whole.
    std::ifstream in(from, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed when the function returns.
    std::ofstream(to, std::ios::binary) << content.substr(0, std::min(bytes, content.size()));
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// With -q the only line is the error line, whatever a library would print (OpenCV
// reports a cut-short BMP itself); failures of the engine are told in words.
TEST(PlexaTool, MessagesAreWordsAndQuietLeavesOnlyTheErrorLine) {
    WorkDir work;
    const std::vector<std::string> photos = SamplePhotos(3);
    // The BMP is made from a sample so that the cut file starts with a valid header and only
    // breaks off later.
    ASSERT_TRUE(cv::imwrite(work / "whole.bmp", cv::imread(photos[0])));
    Truncated(work / "whole.bmp", work / "cut.bmp", 100000);
    const ProcessResult quiet = Plexa({"create", work / "cut.bmp", photos[1], "-q", "-o", work / "o.jpg"});
    EXPECT_EQ(quiet.exitCode, 1);
    // Compared as a whole and not searched, so one extra line from the tool or a library fails the
    // test.
    EXPECT_EQ(quiet.err, "plexa: cannot decode photo '" + work / "cut.bmp" + "'\n");

    // One pixel cannot hold three photos, so the layout has to fail although each photo is fine.
    // The message must say so in words, without the phrase checked for further down.
    const ProcessResult small = Plexa({"create", photos[0], photos[1], photos[2], "--size", "1x1", "--no-faces",
                                       "-o", work / "small.jpg"});
    EXPECT_EQ(small.exitCode, 1);
    EXPECT_NE(small.err.find("the canvas is too small for 3 photos"), std::string::npos) << small.err;
    EXPECT_EQ(small.err.find("engine answer"), std::string::npos) << small.err;
    std::remove((work / "whole.bmp").c_str());
    std::remove((work / "cut.bmp").c_str());
}

// A JPEG cut short still decodes (its missing part grey): one warning names it,
// however often it is decoded; -q leaves it out.
TEST(PlexaTool, APhotoCutShortGetsOneWarningLine) {
    WorkDir work;
    const std::vector<std::string> photos = SamplePhotos(4);
    Truncated(photos[0], work / "cut.jpg", 20000);
    const ProcessResult run = Plexa({"create", work / "cut.jpg", photos[2], photos[3], "-o", work / "o.jpg"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string warning = "plexa: warning: photo '" + work / "cut.jpg" + "' is damaged or cut short";
    // Counting the full text with the path, and not just "warning", ties the single line to this
    // photo. The run still succeeds with exit code 0.
    EXPECT_EQ(Occurrences(run.err, warning), 1u) << run.err;
    const ProcessResult quiet = Plexa({"create", work / "cut.jpg", photos[2], photos[3], "-q", "-o", work / "o.jpg"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    // The run is the same as before except for -q, so an empty `err` shows that quiet drops
    // warnings too, not just progress.
    EXPECT_EQ(quiet.err, "");
}

// A photo one pixel wide would be shown as one stretched pixel: it is refused,
// named, with its size.
TEST(PlexaTool, APhotoTooThinToShowIsRefused) {
    WorkDir work;
    const std::vector<std::string> photos = SamplePhotos(2);
    // cv::Mat takes rows before columns: this picture is 1 pixel wide and 20000 tall, the next one
    // 3000 wide and 4 tall. Together they cover thinness in both directions.
    ASSERT_TRUE(cv::imwrite(work / "thin.png", cv::Mat(20000, 1, CV_8UC3, cv::Scalar(10, 200, 30))));
    ASSERT_TRUE(cv::imwrite(work / "flat.png", cv::Mat(4, 3000, CV_8UC3, cv::Scalar(10, 200, 30))));
    for (const char* name : {"thin.png", "flat.png"}) {
        // Two good photos come along, so the run has enough photos without the thin one and the
        // refusal can only be about that one.
        const ProcessResult run = Plexa({"create", work / name, photos[0], photos[1], "-q", "-o", work / "o.jpg"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("photo '" + work / name + "' is "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("too thin to show"), std::string::npos) << run.err;
    }
    std::remove((work / "thin.png").c_str());
    std::remove((work / "flat.png").c_str());
}

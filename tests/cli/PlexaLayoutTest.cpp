// The layout modes through the plexa tool. Four photos on a 1080 x 1920 canvas
// (a square close-up, two portraits of a man, a portrait of a building) are
// four full-width strips in the grid, which show a third of each photo around
// its face; the face-aware mode, the tool's default, shows every face whole and
// most of every photo. Both modes stay with a collage through save, load, add
// and delete.
#include <sys/stat.h>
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

const std::string kPhotos = PLEXA_SAMPLE_PHOTOS;
const char* const kMade[] = {"square.jpg", "man.jpg", "mirrored.jpg", "tower.jpg", "tower2.jpg"};

ProcessResult Plexa(const std::vector<std::string>& args) { return RunProcess(PLEXA_TOOL, args); }

struct Box {
    int x, y, width, height;
};

Box BoxOf(const JsonValue& rect) {
    return {rect["x"].Int(), rect["y"].Int(), rect["width"].Int(), rect["height"].Int()};
}

// The centre of the photo's fitted ROI at its cell's shape: what a drawing
// that neither stretches nor leaves gaps shows of it.
Box Shown(const JsonValue& roi, const JsonValue& cell) {
    Box shown = BoxOf(roi);
    const double aspect = static_cast<double>(cell["width"].Int()) / cell["height"].Int();
    if (static_cast<double>(shown.width) / shown.height > aspect) {
        const int width = static_cast<int>(shown.height * aspect + 0.5);
        shown.x += (shown.width - width) / 2;
        shown.width = width;
    } else {
        const int height = static_cast<int>(shown.width / aspect + 0.5);
        shown.y += (shown.height - height) / 2;
        shown.height = height;
    }
    return shown;
}

bool Inside(const Box& face, const Box& shown) {
    return face.x >= shown.x && face.y >= shown.y && face.x + face.width <= shown.x + shown.width &&
           face.y + face.height <= shown.y + shown.height;
}

struct FaceCount {
    int faces = 0;
    int whole = 0;
};

// What a created collage shows of a photo: its visible part.
Box Visible(const JsonValue& photo) { return BoxOf(photo["visible"]); }

// What a stored collage shows of a photo, from its fitted ROI and cell.
Box FittedInCell(const JsonValue& image) { return Shown(image["roi"], image["fixed_cell"]); }

// Faces of `photos` (listed under `facesKey`) that the part `shownOf` gives
// of their photo holds whole.
FaceCount CountWholeFaces(const JsonValue& photos, const char* facesKey, Box (*shownOf)(const JsonValue&)) {
    FaceCount count;
    for (const JsonValue& photo : photos.items) {
        const Box shown = shownOf(photo);
        for (const JsonValue& face : photo[facesKey].items) {
            ++count.faces;
            if (Inside(BoxOf(face), shown)) ++count.whole;
        }
    }
    return count;
}

// The mean share of each photo's pixels that shows on the canvas.
double MeanShareShown(const JsonValue& photos) {
    double sum = 0;
    for (const JsonValue& photo : photos.items) {
        const Box visible = Visible(photo);
        sum += static_cast<double>(visible.width) * visible.height /
               (static_cast<double>(photo["image"]["width"].Int()) * photo["image"]["height"].Int());
    }
    return photos.Size() ? sum / photos.Size() : 0;
}

class PlexaLayout : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/plexa-layout-XXXXXX";
        m_dir = mkdtemp(name);
        const cv::Mat man = cv::imread(kPhotos + "/messi5.jpg");
        const cv::Mat building = cv::imread(kPhotos + "/building.jpg");
        ASSERT_FALSE(man.empty());
        ASSERT_FALSE(building.empty());
        cv::Mat mirrored;
        cv::flip(man, mirrored, 1);
        // Close-ups, so that each face's ROI is the whole photo and the grid
        // counts the photos as square.
        WriteCloseUp(man, cv::Rect(145, 13, 200, 200), "square.jpg");
        WriteCloseUp(man, cv::Rect(170, 13, 150, 200), "man.jpg");
        WriteCloseUp(mirrored, cv::Rect(228, 13, 150, 200), "mirrored.jpg");
        cv::imwrite(Path("tower.jpg"), building(cv::Rect(200, 0, 450, 600)));
        cv::imwrite(Path("tower2.jpg"), building(cv::Rect(0, 0, 450, 600)));
    }
    void TearDown() override {
        for (const char* f : kMade) std::remove(Path(f).c_str());
        for (const char* f : {"grid.jpg", "faces.jpg", "default.jpg"}) std::remove(Path(f).c_str());
        rmdir(m_dir.c_str());
    }

    void WriteCloseUp(const cv::Mat& photo, const cv::Rect& crop, const char* name) {
        cv::Mat large;
        cv::resize(photo(crop), large, cv::Size(), 3, 3, cv::INTER_CUBIC);
        cv::imwrite(Path(name), large);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // `plexa create` of the four photos with `layout` options; its --json output.
    JsonValue Create(const std::string& output, const std::vector<std::string>& layout) {
        std::vector<std::string> args = {"create", Path("square.jpg"), Path("man.jpg"), Path("mirrored.jpg"),
                                         Path("tower.jpg"), "--size", "1080x1920", "--json", "-q",
                                         "-o", Path(output)};
        args.insert(args.end(), layout.begin(), layout.end());
        const ProcessResult run = Plexa(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ParseJson(run.out);
    }

    JsonValue Info(const std::string& file) {
        const ProcessResult run = Plexa({"info", Path(file), "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ParseJson(run.out);
    }

    std::string m_dir;
};

}  // namespace

TEST_F(PlexaLayout, TheFaceModeKeepsEveryFaceOfTheFourPhotosWhole) {
    const JsonValue grid = Create("grid.jpg", {"--layout", "grid"});
    const JsonValue faces = Create("faces.jpg", {"--layout", "faces"});
    EXPECT_EQ(grid["layout"].text, "grid");
    EXPECT_EQ(faces["layout"].text, "faces");

    const FaceCount inFaces = CountWholeFaces(faces["photos"], "detected_faces", Visible);
    ASSERT_EQ(inFaces.faces, 3) << "the detector should find the man in each close-up";
    EXPECT_EQ(inFaces.whole, 3);
    for (const JsonValue& photo : grid["photos"].items) EXPECT_EQ(photo["cell"]["width"].Int(), 1080);
    // The strips frame the faces too, but show about a third of each photo.
    EXPECT_GT(MeanShareShown(faces["photos"]), 1.5 * MeanShareShown(grid["photos"]));
}

TEST_F(PlexaLayout, TheFaceModeIsTheDefaultAndTheSameEveryTime) {
    const JsonValue chosen = Create("default.jpg", {});
    const JsonValue again = Create("faces.jpg", {"--layout", "faces"});
    EXPECT_EQ(chosen["layout"].text, "faces");
    ASSERT_EQ(chosen["photos"].Size(), again["photos"].Size());
    for (size_t i = 0; i < chosen["photos"].Size(); ++i) {
        const Box a = BoxOf(chosen["photos"][i]["cell"]);
        const Box b = BoxOf(again["photos"][i]["cell"]);
        EXPECT_EQ(chosen["photos"][i]["path"].text, again["photos"][i]["path"].text);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
    }
}

// The saved mode is the one an edit lays the collage out with again: after
// an add and a delete a face-mode collage still shows its faces whole (the
// stored faces are the engine's enlarged boxes around each detected face).
TEST_F(PlexaLayout, BothModesSurviveSaveLoadAddAndDelete) {
    for (const char* mode : {"grid", "faces"}) {
        SCOPED_TRACE(mode);
        const std::string file = std::string(mode) + ".jpg";
        Create(file, {"--layout", mode});
        EXPECT_EQ(Info(file)["config"]["layout"].text, mode);

        const ProcessResult added = Plexa({"add", Path(file), Path("tower2.jpg"), "-q"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        const JsonValue afterAdd = Info(file);
        EXPECT_EQ(afterAdd["config"]["layout"].text, mode);
        EXPECT_EQ(afterAdd["images"].Size(), 5u);

        const ProcessResult deleted = Plexa({"delete", Path(file), "0", "-q"});
        ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
        const JsonValue afterDelete = Info(file);
        EXPECT_EQ(afterDelete["config"]["layout"].text, mode);
        EXPECT_EQ(afterDelete["images"].Size(), 4u);

        if (std::string(mode) == "faces") {
            for (const JsonValue* info : {&afterAdd, &afterDelete}) {
                const FaceCount count = CountWholeFaces((*info)["images"], "fixed_faces", FittedInCell);
                EXPECT_GE(count.faces, 2);
                EXPECT_EQ(count.whole, count.faces);
            }
        }
    }
}

TEST_F(PlexaLayout, AnUnknownLayoutIsRefused) {
    const ProcessResult run = Plexa({"create", Path("square.jpg"), Path("man.jpg"), "-o", Path("faces.jpg"),
                                     "--layout", "mosaic"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("bad --layout 'mosaic': expected faces or grid"), std::string::npos) << run.err;
}

// The studio's JSON API against a server on a free port: making a collage,
// editing it through the engine, undo and redo, downloads that plexa and the
// studio open again, and every refused request.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ProcessRunner.h"
#include "StudioClient.h"

using nlohmann::json;

namespace {

// A directory path without a trailing slash; users of it append "/" and the file name.
const std::string kPhotos = PLEXA_SAMPLE_PHOTOS;

// Bytes that are no image give an empty Mat, which SamePixels rejects. IMREAD_COLOR yields three
// channels whatever the file holds, so comparisons leave alpha out.
cv::Mat Decoded(const std::string& bytes) {
    return cv::imdecode(std::vector<unsigned char>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
}

// The empty check keeps two failed decodes from counting as equal. Size and type are compared
// before cv::norm, which raises an error on images that differ in them; a NORM_INF of 0 means no
// channel of any pixel differs.
bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Checks the status itself, so callers may ignore the result. It uses EXPECT because the fatal
// ASSERT macros cannot be used in a function that returns a value, and it returns the raw body for
// callers to parse.
std::string Edit(StudioClient& studio, const std::string& id, const json& edit, int expected = 200) {
    const StudioReply reply = studio.Post("/api/collages/" + id + "/edit", edit.dump());
    EXPECT_EQ(reply.status, expected) << edit.dump() << ": " << reply.body;
    return reply.body;
}

// The status must describe a collage, since a const json lookup requires the key to exist. The
// records are returned as a copy, which a range-for keeps alive for the length of its loop.
json Records(const json& status) { return status["collage"]["photos"]; }

// The placement of every record: what a collage loaded again must keep (its
// keys count the engine's decodes and differ).
json Placement(const json& status) {
    // Starting from an array makes a collage without records give [] instead of null.
    json placement = json::array();
    for (const json& record : Records(status)) {
        // The key is erased from a copy, so the status passed in keeps it.
        json kept = record;
        kept.erase("key");
        placement.push_back(kept);
    }
    return placement;
}

// mkstemp wants its six X at the end of the name, so the extension can be added only afterwards;
// the bare file it made is removed and the one with the extension is written. The stream is a
// temporary that closes at the end of its statement, so the file is complete on return. The caller
// deletes it.
std::string WriteTemporary(const std::string& bytes, const std::string& extension) {
    char name[] = "/tmp/plexa-studio-test-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::remove(name);
    const std::string path = std::string(name) + extension;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// GoogleTest builds a new fixture for each test, so uploads and collages of one test do not show
// up in another. The order of ids follows kStudioSamples, which lets tests pair ids[4] with
// kStudioSamples[4].
class StudioApi : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // started server and a full set of ids.
        ASSERT_TRUE(studio.Started());
        ids = studio.UploadSamples(kStudioSamples);
        ASSERT_EQ(ids.size(), kStudioSamples.size());
    }

    // The fields of extra go into the creation request. A collage that did not become ready is
    // reported here together with its whole status, but the test carries on.
    json MakeReady(const json& extra = json::object()) {
        const json status = studio.Make(ids, extra);
        EXPECT_EQ(status.value("state", ""), "ready") << status.dump();
        return status;
    }

    // Follows the preview address in the given status and returns the encoded bytes, so a preview
    // that must be compared later has to be fetched before further edits.
    std::string Preview(const json& status) { return studio.Get(status["preview"]["url"]).body; }

    std::string Download(const std::string& id, const std::string& format) {
        const StudioReply reply = studio.Get("/api/collages/" + id + "/download?format=" + format);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.body;
    }

    StudioClient studio;
    std::vector<std::string> ids;
};

TEST_F(StudioApi, MakesACollageWithTheRecordsOfCreateJsonAndAPreviewAtDisplaySize) {
    // The preview keeps the canvas's proportions inside the display: 270 / 1080 = 0.25 is smaller
    // than 600 / 1920 = 0.3125, so the scale is 0.25 and the preview measures 270 x 480.
    const json status = MakeReady({{"display", {{"width", 270}, {"height", 600}}}});
    EXPECT_EQ(status["collage"]["canvas"], json({{"width", 1080}, {"height", 1920}, {"format", "argb8888"}}));
    ASSERT_EQ(Records(status).size(), 6u);
    for (const json& record : Records(status)) {
        for (const char* key : {"index", "path", "key", "image", "cell", "roi", "faces", "detected_faces"})
            EXPECT_TRUE(record.contains(key)) << key;
        // Records name photos as they were sent, never by the studio's private paths.
        EXPECT_NE(std::find(kStudioSamples.begin(), kStudioSamples.end(), record["path"]), kStudioSamples.end());
    }
    std::vector<std::string> stages;
    for (const json& stage : status["stages"]) stages.push_back(stage["name"]);
    EXPECT_NE(std::find(stages.begin(), stages.end(), "stitching"), stages.end()) << status["stages"].dump();
    EXPECT_EQ(status["preview"]["width"], 270);
    EXPECT_EQ(status["preview"]["height"], 480);
    const cv::Mat preview = Decoded(Preview(status));
    EXPECT_EQ(preview.cols, 270);
    EXPECT_EQ(preview.rows, 480);
    // The display size must not affect the download, which keeps the full canvas size.
    const cv::Mat full = Decoded(Download(status["id"], "png"));
    EXPECT_EQ(full.cols, 1080);
    EXPECT_EQ(full.rows, 1920);
}

TEST_F(StudioApi, FollowsTheCanvasSizeCountAndSwitchesOfTheRequest) {
    // A request without a layout gets "faces", so the explicit "grid" below shows that the field
    // is followed.
    EXPECT_EQ(MakeReady()["collage"]["layout"], "faces");
    const json status = MakeReady({{"width", 1080}, {"height", 1080}, {"count", 4}, {"faces", false}, {"blend", false},
                                   {"layout", "grid"}});
    EXPECT_EQ(status["collage"]["layout"], "grid");
    EXPECT_EQ(status["collage"]["canvas"]["height"], 1080);
    // Six photos were offered and count limits the collage to four of them.
    EXPECT_EQ(Records(status).size(), 4u);
    for (const json& record : Records(status)) EXPECT_TRUE(record["detected_faces"].empty());
}

// Makes three edits, takes them back one by one, repeats them and then branches off. Each state is
// compared by placement and preview bytes, and the starting one also by the pixels of its
// full-size PNG, which loses nothing in encoding.
TEST_F(StudioApi, EditsTheOpenCollageAndUndoesAndRedoesEveryEdit) {
    const json first = MakeReady();
    const std::string id = first["id"];
    const std::string firstPreview = Preview(first);
    const cv::Mat firstFull = Decoded(Download(id, "png"));

    const json swapped = json::parse(Edit(studio, id, {{"op", "swap"}, {"i", 0}, {"j", 2}}));
    EXPECT_EQ(Records(swapped)[0]["path"], Records(first)[2]["path"]);
    EXPECT_EQ(Records(swapped)[2]["path"], Records(first)[0]["path"]);
    EXPECT_EQ(swapped["undo"], 1);
    // A negative step narrows the ROI, so less of the photo fills the cell. The width is compared
    // with the state just before the edit, not with the first one.
    const json zoomed = json::parse(Edit(studio, id, {{"op", "zoom"}, {"i", 1}, {"step", -20}}));
    EXPECT_LT(Records(zoomed)[1]["roi"]["width"], Records(swapped)[1]["roi"]["width"]);
    const json panned = json::parse(Edit(studio, id, {{"op", "pan"}, {"i", 1}, {"dx", 10}, {"dy", 0}}));
    EXPECT_GT(Records(panned)[1]["roi"]["x"], Records(zoomed)[1]["roi"]["x"]);   // DX moves the ROI right
    const std::string lastPreview = Preview(panned);

    json status;
    // One undo for each of the three edits; a refused one ends the test, since the checks below
    // need the starting state.
    for (int k = 0; k < 3; ++k) {
        const StudioReply reply = studio.Post("/api/collages/" + id + "/undo", "{}");
        ASSERT_EQ(reply.status, 200) << reply.body;
        status = reply.Json();
    }
    EXPECT_EQ(status["undo"], 0);
    EXPECT_EQ(status["redo"], 3);
    EXPECT_EQ(Placement(status), Placement(first));
    EXPECT_EQ(Preview(status), firstPreview);
    EXPECT_TRUE(SamePixels(Decoded(Download(id, "png")), firstFull));
    // With no edit left to take back the request conflicts with the collage's state and gets 409;
    // redo at its end does the same below.
    EXPECT_EQ(studio.Post("/api/collages/" + id + "/undo", "{}").status, 409);

    for (int k = 0; k < 3; ++k) status = studio.Post("/api/collages/" + id + "/redo", "{}").Json();
    EXPECT_EQ(Placement(status), Placement(panned));
    EXPECT_EQ(Preview(status), lastPreview);
    EXPECT_EQ(studio.Post("/api/collages/" + id + "/redo", "{}").status, 409);

    // An edit after an undo drops what redo would have shown.
    studio.Post("/api/collages/" + id + "/undo", "{}");
    const json branched = json::parse(Edit(studio, id, {{"op", "swap"}, {"i", 0}, {"j", 2}}));
    EXPECT_EQ(branched["redo"], 0);
    // Three edits less one undo leaves two, and the new swap makes three.
    EXPECT_EQ(branched["undo"], 3);
}

TEST_F(StudioApi, ReplacesAddsAndDeletesPhotos) {
    // Four of the six uploads go into the collage, which leaves ids[4] for the replacement and
    // ids[5] for the addition.
    const std::vector<std::string> four(ids.begin(), ids.begin() + 4);
    const json first = studio.Make(four);
    ASSERT_EQ(first.value("state", ""), "ready");
    const std::string id = first["id"];
    const json replaced = json::parse(Edit(studio, id, {{"op", "replace"}, {"i", 1}, {"photo", ids[4]}}));
    EXPECT_EQ(Records(replaced)[1]["path"], kStudioSamples[4]);
    const json added = json::parse(Edit(studio, id, {{"op", "add"}, {"photo", ids[5]}}));
    EXPECT_EQ(Records(added).size(), 5u);
    const json deleted = json::parse(Edit(studio, id, {{"op", "delete"}, {"i", 0}}));
    // The collage goes from 4 records to 5 and back to 4, while the undo count rises with each of
    // the three edits.
    EXPECT_EQ(Records(deleted).size(), 4u);
    EXPECT_EQ(deleted["undo"], 3);
}

// Checks a downloaded file in two ways: the command-line tool must list its photos, and the studio
// must rebuild the same records from it. A swap comes first, so the file has to carry the edited
// order and not the one the collage was made with.
TEST_F(StudioApi, DownloadsFilesThatPlexaAndTheStudioOpenAgain) {
    const json first = MakeReady();
    const std::string id = first["id"];
    Edit(studio, id, {{"op", "swap"}, {"i", 0}, {"j", 2}});
    // Fetched after the edit to serve as the reference for both formats.
    const json edited = studio.Get("/api/collages/" + id).Json();
    for (const char* format : {"jpeg", "png"}) {
        // Wrapping "png" in a std::string compares the text; two const char pointers would compare
        // addresses.
        const std::string path = WriteTemporary(Download(id, format), format == std::string("png") ? ".png" : ".jpg");
        const ProcessResult info = RunProcess(PLEXA_TOOL, {"info", path});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("6 of 6 photos shown"), std::string::npos) << info.out;
        // The checks above do not end the test on failure, so the temporary file is removed either
        // way.
        std::remove(path.c_str());
    }
    // Declared outside the loop to keep the last reopened collage, the one from the PNG, for the
    // checks after it. The order of the formats therefore matters.
    json reopened;
    for (const char* format : {"jpeg", "png"}) {   // the page shows a JPEG's own pixels, a PNG's exactly
        const StudioReply opened = studio.Upload("/api/open", "file", {{"collage", Download(id, format)}});
        // 202 says that opening has begun; the outcome comes from AwaitReady.
        ASSERT_EQ(opened.status, 202) << opened.body;
        reopened = studio.AwaitReady(opened.Json()["id"]);
        ASSERT_EQ(reopened.value("state", ""), "ready") << format << " " << reopened.dump();
        for (size_t i = 0; i < Records(edited).size(); ++i)   // an opened file's faces are not searched again
            for (const char* key : {"path", "image", "cell", "roi", "faces"})
                EXPECT_EQ(Records(reopened)[i][key], Records(edited)[i][key]) << format << " " << i << " " << key;
    }
    // This holds for the PNG, whose pixels survive encoding; a JPEG reopened last would bring its
    // own altered pixels.
    EXPECT_EQ(Preview(reopened), Preview(edited));
    // Repeating the swap restores the original first photo. The undo count of 1 shows that the
    // reopened collage starts with an empty history, although the file was saved after an edit.
    const json again = json::parse(Edit(studio, reopened["id"], {{"op", "swap"}, {"i", 0}, {"j", 2}}));
    EXPECT_EQ(Records(again)[0]["path"], Records(first)[0]["path"]);
    EXPECT_EQ(again["undo"], 1);
}

// Sends requests that must be refused and checks the status and the error text of each reply. One
// ready collage serves as the target of the edits, and its placement is compared at the end to
// show that none of them changed it.
TEST_F(StudioApi, RefusesBadRequestsWithAMessage) {
    const json status = MakeReady();
    const std::string c = "/api/collages/" + std::string(status["id"]);
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        int status;
    };
    // Bad content gets 400, an unknown photo, collage or folder 404, and an overlong body 413.
    // Positions run from 0 to 5 with six photos, so j = 6 is the first one past the end, and a
    // count of 5 asks for more than the two photos named. The long body has 100000 spaces and two
    // brackets, 100002 bytes.
    const std::vector<Case> cases = {
        {"malformed JSON", c + "/edit", "{\"op\": \"swap\", ", 400},
        {"not an object", c + "/edit", "[1, 2]", 400},
        {"unknown operation", c + "/edit", R"({"op": "spin", "i": 0})", 400},
        {"no operation", c + "/edit", R"({"i": 0})", 400},
        {"unknown field", c + "/edit", R"({"op": "swap", "i": 0, "j": 1, "k": 2})", 400},
        {"missing position", c + "/edit", R"({"op": "swap", "i": 0})", 400},
        {"text for a number", c + "/edit", R"({"op": "zoom", "i": "0", "step": 5})", 400},
        {"fraction for a number", c + "/edit", R"({"op": "zoom", "i": 0.5, "step": 5})", 400},
        {"huge number", c + "/edit", R"({"op": "pan", "i": 0, "dx": 1e12, "dy": 0})", 400},
        {"position past the end", c + "/edit", R"({"op": "swap", "i": 0, "j": 6})", 400},
        {"negative position", c + "/edit", R"({"op": "delete", "i": -1})", 400},
        {"unknown photo", c + "/edit", R"({"op": "replace", "i": 0, "photo": "p99"})", 404},
        {"unknown collage", "/api/collages/c99/edit", R"({"op": "swap", "i": 0, "j": 1})", 404},
        {"unknown collage undo", "/api/collages/nope/undo", "{}", 404},
        {"create without photos", "/api/collages", R"({"width": 100})", 400},
        {"create with one photo", "/api/collages", R"({"photos": ["p1"]})", 400},
        {"create with an unknown photo", "/api/collages", R"({"photos": ["p1", "p77"]})", 404},
        {"create with a bad size", "/api/collages", R"({"photos": ["p1", "p2"], "width": 0})", 400},
        {"create with a bad count", "/api/collages", R"({"photos": ["p1", "p2"], "count": 5})", 400},
        {"create with a bad display", "/api/collages", R"({"photos": ["p1", "p2"], "display": {"width": -3, "height": 9}})", 400},
        {"create with a bad switch", "/api/collages", R"({"photos": ["p1", "p2"], "faces": "no"})", 400},
        {"create with a bad layout", "/api/collages", R"({"photos": ["p1", "p2"], "layout": "mosaic"})", 400},
        {"pick without a folder", "/api/folder/pick", R"({"names": ["a.jpg"]})", 404},
        {"photos not as multipart", "/api/photos", "{}", 400},
        {"a very long request", "/api/collages", "[" + std::string(100000, ' ') + "]", 413},
        {"open not as multipart", "/api/open", "{}", 400},
    };
    for (const Case& test : cases) {
        // The loop uses EXPECT, so one wrong reply does not hide the cases after it; the text in
        // what tells them apart.
        const StudioReply reply = studio.Post(test.path, test.body);
        EXPECT_EQ(reply.status, test.status) << test.what << ": " << reply.body;
        EXPECT_FALSE(reply.Error().empty()) << test.what << ": " << reply.body;
    }
    for (const std::string& path : std::vector<std::string>{"/api/collages/c99", "/api/collages/c99/preview", "/api/nothing",
                                    c + "/download?format=gif"}) {
        const StudioReply reply = studio.Get(path);
        // For these reads any client error will do; a 5xx status would mean that the server itself
        // failed on the request.
        EXPECT_GE(reply.status, 400) << path;
        EXPECT_LT(reply.status, 500) << path;
        EXPECT_FALSE(reply.Error().empty()) << path << ": " << reply.body;
    }
    EXPECT_EQ(studio.Delete("/api/collages/c99").status, 404);
    // The display size is checked when the request arrives: a width of 0 gives 400 at once, before
    // the one-byte file could be opened and found wanting.
    const StudioReply badDisplay = studio.Upload("/api/open?width=0&height=9", "file", {{"c.png", "x"}});
    EXPECT_EQ(badDisplay.status, 400) << badDisplay.body;
    // A collage file without a description, and one whose photos the studio does not hold.
    const StudioReply plain = studio.Upload("/api/open", "file", {{"x.jpg", FileBytes(kPhotos + "/messi5.jpg")}});
    // A readable photo is accepted for opening, and the failure shows up later in the state,
    // together with an error text.
    ASSERT_EQ(plain.status, 202);
    const json refused = studio.AwaitReady(plain.Json()["id"]);
    EXPECT_EQ(refused.value("state", ""), "failed");
    EXPECT_FALSE(refused["error"].get<std::string>().empty());
    // The collage is untouched by all of it.
    EXPECT_EQ(Placement(studio.Get(c).Json()), Placement(status));
}

// Queues two more collages while one is open, then reads and edits the open one from six threads.
// Requests on the finished collage must be answered while others are waiting to be made.
TEST_F(StudioApi, AnswersConcurrentRequestsAndMakesCollagesOneAtATime) {
    const json first = MakeReady();
    const std::string id = first["id"];
    const StudioReply second = studio.Post("/api/collages", json({{"photos", ids}}).dump());
    const StudioReply third = studio.Post("/api/collages", json({{"photos", ids}}).dump());
    EXPECT_EQ(third.Json().value("state", ""), "waiting");   // the second is being made
    // The threads add to this at the same time, so it has to be atomic.
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Odd t reads and even t edits, which makes three reads and three swaps. The lambda
            // copies t, because the loop goes on changing it while the threads run.
            StudioReply reply = t % 2 ? studio.Get("/api/collages/" + id)
                                      : studio.Post("/api/collages/" + id + "/edit", R"({"op": "swap", "i": 0, "j": 2})");
            if (reply.status == 200) ++answered;
        });
    // Joining comes before the checks: it completes the count and ends the use of the local
    // variables that the threads hold by reference.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, 6);
    const json edited = studio.Get("/api/collages/" + id).Json();
    // The count of 3 shows that no concurrent edit was lost. An odd number of equal swaps amounts
    // to one swap, so record 0 holds the photo that began at position 2.
    EXPECT_EQ(edited["undo"], 3);
    EXPECT_EQ(Records(edited)[0]["path"], Records(first)[2]["path"]);   // three swaps of the same pair
    // Both queued collages must still finish, whatever happened to the open one in the meantime.
    EXPECT_EQ(studio.AwaitReady(second.Json()["id"]).value("state", ""), "ready");
    EXPECT_EQ(studio.AwaitReady(third.Json()["id"]).value("state", ""), "ready");
}

TEST_F(StudioApi, StoresUploadsUnderGeneratedNamesInAPrivateFolderRemovedOnStop) {
    const StudioReply reply = studio.Upload("/api/photos", "photo", {{"../../evil name.jpg", FileBytes(kPhotos + "/fruits.jpg")}});
    ASSERT_EQ(reply.status, 201) << reply.body;
    // The name that was sent lives on as a label in the reply, while the checks below look for it
    // on disk and must not find it.
    EXPECT_EQ(reply.Json()["photos"][0]["name"], "../../evil name.jpg");
    // The path is copied before the server stops, because it is needed afterwards to see that the
    // folder is gone.
    const std::string folder = studio.Server().PrivateFolder();
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: 0700 gives access to
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(stat((folder + "/evil name.jpg").c_str(), &info), 0);
    EXPECT_NE(stat("/tmp/evil name.jpg", &info), 0);
    // Stopping by hand lets the test look at the disk afterwards; waiting for the client's
    // destructor would be too late.
    studio.Server().Stop();
    EXPECT_NE(stat(folder.c_str(), &info), 0);
}

}  // namespace

// Runs into the limits one after another on the same server, so the order of the uploads matters.
// Photos that were accepted count towards the total, and the refused ones must not.
TEST(StudioLimits, HoldsEveryUploadToItsSizeTotalAndCountAndChecksItDecodes) {
    StudioConfig config;
    config.limits.photoBytes = 100000;   // messi5.jpg is 74 KB, basketball1.png 330 KB
    config.limits.totalBytes = 180000;
    config.limits.photoCount = 3;
    StudioClient studio(config);
    ASSERT_TRUE(studio.Started());
    const std::string small = FileBytes(kPhotos + "/messi5.jpg");
    // At 330 KB this photo is over the limit of 100000 bytes. Had it counted towards the total of
    // 180000, the two uploads accepted below would be refused too.
    EXPECT_EQ(studio.Upload("/api/photos", "photo", {{"big.png", FileBytes(kPhotos + "/basketball1.png")}}).status, 413);
    // 5000 bytes pass the size limits, so the refusal comes from decoding: 415, with the file
    // named in the message.
    const StudioReply notPhoto = studio.Upload("/api/photos", "photo", {{"notes.jpg", std::string(5000, 'x')}});
    EXPECT_EQ(notPhoto.status, 415);
    EXPECT_NE(notPhoto.Error().find("notes.jpg"), std::string::npos) << notPhoto.body;
    // Two photos of 74 KB make about 148 KB, which fits the total; the third one below would bring
    // it to about 222 KB.
    EXPECT_EQ(studio.Upload("/api/photos", "photo", {{"a.jpg", small}, {"b.jpg", small}}).status, 201);
    const StudioReply total = studio.Upload("/api/photos", "photo", {{"c.jpg", small}});
    EXPECT_EQ(total.status, 413);
    EXPECT_FALSE(total.Error().empty());
    // One request with four photos, one more than photoCount.
    EXPECT_EQ(studio.Upload("/api/photos", "photo", {{"d.jpg", small}, {"e.jpg", small}, {"f.jpg", small}, {"g.jpg", small}}).status,
              413);
    // These bytes are no image either, but the size is judged first, so the answer is 413 and not
    // 415.
    EXPECT_EQ(studio.Upload("/api/photos", "photo", {{"huge.jpg", std::string(200000, 'x')}}).status, 413);
}

TEST(StudioIdle, ClosesCollagesIdleForTheIdleTimeAndRemovesTheirFiles) {
    StudioConfig config;
    // Long enough that uploads and making, slow under the sanitizers on a busy
    // machine, are not idle before the collage is shown.
    config.idle = std::chrono::milliseconds(2500);
    StudioClient studio(config);
    ASSERT_TRUE(studio.Started());
    const json status = studio.Make(studio.UploadSamples({"messi5.jpg", "fruits.jpg"}));
    ASSERT_EQ(status.value("state", ""), "ready") << status.dump();
    // The sleep outlasts the idle time by 3500 ms, which leaves room for the closing itself to
    // take place.
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    EXPECT_EQ(studio.Get("/api/collages/" + std::string(status["id"])).status, 404);
    // The option -A lists dot files as well, so leftovers with such names would show up too.
    const ProcessResult listing = RunProcess("/bin/ls", {"-A", studio.Server().PrivateFolder()});
    EXPECT_EQ(listing.out, "");
}

// Fills a folder with one real photo, one text file and one link to a photo elsewhere. Only the
// real photo may be listed, shown or picked.
TEST(StudioFolderApi, OffersOnlyImageFilesInsideTheFolder) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char root[] = "/tmp/plexa-studio-dir-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string dir = root;
    std::ofstream(dir + "/a.jpg", std::ios::binary) << FileBytes(kPhotos + "/fruits.jpg");
    std::ofstream(dir + "/notes.txt") << "not a photo";
    // The link has an image's name and leads to a readable photo, so what rules it out is that its
    // target lies outside the folder.
    ASSERT_EQ(symlink((kPhotos + "/messi5.jpg").c_str(), (dir + "/outside.jpg").c_str()), 0);
    StudioConfig config;
    config.folder = dir;
    StudioClient studio(config);
    ASSERT_TRUE(studio.Started());
    const json listing = studio.Get("/api/folder").Json();
    EXPECT_EQ(listing["enabled"], true);
    EXPECT_EQ(listing["photos"], json({"a.jpg"}));
    EXPECT_EQ(studio.Get("/api/folder/photo?name=a.jpg").status, 200);
    // The names stand for a link out of the folder, a file that is no image, a path that climbs
    // out, an absolute path and a file that does not exist. They get the same 404 from both
    // requests.
    for (const char* name : {"outside.jpg", "notes.txt", "../plexa-studio-dir/a.jpg", "/etc/passwd", "missing.jpg"}) {
        EXPECT_EQ(studio.Get(std::string("/api/folder/photo?name=") + name).status, 404) << name;
        const StudioReply pick = studio.Post("/api/folder/pick", json({{"names", {name}}}).dump());
        EXPECT_EQ(pick.status, 404) << name;
        EXPECT_FALSE(pick.Error().empty());
    }
    // A pick is answered like an upload, with 201 and a list of the photos taken in.
    const StudioReply picked = studio.Post("/api/folder/pick", R"({"names": ["a.jpg"]})");
    ASSERT_EQ(picked.status, 201) << picked.body;
    EXPECT_EQ(picked.Json()["photos"][0]["name"], "a.jpg");
    // rm removes the link itself and does not follow it, so the sample photo it points to stays.
    RunProcess("/bin/rm", {"-rf", dir});
}

TEST(StudioFolderApi, ReopensACollageOfTheToolWhosePhotosLieInTheFolder) {
    // The empty file only supplies a path with the right extension, and the tool writes the
    // collage over it.
    const std::string out = WriteTemporary("", ".jpg");
    const ProcessResult made = RunProcess(PLEXA_TOOL, {"create", kPhotos + "/messi5.jpg", kPhotos + "/fruits.jpg",
                                                       kPhotos + "/building.jpg", "-o", out, "-q"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    {
        // This studio has neither a folder nor uploads, so it cannot find the photos the collage
        // refers to and opening fails. The same file succeeds below once the folder is set.
        StudioClient elsewhere;
        const StudioReply opened = elsewhere.Upload("/api/open", "file", {{"c.jpg", FileBytes(out)}});
        EXPECT_EQ(elsewhere.AwaitReady(opened.Json()["id"]).value("state", ""), "failed");
    }
    StudioConfig config;
    config.folder = kPhotos;
    StudioClient studio(config);
    const StudioReply opened = studio.Upload("/api/open", "file", {{"c.jpg", FileBytes(out)}});
    const json status = studio.AwaitReady(opened.Json()["id"]);
    ASSERT_EQ(status.value("state", ""), "ready") << status.dump();
    EXPECT_EQ(Records(status).size(), 3u);
    // The tool was given full paths, but the records show bare file names without a slash.
    EXPECT_EQ(Records(status)[0]["path"].get<std::string>().find('/'), std::string::npos);
    std::remove(out.c_str());
}

TEST(StudioCommandLine, ParsesServeArgumentsAndTellsLoopbackAddresses) {
    StudioConfig config;
    std::string error;
    ASSERT_TRUE(ParseServeCommandLine({"--port", "8123", "--host", "0.0.0.0", "--dir", "/tmp"}, config, error));
    EXPECT_EQ(config.port, 8123);
    EXPECT_EQ(config.host, "0.0.0.0");
    EXPECT_EQ(config.folder, "/tmp");
    // The cases cover a port above 65535, a port that is no number, three options without their
    // value, an unknown option and a stray file name. Each is parsed into its own configuration.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port", "x"}, {"--port"}, {"--host"}, {"--dir"}, {"--color"}, {"photo.jpg"}}) {
        StudioConfig ignored;
        EXPECT_FALSE(ParseServeCommandLine(bad, ignored, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"0.0.0.0", "192.168.1.5", "::", "example.org"}) EXPECT_FALSE(IsLoopbackHost(host)) << host;
    // The missing folder is noticed by Start and not by the constructor, and the message has to
    // name it.
    StudioServer missing(StudioConfig{"127.0.0.1", 0, "/no/such/folder", {}, std::chrono::hours(1)});
    EXPECT_FALSE(missing.Start(error));
    EXPECT_NE(error.find("/no/such/folder"), std::string::npos);
}

// Runs the tool as a separate process, because the exit code, the printed address and the files
// left after an interrupt can be observed only from outside.
TEST(StudioCommandLine, ServesUntilInterruptedWarnsOffLoopbackAndLeavesNoFilesBehind) {
    char folder[] = "/tmp/plexa-studio-tmpdir-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct Case {
        const char* host;
        bool warns;
    };
    for (const Case& test : {Case{"127.0.0.1", false}, Case{"0.0.0.0", true}}) {
        // env points TMPDIR at the test's folder, so the server's private folder appears there.
        // timeout sends SIGINT after 2 seconds, and --preserve-status passes on the tool's own
        // exit code instead of 124.
        const ProcessResult run = RunProcess("/usr/bin/env", {std::string("TMPDIR=") + folder, "/usr/bin/timeout",
                                                              "--preserve-status", "-s", "INT", "2", PLEXA_TOOL,
                                                              "serve", "--host", test.host});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Position 0 means that the output begins with this text; the port after the colon varies
        // and is not compared.
        EXPECT_EQ(run.out.find(std::string("plexa: studio at http://") + test.host + ":"), 0u) << run.out;
        EXPECT_EQ(run.err.find("warning") != std::string::npos, test.warns) << run.err;
        EXPECT_EQ(RunProcess("/bin/ls", {"-A", folder}).out, "") << "the private folder outlived the server";
    }
    // A bad argument ends with exit code 2, unlike the 1 returned below when the studio program
    // cannot be started.
    EXPECT_EQ(RunProcess(PLEXA_TOOL, {"serve", "--port", "99999"}).exitCode, 2);
    // The tool runs the studio program beside it; without one it says so.
    const std::string alone = std::string(folder) + "/plexa";
    // The copy sits alone in the folder, with no studio program next to it.
    ASSERT_EQ(RunProcess("/bin/cp", {PLEXA_TOOL, alone}).exitCode, 0);
    const ProcessResult missing = RunProcess(alone, {"serve"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot start the studio"), std::string::npos) << missing.err;
    // rmdir at the end removes only an empty directory, so the copy has to go first.
    std::remove(alone.c_str());
    const ProcessResult help = RunProcess(PLEXA_TOOL, {"serve", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: plexa serve"), std::string::npos);
    rmdir(folder);
}

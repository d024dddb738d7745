// ROI selection through its public operation: the pool of four workers, the
// face rules and the orientation counts.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "ThreadStarts.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "ranking/TIVImgRankerEdgeFilter.h"
#include "roi/TIVROISelector.h"

namespace {

const std::vector<int> kGrey = {90, 90, 90, 255};
const std::vector<int> kWhite = {250, 250, 250, 255};

// Records which thread wrote each log line, for as long as it lives.
class ThreadLog {
public:
    // The sink is a plain function without an object, so the lines are kept in statics. Clearing
    // them drops what an earlier test logged; two logs must not live at the same time.
    ThreadLog() {
        std::lock_guard<std::mutex> lock(sMutex);
        sLines.clear();
        TIVSetLogSink(Collect);
    }
    // Puts a sink that ignores its input in place, so lines written after the log's life are no
    // longer collected.
    ~ThreadLog() { TIVSetLogSink(Drop); }

    // Thread of the line that stored `path`'s edge-projection result; one line per path expected.
    std::map<std::string, std::thread::id> ResultThreads() const {
        // Has to match the logged text exactly, including the two spaces, or no result is found.
        const std::string prefix = "CoreMsg:TIVUpdateROIResult  ROI of NON FACE image ";
        std::map<std::string, std::thread::id> threads;
        std::lock_guard<std::mutex> lock(sMutex);
        for (const auto& line : sLines) {
            if (line.second.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = line.second.substr(prefix.size());
            // The path ends at the next space, so test images need names without spaces. A second
            // line for the same path would replace the first.
            threads[rest.substr(0, rest.find(' '))] = line.first;
        }
        return threads;
    }

private:
    static void Collect(int, const char*, const char* line) {
        std::lock_guard<std::mutex> lock(sMutex);
        // The sink runs on the thread that writes the line, which is why the current thread id
        // identifies the worker. The lock is needed because several workers may log at once.
        sLines.emplace_back(std::this_thread::get_id(), line);
    }
    static void Drop(int, const char*, const char*) {}

    static std::mutex sMutex;
    static std::vector<std::pair<std::thread::id, std::string>> sLines;
};

std::mutex ThreadLog::sMutex;
std::vector<std::pair<std::thread::id, std::string>> ThreadLog::sLines;

// A grey photo with a band of fine white stripes, so that the edge search
// finds a subject there.
TIVImageInfoUnit* AddBusyPhoto(RoiModel& model, const std::string& path, int width, int height,
                               const std::vector<int>& ground = kGrey) {
    TIVImageInfoUnit* image = model.AddImage(path, width, height);
    FillImage(image, TIV_PIXEL_FORMAT_ARGB8888, ground);
    // Every second column is white in a band a fifth of the width, starting at the middle: in a
    // 120 wide photo, the even columns from 60 to 82, over the full height.
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width / 2 + width / 5; x += 2) SetPixel(image, x, y, kWhite);
    return image;
}

// A photo whose ROI an earlier stage already found.
TIVImageInfoUnit* AddFinishedPhoto(RoiModel& model, const std::string& path,
                                   const TIVImgWindowDimension& roi, float aspect) {
    TIVImageInfoUnit* image = model.AddImage(path, 2000, 2000);
    SetRoi(image, roi);
    // Replaces the ratio SetRoi has just worked out, so a case can use a ratio that differs from
    // the ROI's own shape. It must come after SetRoi.
    image->m_fRoiAspectRatio = aspect;
    image->m_bRoiExtracted = true;
    return image;
}

struct EdgeResult {
    Box roi;
    int score;
};

// What the edge-projection search alone gives for `image`.
EdgeResult SearchEdges(TIVConfig* config, TIVImageInfoUnit* image) {
    // Runs the filter directly on the test's thread, without pool or selector, to give a reference
    // for the selector's results.
    TIVImgRankerEdgeFilter filter(config);
    TIVImgWindowDimension roi;
    TIVImgWindowDimension core;
    TIVCollectionUtility* candidates = RectList({});
    float density = 0.0f;
    filter.TIVExtractROI(image, &roi, &core, candidates, &density);
    // Any candidate at all means a score of 100, none means 0, which is the score the tests expect
    // the selector to store.
    const EdgeResult result{BoxOf(roi), candidates->TIVGetCount() > 0 ? 100 : 0};
    TIVDeleteList(candidates);
    return result;
}

struct Counts {
    int portrait, landscape, square;
    bool operator==(const Counts& o) const {
        return portrait == o.portrait && landscape == o.landscape && square == o.square;
    }
};

Counts CountsOf(const TIVImageAnalysisInfo& info) {
    return {info.m_nPortraitCount, info.m_nLandscapeCount, info.m_nSquareCount};
}

}  // namespace

TEST(SelectRoi, EdgeSearchesGoRoundRobinToFourWorkersThatAreAllJoined) {
    RoiModel model;
    // Five photos for four workers: the fifth has to wrap round to the worker that had the first.
    for (int k = 0; k < 5; ++k) AddBusyPhoto(model, "photo" + std::to_string(k), 120, 80);
    auto config = MakeConfig(5, 1200, 800, false);
    TIVROISelector selector(config.get());
    // Taken before the selection starts its workers, so a thread left behind would show as a
    // higher count afterwards.
    const int threadsBefore = SettledThreadCount();
    ThreadLog log;

    ASSERT_EQ(selector.SelectROI(&model.info), 1);

    EXPECT_LE(ThreadCountSettlingAt(threadsBefore), threadsBefore);
    EXPECT_EQ(TIVROISelector::gRemainingFDCount.load(), 0);
    std::map<std::string, std::thread::id> threads = log.ResultThreads();
    ASSERT_EQ(threads.size(), 5u);
    // Compares all six pairs of the first four photos; each must have run on a different thread.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(threads["photo" + std::to_string(a)], threads["photo" + std::to_string(b)]);
    EXPECT_EQ(threads["photo4"], threads["photo0"]);
    // The searches must run on the workers, not on the thread that called SelectROI.
    EXPECT_NE(threads["photo0"], std::this_thread::get_id());
}

TEST(SelectRoi, WithoutFaceDetectionEveryImageGetsItsEdgeSearchResult) {
    RoiModel model;
    AddBusyPhoto(model, "busy", 320, 200);
    TIVImageInfoUnit* faced = AddBusyPhoto(model, "faced", 200, 300);
    // Detection is off in this test, so this face must not matter: the ROI and score are still
    // expected to be those of the edge search.
    SetFaces(faced, {Rect(10, 10, 50, 50)});
    model.AddImage("plain", 100, 100);
    FillImage(model.Image(2), TIV_PIXEL_FORMAT_ARGB8888, kGrey);
    auto config = MakeConfig(3, 1200, 800, false);
    std::vector<EdgeResult> expected;
    // The references are computed before SelectROI, because the selection writes to the same image
    // records.
    for (int k = 0; k < 3; ++k) expected.push_back(SearchEdges(config.get(), model.Image(k)));
    TIVROISelector selector(config.get());
    ThreadLog log;

    ASSERT_EQ(selector.SelectROI(&model.info), 1);

    EXPECT_EQ(log.ResultThreads().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        TIVImageInfoUnit* image = model.Image(k);
        EXPECT_EQ(RoiOf(image), expected[k].roi) << image->m_pFilePath;
        EXPECT_EQ(Score(image), expected[k].score) << image->m_pFilePath;
        EXPECT_FLOAT_EQ(image->m_fRoiAspectRatio,
                        static_cast<float>(expected[k].roi.width) / expected[k].roi.height);
    }
    EXPECT_EQ(expected[0].score, 100);   // the block is found as the subject
    EXPECT_EQ(expected[2].score, 0);     // a uniform photo has none
}

TEST(SelectRoi, FacesGiveTheRoiUnlessALoneSmallFaceShowsNoSkin) {
    RoiModel model;
    // Context boxes over 90 % of the photo: the whole photo, faces kept.
    TIVImageInfoUnit* large = model.AddImage("large", 640, 320);
    SetFaces(large, {Rect(200, 50, 160, 100)});
    // 20 x 20 is 0.2 % of the frame and the photo is blue, not skin: an edge ROI instead.
    TIVImageInfoUnit* small = AddBusyPhoto(model, "small", 640, 320, {40, 60, 200, 255});
    SetFaces(small, {Rect(300, 150, 20, 20)});
    // Found by an earlier stage: kept as it is.
    TIVImageInfoUnit* done = AddFinishedPhoto(model, "finished", Rect(5, 6, 70, 80), 70.0f / 80);
    auto config = MakeConfig(3, 1200, 800, true);
    // Searched before the selection changes the record. The small face is expected to end with
    // exactly this ROI and score.
    const EdgeResult smallEdges = SearchEdges(config.get(), small);
    TIVROISelector selector(config.get());
    ThreadLog log;

    ASSERT_EQ(selector.SelectROI(&model.info), 1);

    EXPECT_EQ(RoiOf(large), (Box{0, 0, 640, 320}));
    EXPECT_EQ(Score(large), 1);
    // The 160 x 100 face at (200, 50) gains 40 on the left, right and top and nothing below: x 200
    // - 40 = 160, y 50 - 40 = 10, width 160 + 80 = 240, height 100 + 40 = 140.
    EXPECT_EQ(Faces(large), (std::vector<Box>{{160, 10, 240, 140}}));
    EXPECT_EQ(FixedFaces(large), (std::vector<Box>{{160, 10, 240, 140}}));
    EXPECT_EQ(RoiOf(small), smallEdges.roi);
    EXPECT_EQ(Score(small), smallEdges.score);
    EXPECT_EQ(RoiOf(done), (Box{5, 6, 70, 80}));
    // No faces were set on this image, so its score began at 0; the 1 comes from the selection,
    // although the ROI is kept.
    EXPECT_EQ(Score(done), 1);
    const std::map<std::string, std::thread::id> threads = log.ResultThreads();
    // Only the small face led to an edge search; the large one took its ROI from the face, and the
    // finished one needed no search.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count("small"), 1u);
}

TEST(SelectRoi, AFailedEdgeSearchGivesTheWholeImage) {
    RoiModel model;
    TIVImageInfoUnit* image = model.AddImage("grey8", 100, 80);
    FillImage(image, TIV_PIXEL_FORMAT_GREY8, {90});   // a format the search refuses
    auto config = MakeConfig(1, 1200, 800, false);
    TIVROISelector selector(config.get());
    ASSERT_EQ(selector.SelectROI(&model.info), 1);
    EXPECT_EQ(RoiOf(image), (Box{0, 0, 100, 80}));
    // The fallback sets the ratio as well: 100 / 80 = 1.25. With no candidate found, the score is
    // 0.
    EXPECT_FLOAT_EQ(image->m_fRoiAspectRatio, 1.25f);
    EXPECT_EQ(Score(image), 0);
}

TEST(SelectRoi, ImagesAreCountedTallWideOrSquareByTheCanvasShape) {
    enum Kind { TALL, WIDE, SQUARE };
    struct Case {
        int width, height;
        float aspect;
        Kind kind;
    };
    // The ratios lie on both sides of limits that depend on the canvas. The wide canvas counts
    // 0.85 as square and 0.84 as tall; the tall canvas has square from 0.7 to 1.0, the square
    // canvas from 0.8 to 1.7, with both ends included.
    const Case cases[] = {
        {1600, 1200, 1.4f, WIDE},  {1600, 1200, 1.0f, SQUARE}, {1600, 1200, 0.85f, SQUARE},
        {1600, 1200, 0.84f, TALL}, {900, 1600, 1.01f, WIDE},   {900, 1600, 1.0f, SQUARE},
        {900, 1600, 0.7f, SQUARE}, {900, 1600, 0.69f, TALL},   {1000, 1000, 1.71f, WIDE},
        {1000, 1000, 1.7f, SQUARE}, {1000, 1000, 0.8f, SQUARE}, {1000, 1000, 0.79f, TALL},
    };
    for (const Case& c : cases) {
        RoiModel model;
        // The ROI is 1000 x 1000 in every case and only the stored ratio varies, so the count must
        // follow the ratio, not the rectangle.
        AddFinishedPhoto(model, "photo", Rect(0, 0, 1000, 1000), c.aspect);
        auto config = MakeConfig(1, c.width, c.height, true);
        TIVROISelector selector(config.get());
        ASSERT_EQ(selector.SelectROI(&model.info), 1);
        // Each comparison gives 0 or 1, so exactly one of the three counts is expected to be 1.
        const Counts expected{c.kind == TALL, c.kind == WIDE, c.kind == SQUARE};
        EXPECT_EQ(CountsOf(model.info), expected)
            << c.width << " x " << c.height << " ratio " << c.aspect;
    }
}

TEST(SelectRoi, SmallSquareCollagesWithOneTallImageNarrowTheWideRois) {
    // Without faces the ROI moves in by half the new width: 400 x 300 at
    // x 0 becomes 210 wide at x 105.
    {
        RoiModel model;
        TIVImageInfoUnit* wide = AddFinishedPhoto(model, "wide", Rect(0, 0, 400, 300), 400.0f / 300);
        // AddFinishedPhoto makes photos 2000 wide; at 400 the ROI spans the whole width. The
        // narrowed ROI is 300 * 0.7 = 210 wide and starts at 210 / 2 = 105, so it ends at 315,
        // inside the photo.
        wide->m_nImgWidth = 400;
        AddFinishedPhoto(model, "tall", Rect(0, 0, 200, 400), 0.5f);
        AddFinishedPhoto(model, "square", Rect(0, 0, 300, 300), 1.0f);
        auto config = MakeConfig(3, 600, 600, false);
        TIVROISelector selector(config.get());
        ASSERT_EQ(selector.SelectROI(&model.info), 1);
        EXPECT_EQ(RoiOf(wide), (Box{105, 0, 210, 300}));
        EXPECT_FLOAT_EQ(wide->m_fRoiAspectRatio, 0.7f);
        // On a square canvas the wide image's 1.33 counts as square, which makes two squares and
        // one tall. Its new ratio of 0.7 would count as tall if the images were counted again.
        EXPECT_EQ(CountsOf(model.info), (Counts{1, 0, 2}));   // not recounted
        EXPECT_EQ(RoiOf(model.Image(2)), (Box{0, 0, 300, 300}));
    }
    // With faces it starts at the first face, but never past the photo's right edge.
    {
        RoiModel model;
        TIVImageInfoUnit* group = model.AddImage("group", 640, 320);
        // The right-hand face comes first in the list on purpose: the ROI is placed by the first
        // face, not by the leftmost.
        SetFaces(group, {Rect(480, 50, 160, 100), Rect(0, 50, 160, 100)});
        AddFinishedPhoto(model, "tall", Rect(0, 0, 200, 400), 0.5f);
        auto config = MakeConfig(2, 600, 600, true);
        TIVROISelector selector(config.get());
        ASSERT_EQ(selector.SelectROI(&model.info), 1);
        // The first face starts at 440: 440 + 224 would pass 640.
        EXPECT_EQ(RoiOf(group), (Box{416, 0, 224, 320}));
    }
}

TEST(SelectRoi, AWorkerThatCannotStartFailsTheSelectionWithoutLeavingThreads) {
    RoiModel model;
    AddBusyPhoto(model, "photo", 120, 80);
    auto config = MakeConfig(1, 1200, 800, false);
    TIVROISelector selector(config.get());
    const int threadsBefore = SettledThreadCount();
    // Lets two thread starts through, so the selection fails with part of its pool already running
    // and has to end those workers itself.
    RefuseThreadStartsAfter(2);
    const int result = selector.SelectROI(&model.info);
    // Lifted before the checks, so that a failing one cannot leave later tests unable to start
    // threads.
    RefuseThreadStartsAfter(-1);
    EXPECT_EQ(result, -2);
    EXPECT_LE(ThreadCountSettlingAt(threadsBefore), threadsBefore);
    // The counter is static and shared by all selections, so a failed one must leave it at zero
    // too.
    EXPECT_EQ(TIVROISelector::gRemainingFDCount.load(), 0);
    // The selection failed before any result was stored, so the photo still has no ROI.
    EXPECT_EQ(model.Image(0)->m_pFinalROIDimension, nullptr);
}

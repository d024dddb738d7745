// The host's own Haar cascade search finds exactly the windows OpenCV's
// CascadeClassifier finds with the same settings, one window at a time and
// eight at a time; its grouping is OpenCV's; and it refuses files that hold no
// cascade of upright Haar stumps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "HostFixtures.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/faces/TIVFaceDetector.h"

namespace {

using Evaluation = TIVFaceCascade::Evaluation;

// Orders by left edge, top edge, width, then height. That covers all four fields, so two lists of
// the same windows compare equal in whatever order they were found, and a window found twice stays
// as two equal neighbours. The binary search in the regions test relies on this same order.
std::vector<cv::Rect> Sorted(std::vector<cv::Rect> windows) {
    std::sort(windows.begin(), windows.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return windows;
}

// The grey, equalised search image the host makes of a sample photo, with its
// long side reduced to `longSide` (0: as it is).
cv::Mat SearchImage(const std::string& name, int longSide) {
    // `reduced` starts out sharing these pixels. An image that needs no shrinking therefore goes
    // to the equalisation uncopied, which writes to a Mat of its own.
    const cv::Mat grey = cv::imread(SamplePhoto(name), cv::IMREAD_GRAYSCALE);
    cv::Mat reduced = grey;
    // The longer side decides: 1280 by 960 with `longSide` 640 gives 0.5, so 640 by 480. An image
    // already smaller gives a factor above 1 and is left at its size, not enlarged.
    const double scale = longSide > 0 ? static_cast<double>(longSide) / std::max(grey.cols, grey.rows) : 1.0;
    if (scale < 1.0) cv::resize(grey, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::Mat equalised;
    cv::equalizeHist(reduced, equalised);
    return equalised;
}

// The fixed seed gives the same pixels on each run, so a mismatch can be reproduced. The upper
// bound of the fill is exclusive: levels run from 0 to 255.
cv::Mat Noise(cv::Size size, unsigned seed) {
    cv::Mat noise(size, CV_8UC1);
    cv::RNG random(seed);
    random.fill(noise, cv::RNG::UNIFORM, 0, 256);
    return noise;
}

// Returns the reference list. It is sorted because OpenCV may search in parallel, which leaves the
// order of its raw windows open.
std::vector<cv::Rect> OpenCvWindows(cv::CascadeClassifier& classifier, const cv::Mat& grey, double step,
                                    cv::Size smallest) {
    std::vector<cv::Rect> windows;
    classifier.detectMultiScale(grey, windows, step, 0, 0, smallest);   // 0 neighbours: ungrouped
    return Sorted(windows);
}

// Mirrors `OpenCvWindows`: `smallest` and `step` act only through the scale list, which is then
// searched from its first entry to its last.
std::vector<cv::Rect> HostWindows(const TIVFaceCascade& cascade, const cv::Mat& grey, double step,
                                  cv::Size smallest, Evaluation evaluation) {
    const std::vector<float> scales = cascade.Scales(grey.size(), step, smallest);
    std::vector<cv::Rect> windows;
    cascade.Candidates(grey, scales, 0, scales.size(), &windows, evaluation);
    return Sorted(windows);
}

// A file that cannot be opened gives an empty string rather than an error, so callers notice
// through a later check on the text or on the loaded cascade.
std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the text is on file before a
// caller loads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small cascade file of one stage of one stump on the features given.
std::string TinyCascade(const std::string& stump, const std::string& features) {
    // A stump reads: left branch, right branch, feature index, threshold. The leaves are -1 and 1
    // and the stage threshold is -1, so neither leaf's sum falls below it. A test that needs
    // windows refused has to raise the stage threshold.
    return "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade type_id=\"opencv-cascade-classifier\">"
           "<stageType>BOOST</stageType><featureType>HAAR</featureType><height>20</height><width>20</width>"
           "<stageParams><maxWeakCount>1</maxWeakCount></stageParams>"
           "<featureParams><maxCatCount>0</maxCatCount></featureParams><stageNum>1</stageNum>"
           "<stages><_><maxWeakCount>1</maxWeakCount><stageThreshold>-1.</stageThreshold><weakClassifiers>"
           "<_><internalNodes>" + stump + "</internalNodes><leafValues>-1. 1.</leafValues></_>"
           "</weakClassifiers></_></stages><features>" + features + "</features></cascade>\n</opencv_storage>\n";
}

// Changes the first occurrence only. `from` must occur in the text: otherwise `find` gives npos
// and `replace` throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// `depth` elements, each inside the one before.
std::string Nested(int depth) {
    // A depth of 2 gives <a><a></a></a>: the tags balance at any depth.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// The left half of the 20 by 20 window weighs -1 and the right half 1, so the feature is the right
// half's sum less the left's, and 0 on flat grey.
const char* const kFeature = "<_><rects><_>0 0 10 20 -1.</_><_>10 0 10 20 1.</_></rects></_>";

}  // namespace

// OpenCV's sorted windows are worked out once per image, and both evaluations of the host's
// cascade must reproduce that list exactly, with no tolerance in position or size.
TEST(FaceCascade, FindsExactlyTheWindowsOpenCvFinds) {
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(cascade, nullptr);
    EXPECT_EQ(cascade->Window(), cv::Size(20, 20));
    cv::CascadeClassifier classifier(TIVFaceDetector::kDefaultCascade);
    ASSERT_FALSE(classifier.empty());
    struct Case {
        std::string name;
        cv::Mat grey;
        double step;
        cv::Size smallest;
    };
    // The last rows are the edge cases. Flat grey has no contrast; 20 by 20 holds the trained
    // window at a single position; 19 columns hold none, so both lists must be empty. Odd widths
    // such as 333 and 157 are no multiple of eight, which leaves a remainder for a search of eight
    // windows at a time. The crop is cloned so that its rows lie together instead of keeping the
    // whole photo's row stride.
    const Case cases[] = {
        {"messi5 as the host searches it", SearchImage("messi5.jpg", 640), 1.2, {24, 24}},
        {"basketball1", SearchImage("basketball1.png", 640), 1.2, {24, 24}},
        {"building reduced to 640", SearchImage("building.jpg", 640), 1.2, {24, 24}},
        {"leuvenA reduced to 640", SearchImage("leuvenA.jpg", 640), 1.2, {24, 24}},
        {"baboon reduced to 400", SearchImage("baboon.jpg", 400), 1.2, {24, 24}},
        {"basketball2 at 10% steps from the trained window", SearchImage("basketball2.png", 320), 1.1, {0, 0}},
        {"messi5 odd crop", SearchImage("messi5.jpg", 0)(cv::Rect(101, 37, 333, 211)).clone(), 1.2, {24, 24}},
        {"noise", Noise({157, 93}, 3), 1.2, {24, 24}},
        {"flat grey", cv::Mat(150, 200, CV_8UC1, cv::Scalar(128)), 1.2, {24, 24}},
        {"one window", Noise({20, 20}, 5), 1.2, {0, 0}},
        {"under the window", Noise({19, 40}, 7), 1.2, {0, 0}},
    };
    // Two empty lists are equal too, so the windows are counted to show that the comparisons had
    // something to compare.
    size_t found = 0;
    for (const Case& c : cases) {
        const std::vector<cv::Rect> expected = OpenCvWindows(classifier, c.grey, c.step, c.smallest);
        found += expected.size();
        for (const Evaluation evaluation : {Evaluation::kFastest, Evaluation::kOneAtATime})
            EXPECT_EQ(HostWindows(*cascade, c.grey, c.step, c.smallest, evaluation), expected)
                << c.name << (evaluation == Evaluation::kFastest ? ", fastest" : ", one at a time");
    }
    EXPECT_GT(found, 20u);   // the faces' windows
}

// Weights of whole numbers are evaluated in integers, others in floats: both
// find OpenCV's windows.
TEST(FaceCascade, FindsOpenCvsWindowsWithFractionalWeightsToo) {
    std::string text = Text(TIVFaceDetector::kDefaultCascade);
    // The seven characters replaced are a weight of 3 together with its closing tag. The new text
    // does not contain the searched one, so the loop ends although each search starts again from
    // the beginning.
    for (size_t at; (at = text.find(" 3.</_>")) != std::string::npos;) text.replace(at, 7, " 3.001</_>");
    const std::string path = ::testing::TempDir() + "fractional-weights.xml";
    WriteText(path, text);
    // Both classifiers load the same altered file, so OpenCV's result remains the reference for
    // the changed weights.
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(path);
    cv::CascadeClassifier classifier(path);
    ASSERT_NE(cascade, nullptr);
    ASSERT_FALSE(classifier.empty());
    for (const cv::Mat& grey : {SearchImage("messi5.jpg", 640), SearchImage("basketball1.png", 640)}) {
        const std::vector<cv::Rect> expected = OpenCvWindows(classifier, grey, 1.2, {24, 24});
        EXPECT_FALSE(expected.empty());
        for (const Evaluation evaluation : {Evaluation::kFastest, Evaluation::kOneAtATime})
            EXPECT_EQ(HostWindows(*cascade, grey, 1.2, {24, 24}, evaluation), expected);
    }
    std::remove(path.c_str());
}

// The whole-number form is worked out once per feature: only a first weight of
// -1 and the same whole number on the others, with every weighted sum of grey
// levels under 2^24, have one. Every feature of the default cascade has it, so
// the integer evaluation is the one that runs.
TEST(FaceCascade, FeaturesHaveTheWholeNumberFormOnlyWhenItIsExact) {
    const std::unique_ptr<TIVFaceCascade> faces = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(faces, nullptr);
    for (const TIVFaceCascade::Feature& feature : faces->Features()) EXPECT_NE(feature.inner, 0);
    // The last two rows bracket the limit, with the weights counted by size, whatever their sign.
    // One pixel at 1 and 400 at 164 make 65601, times 255 is 16728255, under 2^24 = 16777216. With
    // 400 pixels at 1 the total is 66000, times 255 is 16830000, over it. A float holds each whole
    // number up to 2^24 exactly.
    const struct {
        const char* name;
        std::string rects;
        // The whole number shared by the weights after the first, or 0 where the feature has no
        // such form.
        int inner;
    } cases[] = {
        {"two rectangles", "<_>0 0 10 20 -1.</_><_>10 0 10 20 2.</_>", 2},
        {"three rectangles", "<_>0 0 20 20 -1.</_><_>0 0 20 6 3.</_><_>0 12 20 6 3.</_>", 3},
        {"first weight not -1", "<_>0 0 10 20 1.</_><_>10 0 10 20 -1.</_>", 0},
        {"a fractional weight", "<_>0 0 10 20 -1.</_><_>10 0 10 20 2.5</_>", 0},
        {"third weight unlike the second", "<_>0 0 20 20 -1.</_><_>0 0 20 6 2.</_><_>0 12 20 6 3.</_>", 0},
        {"a zero weight", "<_>0 0 10 20 -1.</_><_>10 0 10 20 0.</_>", 0},
        {"sums just under 2^24", "<_>0 0 1 1 -1.</_><_>0 0 20 20 164.</_>", 164},   // 255 * 65601
        {"sums reaching 2^24", "<_>0 0 20 20 -1.</_><_>0 0 20 20 164.</_>", 0},     // 255 * 66000
    };
    const TempFile file("whole-form.xml");
    for (const auto& c : cases) {
        WriteText(file.path(), TinyCascade("0 -1 0 0.5", "<_><rects>" + c.rects + "</rects></_>"));
        const std::unique_ptr<TIVFaceCascade> tiny = TIVFaceCascade::Load(file.path());
        ASSERT_NE(tiny, nullptr) << c.name;
        // Must hold before the first feature is read below.
        ASSERT_EQ(tiny->Features().size(), 1u);
        EXPECT_EQ(tiny->Features()[0].inner, c.inner) << c.name;
    }
}

TEST(FaceCascade, PartsOfTheScaleListFindWhatTheWholeListFinds) {
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(cascade, nullptr);
    const cv::Mat grey = SearchImage("messi5.jpg", 640);
    const std::vector<float> scales = cascade->Scales(grey.size(), 1.2, cv::Size(24, 24));
    // With five scales or more the splits 1, 3 and size - 1 are three different ones, and each
    // leaves both parts non-empty.
    ASSERT_GT(scales.size(), 4u);
    const std::vector<cv::Rect> whole = HostWindows(*cascade, grey, 1.2, cv::Size(24, 24), Evaluation::kFastest);
    ASSERT_FALSE(whole.empty());
    for (const size_t split : {size_t(1), size_t(3), scales.size() - 1}) {
        std::vector<cv::Rect> parts;
        // The later part is searched first, and both calls add to the same list. Only the sorted
        // union has to match the whole search.
        cascade->Candidates(grey, scales, split, scales.size(), &parts);   // a count past the end stops there
        cascade->Candidates(grey, scales, 0, split, &parts);
        EXPECT_EQ(Sorted(parts), whole) << "split at " << split;
    }
    std::vector<cv::Rect> none;
    // A start just past the last scale is allowed and finds nothing. `none` also serves the colour
    // image below, as a window from either call would fail the one check.
    cascade->Candidates(grey, scales, scales.size(), 1, &none);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    cascade->Candidates(colour, scales, 0, scales.size(), &none);   // not one grey plane: nothing searched
    EXPECT_TRUE(none.empty());
}

// A level searched in regions finds the whole level's windows there: all of
// those well inside a region, none but the whole level's, none twice, however
// the regions overlap and wherever on a row they start (the skip after a
// refused window then depends on the windows before the region; a cascade of
// one stage shows it, as every window it does not refuse is found).
TEST(FaceCascade, RegionsOfALevelFindTheWholeLevelsWindowsThere) {
    const std::unique_ptr<TIVFaceCascade> faces = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    const TempFile tinyFile("one-stage.xml");
    // With the stage threshold at 0 the leaf of -1 falls short and the leaf of 1 passes, so this
    // single stage refuses some windows and finds the rest.
    WriteText(tinyFile.path(), Replaced(TinyCascade("0 -1 0 0.", kFeature), "<stageThreshold>-1.", "<stageThreshold>0."));
    const std::unique_ptr<TIVFaceCascade> tiny = TIVFaceCascade::Load(tinyFile.path());
    ASSERT_NE(faces, nullptr);
    ASSERT_NE(tiny, nullptr);
    const struct {
        std::string name;
        const TIVFaceCascade& cascade;
        cv::Mat grey;
    } cases[] = {
        {"messi5", *faces, SearchImage("messi5.jpg", 640)},
        {"basketball1", *faces, SearchImage("basketball1.png", 640)},
        {"noise", *faces, Noise({300, 200}, 9)},
        {"messi5, one stage", *tiny, SearchImage("messi5.jpg", 320)},
        {"noise, one stage", *tiny, Noise({200, 150}, 4)},
    };
    // True if one region alone, grown by `margin` on each side, contains the whole window; two
    // regions covering it between them do not count. A negative margin shrinks the region: with
    // -2, a region of 100 by 100 at 0,0 becomes 96 by 96 at 2,2, and a window starting at 1,1 is
    // no longer inside.
    const auto inside = [](const cv::Rect& window, const std::vector<cv::Rect>& regions, int margin) {
        return std::any_of(regions.begin(), regions.end(), [&](const cv::Rect& r) {
            const cv::Rect grown(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
            return (window & grown) == window;
        });
    };
    std::mt19937 random(13);
    size_t checked = 0, tinyChecked = 0;
    for (const auto& c : cases) {
        const cv::Rect all(0, 0, c.grey.cols, c.grey.rows);
        const std::vector<float> scales = c.cascade.Scales(c.grey.size(), 1.2, cv::Size(24, 24));
        for (size_t level = 0; level < scales.size(); ++level) {
            std::vector<cv::Rect> whole;
            // A count of 1 searches this level alone, giving the reference for the regions. It is
            // sorted next because the binary search below needs it so.
            c.cascade.Candidates(c.grey, scales, level, 1, &whole);
            whole = Sorted(whole);
            // Two overlapping regions around a window found, one at the
            // image's edge, one anywhere.
            const int side = static_cast<int>(60 * scales[level]);
            // A level with windows takes one at random and steps 3 right and 1 down from its
            // corner. The first region, centred there, reaches about one and a half window widths
            // each way and so surrounds that window, while the second starts just inside it,
            // partway along a row.
            const cv::Point at = whole.empty() ? cv::Point(c.grey.cols / 3, c.grey.rows / 3)
                                               : (whole[random() % whole.size()].tl() + cv::Point(3, 1));
            // Each region is clipped to the image. At large scales `side` can exceed the image's
            // width, and the third region's left edge would otherwise be negative.
            const std::vector<cv::Rect> regions = {
                cv::Rect(at.x - side / 2, at.y - side / 2, side, side) & all,
                cv::Rect(at.x, at.y, side, side / 2) & all,
                cv::Rect(c.grey.cols - side, 0, side, side) & all,
                cv::Rect(static_cast<int>(random() % c.grey.cols) / 2, static_cast<int>(random() % c.grey.rows) / 2,
                         side + 7, side + 3) & all,
            };
            const std::string what = c.name + " level " + std::to_string(level);
            for (const Evaluation evaluation : {Evaluation::kFastest, Evaluation::kOneAtATime}) {
                std::vector<cv::Rect> found;
                // The whole image given as one region must match `Candidates` for the level
                // exactly, border windows included.
                c.cascade.CandidatesIn(c.grey, scales, level, {all}, &found, evaluation);
                EXPECT_EQ(Sorted(found), whole) << what << ", the whole image as a region";
                found.clear();
                c.cascade.CandidatesIn(c.grey, scales, level, regions, &found, evaluation);
                found = Sorted(found);
                // After sorting, a window reported by two overlapping regions would stand beside
                // its copy.
                EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << what;
                // How far a found window may reach past a region: two pixels at the level's scale,
                // rounded up, plus 2. Scale 2.5 allows 5 + 2 = 7 pixels.
                const int beyond = static_cast<int>(std::ceil(2 * scales[level])) + 2;
                for (const cv::Rect& window : found) {
                    // The comparison must be the one `Sorted` used, or the search could miss
                    // windows that are present.
                    EXPECT_TRUE(std::binary_search(whole.begin(), whole.end(), window, [](const cv::Rect& a, const cv::Rect& b) {
                        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
                    })) << what << ": " << window << " is not the whole level's";
                    EXPECT_TRUE(inside(window, regions, beyond)) << what << ": " << window;
                }
                // The other direction: a window at least 2 pixels inside one region has to be
                // found exactly once. Those nearer a region's edge, or just beyond it, may be
                // found or not.
                for (const cv::Rect& window : whole)
                    if (inside(window, regions, -2)) {
                        EXPECT_EQ(std::count(found.begin(), found.end(), window), 1) << what << ": " << window;
                        // Picks the counter by the cascade's address. A window is counted once per
                        // evaluation, so up to twice per level.
                        ++(&c.cascade == tiny.get() ? tinyChecked : checked);
                    }
            }
        }
    }
    EXPECT_GT(checked, 30u);       // the regions held windows of the faces and of noise
    EXPECT_GT(tinyChecked, 300u);  // and many of the one stage's
}

// `Group` works in place, as cv::groupRectangles does, and the results are compared unsorted: the
// order of the groups has to agree as well as their rectangles.
TEST(FaceCascade, GroupsWindowsAsOpenCvDoes) {
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    ASSERT_NE(cascade, nullptr);
    std::vector<std::vector<cv::Rect>> sets;
    for (const char* name : {"messi5.jpg", "basketball1.png", "basketball2.png"})
        sets.push_back(HostWindows(*cascade, SearchImage(name, 640), 1.2, cv::Size(24, 24), Evaluation::kFastest));
    std::mt19937 random(11);
    for (int set = 0; set < 20; ++set) {   // clusters of jittered windows, some nested in others
        std::vector<cv::Rect> windows;
        for (int cluster = 0; cluster < 6; ++cluster) {
            const int side = 20 + static_cast<int>(random() % 120);
            const cv::Point at(static_cast<int>(random() % 400), static_cast<int>(random() % 400));
            const int members = static_cast<int>(random() % 9);
            for (int m = 0; m < members; ++m) {
                // Scales the scatter with the window: side 60 gives 11, so offsets of 0 to 10.
                // OpenCV joins windows whose edges differ by at most eps times their mean side,
                // here from 12 at eps 0.2. Left edges stay within that, but right edges can differ
                // by 20, so a cluster may hold together or split.
                const int jitter = 1 + side / 6;
                windows.emplace_back(at.x + static_cast<int>(random() % jitter), at.y + static_cast<int>(random() % jitter),
                                     side + static_cast<int>(random() % jitter), side + static_cast<int>(random() % jitter));
            }
        }
        sets.push_back(windows);
    }
    sets.push_back({});
    for (size_t s = 0; s < sets.size(); ++s) {
        // With 0 neighbours OpenCV returns the list untouched. Otherwise a group needs more
        // members than the number given, so 1 already drops single windows.
        for (const int neighbours : {0, 1, 3, 5})
            for (const double eps : {0.2, 0.5}) {
                std::vector<cv::Rect> expected = sets[s], grouped = sets[s];
                cv::groupRectangles(expected, neighbours, eps);
                TIVFaceCascade::Group(grouped, neighbours, eps);
                EXPECT_EQ(grouped, expected) << "set " << s << ", " << neighbours << " neighbours, eps " << eps;
            }
    }
}

TEST(FaceCascade, RefusesFilesHoldingNoCascadeOfUprightHaarStumps) {
    const std::string real = Text(TIVFaceDetector::kDefaultCascade);
    // Shows that the real cascade was read, and that the first 20000 characters taken below do cut
    // it short.
    ASSERT_GT(real.size(), 100000u);
    struct Case {
        std::string name;
        std::string text;
    };
    // Most rows spoil one thing in the tiny cascade, which loads when left alone, as checked after
    // the loop. The missing feature is index 1 where only 0 exists; the rectangle outside starts
    // at 15 and is 10 wide, ending at 25 in a window of 20; in the tree the first node's left
    // branch leads to a second node.
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "a collage, not a cascade\n"},
        {"cut short", real.substr(0, 20000)},
        {"a stump on a missing feature", TinyCascade("0 -1 1 0.5", kFeature)},
        {"a rectangle outside the window", TinyCascade("0 -1 0 0.5", "<_><rects><_>0 0 10 20 -1.</_><_>15 0 10 20 1.</_></rects></_>")},
        {"a tilted feature", TinyCascade("0 -1 0 0.5", "<_><rects><_>0 0 10 10 -1.</_><_>5 0 5 10 2.</_></rects><tilted>1</tilted></_>")},
        {"a tree of two nodes", TinyCascade("1 -1 0 0.5 -1 -2 0 0.7", kFeature)},
        {"one rectangle", TinyCascade("0 -1 0 0.5", "<_><rects><_>0 0 10 20 -1.</_></rects></_>")},
        {"a rectangle of fractional pixels", TinyCascade("0 -1 0 0.5", "<_><rects><_>0 0 10.5 20 -1.</_><_>10 0 10 20 1.</_></rects></_>")},
        {"a threshold that is no number", TinyCascade("0 -1 0 half", kFeature)},
        {"a mismatched closing tag", Replaced(TinyCascade("0 -1 0 0.5", kFeature), "</stages>", "</stage>")},
        {"text after the document", TinyCascade("0 -1 0 0.5", kFeature) + "trailing words"},
        {"elements nested deep enough to exhaust the stack", Nested(200000)},
        {"another document", "<?xml version=\"1.0\"?>\n<collage><cascade/></collage>\n"},
    };
    for (const Case& c : cases) {
        const TempFile file("cascade.xml");
        WriteText(file.path(), c.text);
        EXPECT_EQ(TIVFaceCascade::Load(file.path()), nullptr) << c.name;
    }
    const TempFile tiny("tiny.xml");
    WriteText(tiny.path(), TinyCascade("0 -1 0 0.5", kFeature));
    // Without this, a loader that refused the template itself would pass the rows built from it.
    EXPECT_NE(TIVFaceCascade::Load(tiny.path()), nullptr) << "the well-formed tiny cascade";
    // The second path names a cascade on local binary patterns, not Haar features.
    for (const char* path : {"/nonexistent/cascade.xml", "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml"})
        EXPECT_EQ(TIVFaceCascade::Load(path), nullptr) << path;
}

TEST(FaceCascade, TheEnvironmentNamesAnotherCascadeFile) {
    const char* before = std::getenv("PLEXA_FACE_CASCADE");
    // Copied before the loop because setenv and unsetenv may invalidate the pointer from getenv.
    // Afterwards `before` serves only to tell whether the variable was set.
    const std::string kept = before ? before : "";
    const struct {
        const char* value;   // null: unset
        std::string chosen;
    } cases[] = {
        {nullptr, TIVFaceDetector::kDefaultCascade},
        {"", TIVFaceDetector::kDefaultCascade},
        {"/opt/cascades/faces.xml", "/opt/cascades/faces.xml"},
    };
    // All rows run in one process, so the choice has to follow the variable at each call. Only the
    // name is compared; no cascade is loaded from it.
    for (const auto& c : cases) {
        if (c.value)
            setenv("PLEXA_FACE_CASCADE", c.value, 1);
        else
            unsetenv("PLEXA_FACE_CASCADE");
        EXPECT_EQ(TIVFaceDetector::DefaultCascade(), c.chosen) << (c.value ? c.value : "unset");
    }
    // Puts the variable back for tests that run later in the process, and keeps an empty value
    // distinct from an unset one.
    if (before)
        setenv("PLEXA_FACE_CASCADE", kept.c_str(), 1);
    else
        unsetenv("PLEXA_FACE_CASCADE");
}

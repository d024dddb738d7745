/*
 * Checks how face boxes, or the result of an edge search, become an image's ROI.
 * TIVROISelectorGetExtremeDimensions takes faces in image coordinates, returns the framing
 * rectangle through its reference arguments and rewrites the face list relative to that rectangle.
 * TIVCreateFaceListWrtImage goes the other way, filling a second list in image coordinates from
 * the ROI and the relative faces. TIVUpdateROIResult is static and stores a finished search
 * directly in the image, reporting completion through a counter shared by the whole class.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "roi/TIVROISelector.h"

namespace {

const std::vector<int> kSkin = {200, 120, 80, 255};
// Three equal channels carry no colour, which is the case the skin test cannot decide.
const std::vector<int> kGrey = {90, 90, 90, 255};
const std::vector<int> kBlue = {40, 60, 200, 255};

// The faces go in as image coordinates and come out enlarged and relative to roi. In the two-face
// case the first box grows to (90, 84, 60, 56): a quarter of its width on each side and 40 % of
// its height on top. Less the ROI origin (40, 40), that is (50, 44, 60, 56).
struct FaceCase {
    const char* name;
    int width, height;
    std::vector<TIVImgWindowDimension> faces;
    std::vector<int> colour;
    int expected;
    Box roi;                      // when expected is 1
    std::vector<Box> facesAfter;  // relative to the ROI; empty when the faces are dropped
};

}  // namespace

TEST(FaceRoi, TheUnionOfFaceContextBoxesFramesTheFaces) {
    const FaceCase cases[] = {
        // Context box covers the whole image: over 90 %, so the whole image,
        // with the enlarged face left where it was.
        {"one large face", 640, 320, {Rect(200, 50, 160, 100)}, kGrey, 1, {0, 0, 640, 320},
         {{160, 10, 240, 140}}},
        // A lone face taller than 40 % of the image grows by a tenth only.
        {"very high face", 640, 320, {Rect(200, 50, 160, 150)}, kGrey, 1, {0, 0, 640, 320},
         {{160, 35, 240, 165}}},
        {"two faces", 640, 320, {Rect(100, 100, 40, 40), Rect(140, 100, 40, 40)}, kGrey, 1,
         {40, 40, 200, 240}, {{50, 44, 60, 56}, {90, 44, 60, 56}}},
        // Under 10 % of the frame: a quarter of the image more each way.
        {"small face on skin", 640, 320, {Rect(300, 150, 20, 20)}, kSkin, 1, {190, 80, 240, 200},
         {{105, 62, 30, 28}}},
        {"small face without skin", 640, 320, {Rect(300, 150, 20, 20)}, kBlue, -2, {}, {}},
        // A box without colour cannot be judged by the skin test: kept.
        {"small face in a grey photo", 640, 320, {Rect(300, 150, 20, 20)}, kGrey, 1, {190, 80, 240, 200},
         {{105, 62, 30, 28}}},
        // 100 x 100 in a 1280-wide photo is 50 x 50 in the 640-wide frame: 1.2 %.
        {"face small in the reference frame", 1280, 640, {Rect(600, 200, 100, 100)}, kBlue, -2, {}, {}},
    };
    for (const FaceCase& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("face.jpg", c.width, c.height);
        // One colour for the whole photo makes the skin result independent of where the face lies.
        // The format has to match the one given to MakeConfig below.
        FillImage(image, TIV_PIXEL_FORMAT_ARGB8888, c.colour);
        SetFaces(image, c.faces);
        auto config = MakeConfig(1, 1000, 1000, true, TIV_PIXEL_FORMAT_ARGB8888);
        TIVROISelector selector(config.get());
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(selector.TIVROISelectorGetExtremeDimensions(image, x, y, w, h), c.expected) << c.name;
        if (c.expected == 1) {
            EXPECT_EQ((Box{x, y, w, h}), c.roi) << c.name;
            EXPECT_EQ(Faces(image), c.facesAfter) << c.name;
        } else {
            // A rejected face leaves nothing behind: the list is null, not empty, and the score is
            // back to 0.
            EXPECT_EQ(image->m_pRankerInfo->m_pFaceList, nullptr) << c.name;
            EXPECT_EQ(Score(image), 0) << c.name;
        }
    }
}

TEST(FaceRoi, WithoutFacesTheWholeImageIsTheRoi) {
    RoiModel model;
    TIVImageInfoUnit* image = model.AddImage("plain.jpg", 300, 200);
    auto config = MakeConfig(1, 1000, 1000, true);
    TIVROISelector selector(config.get());
    // Starting at -1 shows that all four values are really written.
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(selector.TIVROISelectorGetExtremeDimensions(image, x, y, w, h), 1);
    EXPECT_EQ((Box{x, y, w, h}), (Box{0, 0, 300, 200}));

    delete image->m_pRankerInfo;
    image->m_pRankerInfo = nullptr;
    // Without ranker info the call still returns 1 but leaves the outputs untouched, as the sevens
    // show. A caller therefore has to initialise them.
    x = y = w = h = 7;
    EXPECT_EQ(selector.TIVROISelectorGetExtremeDimensions(image, x, y, w, h), 1);
    EXPECT_EQ((Box{x, y, w, h}), (Box{7, 7, 7, 7}));
}

TEST(FaceRoi, FacesInImageCoordinatesAreTheRoiRelativeFacesMovedByTheRoi) {
    RoiModel model;
    TIVImageInfoUnit* image = model.AddImage("face.jpg", 640, 320);
    SetRoi(image, Rect(40, 30, 200, 240));
    SetFaces(image, {Rect(50, 44, 60, 56), Rect(90, 44, 60, 56)});
    auto config = MakeConfig(1, 1000, 1000, true);
    TIVROISelector selector(config.get());
    selector.TIVCreateFaceListWrtImage(image);
    // Each face moves by the ROI origin (40, 30): 50 + 40 = 90 and 44 + 30 = 74. The relative list
    // stays as it was.
    EXPECT_EQ(FixedFaces(image), (std::vector<Box>{{90, 74, 60, 56}, {130, 74, 60, 56}}));
    EXPECT_EQ(Faces(image), (std::vector<Box>{{50, 44, 60, 56}, {90, 44, 60, 56}}));

    TIVDeleteList(image->m_pRankerInfo->m_pFaceList);
    image->m_pRankerInfo->m_pFaceList = nullptr;
    // The fixed list is still filled from the first call, so this run proves that stale faces are
    // dropped when the source list is gone.
    selector.TIVCreateFaceListWrtImage(image);
    EXPECT_EQ(image->m_pRankerInfo->m_pFixedFaceList, nullptr);
}

TEST(EdgeRoiResult, StoresTheSearchResultAndCountsItAsAnswered) {
    struct Case {
        const char* name;
        TIVImgWindowDimension roi;
        std::vector<TIVImgWindowDimension> candidates;
        bool noList;
        Box expectedRoi;
        int expectedScore;
    };
    const Case cases[] = {
        {"with a content rectangle", Rect(10, 20, 300, 150, 2), {Rect(5, 5, 40, 20)}, false,
         {10, 20, 300, 150}, 100},
        {"without candidates", Rect(0, 0, 400, 200), {}, false, {0, 0, 400, 200}, 0},
        {"null candidate list", Rect(0, 0, 400, 200), {}, true, {0, 0, 400, 200}, 0},
        // A failed search reports the zeroed rectangle it started with.
        {"failed search", Rect(0, 0, 0, 0), {}, false, {0, 0, 400, 200}, 0},
    };
    for (const Case& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("edges.jpg", 400, 200);
        // An earlier face that the search result has to replace.
        SetFaces(image, {Rect(1, 1, 1, 1)});
        TIVCollectionUtility* candidates = c.noList ? nullptr : RectList(c.candidates);
        // The counter is static and outlives each test, so it is compared with its earlier value
        // and not with zero. One pending search is added, and the update must take away exactly
        // one.
        const int before = TIVROISelector::gRemainingFDCount.load();
        ++TIVROISelector::gRemainingFDCount;
        EXPECT_EQ(TIVROISelector::TIVUpdateROIResult(image, c.roi, Rect(0, 0, 1, 1), candidates, 0.5f), 1);
        EXPECT_EQ(TIVROISelector::gRemainingFDCount.load(), before) << c.name;
        EXPECT_EQ(RoiOf(image), c.expectedRoi) << c.name;
        // The first case passes a mergedType of 2, which must not be carried into the stored ROI.
        EXPECT_EQ(image->m_pFinalROIDimension->mergedType, 0) << c.name;
        // The ratio comes from the stored ROI: 300 / 150 and 400 / 200 both give 2, not the 0.5
        // passed in. For the failed search it follows the whole-image fallback, which also avoids
        // dividing by a zero height.
        EXPECT_FLOAT_EQ(image->m_fRoiAspectRatio,
                        static_cast<float>(c.expectedRoi.width) / c.expectedRoi.height) << c.name;
        EXPECT_EQ(Score(image), c.expectedScore) << c.name;
        // The image keeps the very list it was given, even an empty or null one, so the test does
        // not free candidates itself.
        EXPECT_EQ(image->m_pRankerInfo->m_pFaceList, candidates) << c.name;
    }
}

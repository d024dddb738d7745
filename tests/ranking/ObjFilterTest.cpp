/*
 * Checks the ranking by faces against a FakeHost that serves images and faces from a script and
 * counts the calls made to it. ImgRankByObject goes through the model's list, has images decoded
 * and sized, asks for faces where that is wanted, and then sorts by face score. The tests follow
 * both the resulting order and the work that must not happen: images after the stop, skipped
 * detections, and everything behind a failed decode. ImgDetectFaces is also called directly, to
 * see its status and its filtered list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "LogCapture.h"
#include "RankingTestSupport.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImgRankerImageInfo.h"
#include "ranking/TIVImgRankerObjFilter.h"

namespace {

std::vector<std::string> Paths(int n) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) paths.push_back("img" + std::to_string(i));
    return paths;
}

// Looks a record up by its path, because ranking reorders the list and an index from before it may
// mean another image. Returns null when the path isn't in the list.
TIVImgRankerImageInfo* Ranker(RankingModel& model, const std::string& path) {
    const int count = model.Info()->m_pImgInfoList->TIVGetCount();
    for (int i = 0; i < count; ++i)
        if (path == model.Unit(i)->m_pFilePath) return model.Unit(i)->m_pRankerInfo;
    return nullptr;
}

TEST(FaceFilter, StopsOnceEnoughImagesHaveFacesAndPutsThemFirstInInputOrder) {
    FakeHost host;
    const std::vector<std::string> paths = Paths(8);
    for (const std::string& path : paths) host.AddImage(path, 64, 48);
    for (const char* withFace : {"img2", "img3", "img5", "img6", "img7"}) host.SetFaces(withFace, {{4, 4, 20, 20}});
    // Eight inputs, with the search satisfied after four images with faces. These are img2, img3,
    // img5 and img6, so it stops before img7, although img7 has a face too.
    auto config = MakeConfig(8, 4);
    RankingModel model(paths);

    EXPECT_EQ(TIVImgRankerObjFilter(config.get()).ImgRankByObject(model.Info(), nullptr), 1);
    // The sort must be stable: images with equal scores keep their input order, both among those
    // with faces and among those without.
    EXPECT_EQ(model.Order(), (std::vector<std::string>{"img2", "img3", "img5", "img6", "img0", "img1", "img4", "img7"}));
    EXPECT_EQ(host.CallCount(FakeService::Decode, "img7"), 0);
    EXPECT_EQ(host.CallCount(FakeService::Faces, "img7"), 0);
    // Indices follow the new order: 0-3 are the images with a face, 4-6 were examined without
    // finding one.
    for (int i = 0; i < 7; ++i) {
        const TIVImageInfoUnit* unit = model.Unit(i);
        EXPECT_EQ(unit->m_nImgWidth, 64) << unit->m_pFilePath;
        EXPECT_EQ(unit->m_nImgHeight, 48) << unit->m_pFilePath;
        const bool hasFace = i < 4;
        EXPECT_EQ(unit->m_pRankerInfo->m_nFaceScore, hasFace ? 1 : 0) << unit->m_pFilePath;
        EXPECT_EQ(Rects(unit->m_pRankerInfo->m_pFaceList),
                  hasFace ? std::vector<TIVImgWindowDimension>{Rect(4, 4, 20, 20)} : std::vector<TIVImgWindowDimension>{})
            << unit->m_pFilePath;
    }
    // The image that wasn't reached comes last and still has its initial width of -1.
    EXPECT_EQ(model.Unit(7)->m_nImgWidth, -1);
}

TEST(FaceFilter, ScoresFollowTheFaceCount) {
    FakeHost host;
    host.AddImage("one", 64, 48);
    host.AddImage("three", 64, 48);
    host.SetFaces("one", {{1, 1, 5, 5}});
    host.SetFaces("three", {{1, 1, 5, 5}, {9, 9, 5, 5}, {20, 2, 5, 5}});
    auto config = MakeConfig(2, 2);
    RankingModel model({"one", "three"});
    EXPECT_EQ(TIVImgRankerObjFilter(config.get()).ImgRankByObject(model.Info(), nullptr), 1);
    // The scores are 3 and 1, so the order is reversed from the input.
    EXPECT_EQ(model.Order(), (std::vector<std::string>{"three", "one"}));
    EXPECT_EQ(Ranker(model, "three")->m_nFaceScore, 3);
}

TEST(FaceFilter, WithDetectionOffEveryImageIsDecodedAndTheOrderKept) {
    FakeHost host;
    const std::vector<std::string> paths = Paths(3);
    for (const std::string& path : paths) {
        host.AddImage(path, 30, 20);
        host.SetFaces(path, {{1, 1, 5, 5}});
    }
    // Faces are scripted and the second argument is 1, yet all three images must be decoded: with
    // detection off there are no faces to count towards an early stop.
    auto config = MakeConfig(3, 1, false);
    RankingModel model(paths);
    EXPECT_EQ(TIVImgRankerObjFilter(config.get()).ImgRankByObject(model.Info(), nullptr), 1);
    EXPECT_EQ(model.Order(), paths);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(model.Unit(i)->m_pImgBuffer, nullptr);
        EXPECT_EQ(model.Unit(i)->m_nImgWidth, 30);
        EXPECT_EQ(model.Unit(i)->m_pRankerInfo->m_nFaceScore, 0);
        // No detection leaves the list null, not empty.
        EXPECT_EQ(model.Unit(i)->m_pRankerInfo->m_pFaceList, nullptr);
        EXPECT_EQ(host.CallCount(FakeService::Faces, paths[i]), 0);
    }
}

TEST(FaceFilter, RepeatedOrAlreadyExtractedImagesAreSizedButNotDetected) {
    FakeHost host;
    host.AddImage("repeated", 40, 30);
    host.AddImage("extracted", 50, 35);
    host.SetFaces("repeated", {{1, 1, 5, 5}});
    host.SetFaces("extracted", {{1, 1, 5, 5}});
    auto config = MakeConfig(2, 1);
    RankingModel model({"repeated", "extracted"});
    // A density of -1 is the mark the preference ranking puts on a picture it has ranked down as a
    // repeat.
    model.Unit(0)->m_pRankerInfo->m_fEdgeDensity = -1.0f;
    // For this record the region search counts as done already. Either condition alone must
    // suppress detection, while width and height are still filled in.
    model.Unit(1)->m_bRoiExtracted = true;
    EXPECT_EQ(TIVImgRankerObjFilter(config.get()).ImgRankByObject(model.Info(), nullptr), 1);
    EXPECT_EQ(model.Unit(0)->m_nImgWidth, 40);
    EXPECT_EQ(model.Unit(1)->m_nImgHeight, 35);
    EXPECT_EQ(host.CallCount(FakeService::Faces, "repeated") + host.CallCount(FakeService::Faces, "extracted"), 0);
}

TEST(FaceFilter, ADecodeFailureEndsTheRankingUnsortedKeepingEarlierResults) {
    LogCapture log;
    FakeHost host;
    for (const char* path : {"plain", "face", "broken", "late"}) host.AddImage(path, 64, 48);
    host.SetFaces("face", {{4, 4, 20, 20}});
    host.FailDecode("broken");
    auto config = MakeConfig(4, 4);
    RankingModel model({"plain", "face", "broken", "late"});
    // The failure ends the run before the sort, so the image with a face stays behind the plain
    // one even though its score is already set.
    EXPECT_EQ(TIVImgRankerObjFilter(config.get()).ImgRankByObject(model.Info(), nullptr), -2);
    EXPECT_EQ(model.Order(), (std::vector<std::string>{"plain", "face", "broken", "late"}));
    EXPECT_EQ(Ranker(model, "face")->m_nFaceScore, 1);
    EXPECT_NE(Ranker(model, "face")->m_pFaceList, nullptr);
    // Images behind the broken one are not even decoded.
    EXPECT_EQ(host.CallCount(FakeService::Decode, "late"), 0);
    EXPECT_TRUE(log.Contains("CoreException:pImgBitmap is NULL\n"));
}

TEST(FaceFilter, RefusesAMissingModelOrImageList) {
    auto config = MakeConfig(1, 1);
    TIVImgRankerObjFilter filter(config.get());
    // The two refusals have different codes: -1 without a model, -2 for a model without an image
    // list.
    EXPECT_EQ(filter.ImgRankByObject(nullptr, nullptr), -1);
    TIVImageAnalysisInfo listless;
    EXPECT_EQ(filter.ImgRankByObject(&listless, nullptr), -2);
}

TEST(FaceFilter, DetectFacesReportsUndecodableRecords) {
    LogCapture log;
    FakeHost host;
    auto config = MakeConfig(1, 1);
    TIVImgRankerObjFilter filter(config.get());
    std::unique_ptr<TIVImageInfoUnit> noPath(NewUnit("x"));
    // The path is an array the record owns, so it has to be released before the pointer is
    // cleared.
    delete[] noPath->m_pFilePath;
    noPath->m_pFilePath = nullptr;
    std::unique_ptr<TIVImageInfoUnit> unknown(NewUnit("not served"));
    for (TIVImageInfoUnit* unit : {noPath.get(), unknown.get()}) {
        // Starts as success, so the failure checked below must have been written by the call.
        e_TIVReturn status = TIV_RETURN_SUCCESS;
        EXPECT_EQ(filter.ImgDetectFaces(unit, status, nullptr), nullptr);
        EXPECT_EQ(status, TIV_RETURN_FAILURE);
    }
    EXPECT_TRUE(log.Contains("CoreException:pszFilePath is NULL \n"));
    EXPECT_TRUE(log.Contains("CoreException:pImgBitmap is NULL\n"));
}

TEST(FaceFilter, InvalidFacesAreRemovedAndAnImageLeftWithoutFacesGetsNone) {
    LogCapture log;
    FakeHost host;
    host.AddImage("a.jpg", 100, 80);
    // Zero width, zero height, as wide as the image, as high as the image; then two valid faces.
    host.SetFaces("a.jpg", {{1, 1, 0, 9}, {1, 1, 9, 0}, {0, 0, 100, 9}, {0, 0, 9, 80}, {0, 0, 99, 79}, {5, 6, 7, 8}});
    host.AddImage("b.jpg", 100, 80);
    host.SetFaces("b.jpg", {{0, 0, 100, 80}});
    auto config = MakeConfig(2, 2);
    TIVImgRankerObjFilter filter(config.get());
    RankingModel model({"a.jpg", "b.jpg"});

    e_TIVReturn status = TIV_RETURN_FAILURE;
    TIVCollectionUtility* faces = filter.ImgDetectFaces(model.Unit(0), status, nullptr);
    EXPECT_EQ(status, TIV_RETURN_SUCCESS);
    EXPECT_EQ(Rects(faces), (std::vector<TIVImgWindowDimension>{Rect(0, 0, 99, 79), Rect(5, 6, 7, 8)}));
    // The returned list belongs to the caller.
    TIVDeleteList(faces);
    // Removal runs from the end towards the start: index 3 goes while there are 6 faces, index 0
    // when 3 are left. Going backwards keeps the indices still to be visited valid after a
    // removal.
    EXPECT_TRUE(log.Contains("CoreMsg:TIVRemoveInvalidFaces invalid face removed from index = 3 count = 6"));
    EXPECT_TRUE(log.Contains("CoreMsg:TIVRemoveInvalidFaces invalid face removed from index = 0 count = 3"));

    status = TIV_RETURN_FAILURE;
    // A null list has two meanings that only the status tells apart: with success the image has no
    // usable face, with failure it couldn't be decoded.
    EXPECT_EQ(filter.ImgDetectFaces(model.Unit(1), status, nullptr), nullptr);
    EXPECT_EQ(status, TIV_RETURN_SUCCESS);
    EXPECT_EQ(filter.ImgRankByObject(model.Info(), nullptr), 1);
    EXPECT_EQ(Ranker(model, "b.jpg")->m_nFaceScore, 0);
    // Losing its one face leaves the image like one without detection: score 0 and no list.
    EXPECT_EQ(Ranker(model, "b.jpg")->m_pFaceList, nullptr);
}

}  // namespace

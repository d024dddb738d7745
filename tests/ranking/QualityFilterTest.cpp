/*
 * Checks how images are ranked by edge density: first the step that marks repeats, on records
 * filled by hand, then the whole ranking on images served by a FakeHost, then the answers to bad
 * input. The filter writes its findings into the records of the model it is given, so each test
 * builds a model, calls the filter and reads the same records back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "LogCapture.h"
#include "RankingTestSupport.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImgRankerImageInfo.h"
#include "ranking/TIVImgRankerQualityFilter.h"

namespace {

TEST(QualityFilter, RepeatedDensitiesAreMarkedAfterTheirFirstOccurrence) {
    struct Case {
        std::vector<float> densities;
        std::vector<float> expectedDensities;
        std::vector<int> expectedScores;
    };
    // In the third row the second 0.4 equals the value before it, so its density becomes -1 and
    // its score falls from 7 to -3, while the first 0.4 stays as it was. The two zeros show that a
    // density of 0 does not count as a repeat.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.3f}, {0.5f, -1.0f, -1.0f, 0.3f}, {7, -3, -3, 7}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, {7, 7}},
        {{0.9f, 0.4f, 0.4f, 0.0f, 0.0f}, {0.9f, 0.4f, -1.0f, 0.0f, 0.0f}, {7, 7, -3, 7, 7}},
    };
    for (const Case& c : cases) {
        // The paths are all alike, so only the densities set below can tell the records apart.
        std::vector<std::string> paths(c.densities.size(), "p");
        RankingModel model(paths);
        for (size_t i = 0; i < c.densities.size(); ++i) {
            model.Unit(static_cast<int>(i))->m_pRankerInfo->m_fEdgeDensity = c.densities[i];
            model.Unit(static_cast<int>(i))->m_pRankerInfo->m_nFaceScore = 7;
        }
        EXPECT_EQ(TIVImgRankerQualityFilter::removeRepeatedImages(model.Info()->m_pImgInfoList), 1);
        for (size_t i = 0; i < c.densities.size(); ++i) {
            const TIVImgRankerImageInfo* ranker = model.Unit(static_cast<int>(i))->m_pRankerInfo;
            // Exact comparison of floats works here because the expected values are the very
            // literals that were stored, not results of arithmetic.
            EXPECT_EQ(ranker->m_fEdgeDensity, c.expectedDensities[i]) << "case of " << c.densities.size() << ", " << i;
            EXPECT_EQ(ranker->m_nFaceScore, c.expectedScores[i]) << "case of " << c.densities.size() << ", " << i;
        }
    }
}

TEST(QualityFilter, RanksEveryImageByItsEdgeSearchDecodedAsRgb565) {
    FakeHost host;
    host.AddImage("wide", 120, 60, [](int, int) { return FakeRgba{50, 50, 50, 255}; });
    host.AddImage("tall", 60, 90, [](int, int) { return FakeRgba{50, 50, 50, 255}; });
    // The configuration asks for ARGB8888 on purpose: the RGB565 decodes seen below then cannot
    // come from this setting.
    auto config = MakeConfig(5, 2, true, TIV_PIXEL_FORMAT_ARGB8888);
    RankingModel model({"wide", "tall"});
    model.Info()->m_nImgToProcess = 1;   // the collage count (2) is larger, so both are ranked

    EXPECT_EQ(TIVImgRankerQualityFilter(config.get()).ImgRankByQuality(model.Info(), nullptr), 1);
    EXPECT_EQ(model.Order(), (std::vector<std::string>{"wide", "tall"})) << "equal densities keep their order";
    EXPECT_EQ(model.Info()->m_nImgToProcess, 5);
    for (const FakeHostCall& call : host.Calls()) {
        if (call.service == FakeService::Decode) {
            EXPECT_EQ(call.format, TIV_PIXEL_FORMAT_RGB565);
        }
    }
    const TIVImageInfoUnit* wide = model.Unit(0);
    EXPECT_TRUE(wide->m_bRoiExtracted);
    EXPECT_EQ(wide->m_pRankerInfo->m_nFaceScore, 1);
    EXPECT_EQ(wide->m_pRankerInfo->m_fEdgeDensity, 0.0f);
    // One flat colour has no edges, so the region is expected to be the whole image, and its
    // aspect ratio is 120 / 60 = 2.
    ASSERT_NE(wide->m_pFinalROIDimension, nullptr);
    EXPECT_EQ(*wide->m_pFinalROIDimension, Rect(0, 0, 120, 60));
    EXPECT_FLOAT_EQ(wide->m_fRoiAspectRatio, 2.0f);
    ASSERT_NE(wide->m_pRankerInfo->m_pFaceList, nullptr);
    EXPECT_EQ(model.Unit(1)->m_pImgBuffer->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_RGB565);
}

TEST(QualityFilter, FailsOnAMissingModelControllerOrImage) {
    LogCapture log;
    FakeHost host;
    host.AddImage("good", 64, 64);
    auto config = MakeConfig(3, 3);
    TIVImgRankerQualityFilter filter(config.get());
    EXPECT_EQ(filter.ImgRankByQuality(nullptr, nullptr), -2);
    EXPECT_TRUE(log.Contains("CoreException:ImgRankByQuality:pImgAnalysisInfo is null\n"));
    TIVImageAnalysisInfo listless;
    EXPECT_EQ(filter.ImgRankByQuality(&listless, nullptr), -2);

    // The unknown image sits between two good ones, so the flags of the first and last record show
    // that work stops at the failure and that what was done before it stays.
    RankingModel model({"good", "missing", "good"});
    EXPECT_EQ(filter.ImgRankByQuality(model.Info(), nullptr), -2);
    EXPECT_TRUE(model.Unit(0)->m_bRoiExtracted);
    EXPECT_FALSE(model.Unit(2)->m_bRoiExtracted);
    EXPECT_EQ(model.Info()->m_nImgToProcess, 3) << "left as it was";
}

}  // namespace

/*
 * Covers the life of a ranker and its use: which filters initialisation creates, how a ranking
 * passes through the face filter, and how a null model is refused. Initialisation has to come
 * before ranking for anything to be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "LogCapture.h"
#include "RankingTestSupport.h"
#include "ranking/TIVImgRanker.h"

namespace {

TEST(Ranker, CreatesTheSelectingFiltersOnlyWhenImagesMustBeLeftOut) {
    struct Case {
        int inputs, outputs;
        bool selecting;
    };
    // Four images for four places leave nothing to choose, while six for four places mean that two
    // must go.
    for (const Case& c : {Case{4, 4, false}, Case{6, 4, true}}) {
        auto config = MakeConfig(c.inputs, c.outputs);
        TIVImgRanker ranker;
        EXPECT_EQ(ranker.ImgRankerInit(config.get()), 1);
        EXPECT_NE(ranker.m_pObjFilter, nullptr);
        EXPECT_EQ(ranker.m_pPrefFilter != nullptr, c.selecting) << c.inputs;
        EXPECT_EQ(ranker.m_pQualityFilter != nullptr, c.selecting) << c.inputs;
        EXPECT_EQ(ranker.ImgRankerDeInit(), 1);
        EXPECT_EQ(ranker.m_pObjFilter, nullptr);
        EXPECT_EQ(ranker.m_pPrefFilter, nullptr);
        // A second de-initialisation finds the filters already gone and must still answer 1.
        EXPECT_EQ(ranker.ImgRankerDeInit(), 1);
    }
    TIVImgRanker ranker;
    EXPECT_EQ(ranker.ImgRankerInit(nullptr), -1);
    EXPECT_EQ(ranker.m_pObjFilter, nullptr);
}

TEST(Ranker, RanksWithTheFaceFilterOnly) {
    FakeHost host;
    host.AddImage("plain", 32, 32);
    host.AddImage("face", 32, 32);
    host.SetFaces("face", {{2, 2, 8, 8}});
    // Two inputs for one output means the selecting filters exist too, yet the order expected
    // below follows from the face alone.
    auto config = MakeConfig(2, 1);
    RankingModel model({"plain", "face"});

    TIVImgRanker idle;
    EXPECT_EQ(idle.RankImages(model.Info(), nullptr), 1) << "no face filter: nothing happens";
    EXPECT_TRUE(host.Calls().empty());

    TIVImgRanker ranker;
    ranker.ImgRankerInit(config.get());
    EXPECT_EQ(ranker.RankImages(model.Info(), nullptr), 1);
    EXPECT_EQ(model.Order(), (std::vector<std::string>{"face", "plain"}));
    // This model has no image list. The answer -2, unlike the -1 for a null model, shows that the
    // call got as far as the face filter.
    TIVImageAnalysisInfo orphan;
    EXPECT_EQ(ranker.RankImages(&orphan, nullptr), -2) << "the face filter's result";
}

TEST(Ranker, RefusesANullModel) {
    LogCapture log;
    TIVImgRanker ranker;
    EXPECT_EQ(ranker.RankImages(nullptr, nullptr), -1);
    EXPECT_TRUE(log.Contains("CoreException:RankImages:pImgAnalysisInfo is NULL!! "));
}

}  // namespace

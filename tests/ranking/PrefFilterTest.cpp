/*
 * Checks the ranking that pushes down pictures taken at the same moment. A scripted metadata
 * source gives each path a capture text, a metadata object without one, or nothing, and
 * ImgRankByPref compares the dated images and marks the repeats. Every case starts from the same
 * recognisable marks, then checks the order, the marks of each image and the number of images left
 * to process. The texts live in a global map, which has to be refilled for every case.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RankingTestSupport.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVMediaMetadata.h"
#include "ranking/TIVImgRankerPrefFilter.h"

namespace {

// The capture texts the scripted metadata source serves; "-" means metadata
// without a date-time text, an absent path no metadata at all.
std::map<std::string, std::string> gDates;

// The source receives nothing but the path, so its script has to be reachable globally. Every
// successful call creates a new object, and no pointer to it is kept here.
TIVMediaMetadata* ScriptedMetadata(const char* path) {
    const auto found = gDates.find(path);
    if (found == gDates.end()) return nullptr;
    TIVMediaMetadata* metadata = new TIVMediaMetadata();
    if (found->second != "-") metadata->TIVSetDateTime(found->second.c_str());
    return metadata;
}

struct Marks {
    int rank;
    float density;
    int score;
    // Exact float comparison works because the densities are stored constants that a float holds
    // exactly: 0, 0.75 and -1.
    bool operator==(const Marks& other) const {
        return rank == other.rank && density == other.density && score == other.score;
    }
};

// GoogleTest finds this printer through the namespace of its argument, so it must stay in the same
// one as Marks.
void PrintTo(const Marks& m, std::ostream* out) { *out << "{" << m.rank << ", " << m.density << ", " << m.score << "}"; }

constexpr Marks kKept{1, 0.0f, 0};
// Start values that show which fields were written. A dated image that is kept ends as {1, 0.75,
// 9}: only its rank has been set.
constexpr Marks kUntouched{5, 0.75f, 9};
// Both kinds of repeat get rank 0 and density -1; the score tells them apart, -2 for an identical
// text and -1 for the same moment in different words.
constexpr Marks kIdentical{0, -1.0f, -2};
constexpr Marks kSameMoment{0, -1.0f, -1};

struct PrefCase {
    const char* why;
    std::vector<std::string> texts;   // per image; "" = no metadata
    std::vector<std::string> order;   // image paths after ranking
    std::vector<Marks> marks;         // per image, in image order
    // The configured count less one for each picture ranked down: 8 when two of them go.
    int kept;                         // with 10 as the configured input count
};

// Images are named i0, i1, ... ; each starts with the untouched marks.
std::vector<PrefCase> Cases() {
    // Images enter the date list at its front, so of two identical texts the second image stands
    // first and is the one ranked down. Pictures ranked down move behind the others: with i0
    // marked as the same moment, the order becomes i1, i2, i0. Minutes separate pictures when all
    // dates fall on one day; over several days 10:11 and 10:59 count as one moment.
    return {
        {"no metadata, or none with a date: kept with neutral marks", {"", "-", ""}, {"i0", "i1", "i2"},
         {kKept, kKept, kKept}, 10},
        {"a single dated image is never compared", {"01:02:2020 10:11:12"}, {"i0"}, {kUntouched}, 10},
        {"identical texts: the first of the date list is ranked down",
         {"01:02:2020 10:11:12", "01:02:2020 10:11:12"}, {"i0", "i1"}, {{1, 0.75f, 9}, kIdentical}, 9},
        {"three different texts come back in image order", {"01:02:2020 10:00:00", "01:03:2020 10:00:00",
         "01:04:2020 10:00:00"}, {"i0", "i1", "i2"}, {{1, 0.75f, 9}, {1, 0.75f, 9}, {1, 0.75f, 9}}, 10},
        {"one day: same hour but another minute is another moment",
         {"01:02:2020 10:11:12", "01:02:2020 10:12:12", "01:02:2020 10:12:13"}, {"i0", "i1", "i2"},
         {{1, 0.75f, 9}, {1, 0.75f, 9}, {1, 0.75f, 9}}, 10},
        {"several days: the same hour is the same moment",
         {"01:02:2020 10:11:12", "01:02:2020 10:59:00", "03:02:2020 08:00:00"}, {"i1", "i2", "i0"},
         {kSameMoment, {1, 0.75f, 9}, {1, 0.75f, 9}}, 9},
        {"fields past the end of a text compare as empty, never read",
         {"01:02:2020 10", "01:02:2020 10:"}, {"i1", "i0"}, {kSameMoment, {1, 0.75f, 9}}, 9},
        // Date list b, a, b, a, c (front insertion of images 0..4) sorts to
        // c(i0), a(i3), a(i1), b(i4), b(i2): the first a and the first b are ranked down.
        {"the list sort's merge pattern decides which duplicate goes",
         {"05:05:2021 05:05:05", "01:01:2021 01:01:01", "02:02:2021 02:02:02", "01:01:2021 01:01:01",
          "02:02:2021 02:02:02"},
         {"i0", "i1", "i2", "i3", "i4"}, {{1, 0.75f, 9}, {1, 0.75f, 9}, {1, 0.75f, 9}, kIdentical, kIdentical}, 8},
    };
}

TEST(PrefFilter, RanksDownPicturesOfTheSameMoment) {
    for (const PrefCase& c : Cases()) {
        std::vector<std::string> paths;
        // Without this, dates from the previous case would answer for paths of the same name.
        gDates.clear();
        for (size_t i = 0; i < c.texts.size(); ++i) {
            paths.push_back("i" + std::to_string(i));
            // An empty text leaves the path out of the map, which makes the source return null for
            // it.
            if (!c.texts[i].empty()) gDates[paths.back()] = c.texts[i];
        }
        RankingModel model(paths);
        // Collected before ranking, since the marks are expected by image while the list itself is
        // reordered.
        std::vector<TIVImgRankerImageInfo*> rankers;
        for (size_t i = 0; i < paths.size(); ++i) {
            TIVImgRankerImageInfo* ranker = model.Unit(static_cast<int>(i))->m_pRankerInfo;
            ranker->m_nPrefRank = kUntouched.rank;
            ranker->m_fEdgeDensity = kUntouched.density;
            ranker->m_nFaceScore = kUntouched.score;
            rankers.push_back(ranker);
        }
        // The configured count of 10 is larger than the number of images in any case, so the
        // result shows that the ranking subtracts from the setting and doesn't count the list.
        auto config = MakeConfig(10, 2);
        EXPECT_EQ(TIVImgRankerPrefFilter(config.get(), ScriptedMetadata).ImgRankByPref(model.Info()), 1) << c.why;
        EXPECT_EQ(model.Order(), c.order) << c.why;
        for (size_t i = 0; i < rankers.size(); ++i)
            EXPECT_EQ((Marks{rankers[i]->m_nPrefRank, rankers[i]->m_fEdgeDensity, rankers[i]->m_nFaceScore}),
                      c.marks[i])
                << c.why << ": image " << i;
        EXPECT_EQ(model.Info()->m_nImgToProcess, c.kept) << c.why;
    }
}

TEST(PrefFilter, WithoutAMetadataSourceNoImageIsDated) {
    auto config = MakeConfig(4, 2);
    RankingModel model({"a", "b"});
    // With no source given, both images count as undated: they are kept with rank 1, and the count
    // stays at the configured 4 although the list has two images.
    EXPECT_EQ(TIVImgRankerPrefFilter(config.get()).ImgRankByPref(model.Info()), 1);
    EXPECT_EQ(model.Unit(0)->m_pRankerInfo->m_nPrefRank, 1);
    EXPECT_EQ(model.Info()->m_nImgToProcess, 4);
    EXPECT_EQ(TIVImgRankerPrefFilter(config.get()).ImgRankByPref(nullptr), -1);
}

}  // namespace

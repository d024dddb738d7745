// The list orders of the records, through the engine's list sort: what each
// order does, and that the sort leaves exactly what libstdc++'s std::list::sort
// leaves with the same comparator, for every comparator.
#include <list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerDateTimeData.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiNeighbourInfoNode.h"

namespace {

// The destructor empties the list even when a failed ASSERT leaves the test early. TIVConstruct
// comes before the first insert. An inserted record is handed over to the list, so a test frees by
// hand only what a record does not own, such as a date text.
struct ListFixture {
    ListFixture() { list.TIVConstruct(); }
    ~ListFixture() { list.TIVRemoveAll(); }
    TIVCollectionUtility list;
};

// Returns a heap image that carries its own ranker record, ready to be handed to a list.
TIVImageInfoUnit* ImageWithFaceScore(int score, float aspect) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pRankerInfo->m_nFaceScore = score;
    // Score 3 with aspect 0 gives 300; score 0 with aspect 1.5 gives 15.
    image->m_nRotation = score * 100 + static_cast<int>(aspect * 10);   // identity tag
    image->m_fRoiAspectRatio = aspect;
    return image;
}

}  // namespace

TEST(ListOrders, DateTimeOrderFollowsTheMergePattern) {
    ListFixture f;
    for (const char* text : {"b", "a", "b", "a", "c"}) {
        TIVImgRankerDateTimeData* data = new TIVImgRankerDateTimeData();
        data->m_pDateTime = TIVStringUtility::TIVStrdup(text);
        f.list.TIVInsertItem(data);
    }
    ASSERT_EQ(f.list.TIVSortList(TIVImgRankerDateTimeData::TIVDateTimeComparer), 1);
    std::string order;
    for (int i = 0; i < 5; ++i) {
        TIVImgRankerDateTimeData* data = static_cast<TIVImgRankerDateTimeData*>(f.list.TIVGetAtPosition(i));
        order += data->m_pDateTime;
        // The text is appended to the result before it is freed; the record itself stays in the
        // list until the fixture empties it.
        delete[] data->m_pDateTime;
    }
    // Neither ascending nor descending: this is what the merges leave when any differing text is
    // placed ahead. The first pair b, a becomes a, b, and so does the second; the two runs merge
    // to a, a, b, b; the lone c then differs from the leading a and goes in front of it.
    EXPECT_EQ(order, "caabb");
}

TEST(ListOrders, FaceScoreOrderIsStableHighestFirst) {
    ListFixture f;
    const int scores[] = {1, 3, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        TIVImageInfoUnit* image = ImageWithFaceScore(scores[i], 0.0f);
        // Replaces the helper's tag, which would be 300 for both images of score 3, so that a swap
        // of equal scores shows.
        image->m_nRotation = i;   // input position
        f.list.TIVInsertItem(image);
    }
    ASSERT_EQ(f.list.TIVSortList(TIVImageInfoUnit::TIVObjectComparer), 1);
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) positions.push_back(static_cast<TIVImageInfoUnit*>(f.list.TIVGetAtPosition(i))->m_nRotation);
    // Score 3 sits at inputs 1 and 4, score 2 at 3, score 1 at 0 and 2, score 0 at 5. Equal scores
    // keep their input order, so 1 precedes 4 and 0 precedes 2.
    EXPECT_EQ(positions, (std::vector<int>{1, 4, 3, 0, 2, 5}));
}

TEST(ListOrders, AspectOrdersRunBothWays) {
    ListFixture f;
    for (float aspect : {1.5f, 0.5f, 1.0f}) f.list.TIVInsertItem(ImageWithFaceScore(0, aspect));
    auto aspects = [&] {
        std::vector<float> out;
        for (int i = 0; i < 3; ++i) out.push_back(static_cast<TIVImageInfoUnit*>(f.list.TIVGetAtPosition(i))->m_fRoiAspectRatio);
        return out;
    };
    f.list.TIVSortList(TIVImageInfoUnit::TIVROISelectorMergedRectComparator);
    // Halves are exact in a float, so plain equality of the vectors is enough.
    EXPECT_EQ(aspects(), (std::vector<float>{0.5f, 1.0f, 1.5f}));
    // This sort starts from the ascending list, so it has to turn the whole order round.
    f.list.TIVSortList(TIVImageInfoUnit::TIVAspectRatioComparer);
    EXPECT_EQ(aspects(), (std::vector<float>{1.5f, 1.0f, 0.5f}));
}

namespace {

// Records with few distinct keys, so that ties and (for the date texts) a
// comparator that orders nothing are common. Each maker draws one record.
typedef Obj* (*RecordMaker)(std::mt19937& random);

// Gives 0 to values - 1; values must be above zero, or the remainder divides by zero. The C++
// standard fixes the generator's sequence, so one seed gives the same draws everywhere, which the
// standard distributions do not promise.
int Draw(std::mt19937& random, int values) { return static_cast<int>(random() % static_cast<unsigned>(values)); }

Obj* RandomImage(std::mt19937& random) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    // One image in eight keeps a null m_pRankerInfo, so the image comparators also meet records
    // without one, on either side of a comparison.
    if (Draw(random, 8) != 0) {   // now and then no ranker record
        image->m_pRankerInfo = new TIVImgRankerImageInfo();
        image->m_pRankerInfo->m_nFaceScore = Draw(random, 4);
        image->m_pRankerInfo->m_nPrefRank = Draw(random, 3);
        image->m_pRankerInfo->m_fEdgeDensity = static_cast<float>(Draw(random, 5)) / 4;
    }
    if (Draw(random, 8) != 0) {   // now and then no fixed cell
        image->m_pFixedCellDimension = new TIVImgWindowDimension();
        image->m_pFixedCellDimension->x_pos = Draw(random, 3) * 100;
        image->m_pFixedCellDimension->y_pos = Draw(random, 3) * 100;
    }
    image->m_fRoiAspectRatio = static_cast<float>(1 + Draw(random, 4)) / 2;
    return image;
}

// Three values in each of four fields make 81 different rectangles, so a list of 100 or 257 must
// hold complete duplicates.
Obj* RandomRect(std::mt19937& random) {
    TIVImgWindowDimension* rect = new TIVImgWindowDimension();
    rect->x_pos = Draw(random, 3) * 10;
    rect->y_pos = Draw(random, 3) * 10;
    rect->width = 10 * (1 + Draw(random, 3));
    rect->height = 10 * (1 + Draw(random, 3));
    rect->canvas_width = 100;
    return rect;
}

Obj* RandomNeighbour(std::mt19937& random) {
    TIVRoiNeighbourInfoNode* node = new TIVRoiNeighbourInfoNode();
    // Only 1 and 2 occur, so any list of three already has a tie.
    node->dir = 1 + Draw(random, 2);
    return node;
}

// The second date is later than the first although its clock time is earlier, and the last entry
// is the oldest of the three.
const char* const kDates[] = {"2024:01:01 10:00:00", "2024:01:02 09:00:00", "2023:12:31 23:59:59"};

Obj* RandomDate(std::mt19937& random) {
    TIVImgRankerDateTimeData* date = new TIVImgRankerDateTimeData();
    date->m_pDateTime = TIVStringUtility::TIVStrdup(kDates[Draw(random, 3)]);
    return date;
}

// The date texts belong to whoever collected them; the list deletes the rest.
void ReleaseText(Obj* record) {
    // The cast gives null for other record types, so this can be called on any record. It must run
    // while the record still exists, before the list is emptied.
    if (TIVImgRankerDateTimeData* date = dynamic_cast<TIVImgRankerDateTimeData*>(record)) delete[] date->m_pDateTime;
}

}  // namespace

TEST(ListOrders, EveryComparatorSortsAsLibstdcxxListSortDoes) {
    // The maker must build the record type that the comparator of the same row expects, because
    // both meet only through Obj pointers.
    struct Order {
        const char* name;
        TIVComparator placesAhead;
        RecordMaker make;
    } orders[] = {
        {"ImgInfoComparator", TIVImageInfoUnit::ImgInfoComparator, RandomImage},
        {"TIVObjectComparer", TIVImageInfoUnit::TIVObjectComparer, RandomImage},
        {"TIVStage1Sort", TIVImageInfoUnit::TIVStage1Sort, RandomImage},
        {"TIVContrastComparer", TIVImageInfoUnit::TIVContrastComparer, RandomImage},
        {"TIVROISelectorMergedRectComparator", TIVImageInfoUnit::TIVROISelectorMergedRectComparator, RandomImage},
        {"TIVAspectRatioComparer", TIVImageInfoUnit::TIVAspectRatioComparer, RandomImage},
        {"MergedRectComparator", TIVImgWindowDimension::MergedRectComparator, RandomRect},
        {"TIVCellCoordinateComparator", TIVImgWindowDimension::TIVCellCoordinateComparator, RandomRect},
        {"neightbourDirectionComparer", TIVRoiNeighbourInfoNode::neightbourDirectionComparer, RandomNeighbour},
        {"TIVDateTimeComparer", TIVImgRankerDateTimeData::TIVDateTimeComparer, RandomDate},
    };
    // One generator feeds all rows and lengths in turn, so a failure repeats on the next run, but
    // a new row, length or draw changes the records that follow it.
    std::mt19937 random(20261226);
    for (const Order& order : orders) {
        // Lengths around the run boundaries of the merge pattern, and beyond.
        for (int length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 64, 100, 257}) {
            TIVCollectionUtility list;
            list.TIVConstruct();
            std::list<Obj*> expected;
            for (int i = 0; i < length; ++i) {
                Obj* record = order.make(random);
                list.TIVInsertItem(record);
                // Both lists hold the same pointers; only the engine's list owns the records.
                expected.push_back(record);
            }
            // Lengths 0 and 1 have nothing to reorder and must still report 1.
            ASSERT_EQ(list.TIVSortList(order.placesAhead), 1);
            expected.sort(order.placesAhead);
            std::vector<Obj*> sorted;
            for (int i = 0; i < length; ++i) sorted.push_back(list.TIVGetAtPosition(i));
            // Compares addresses, not keys, so two tied records in swapped places count as a
            // difference.
            EXPECT_EQ(sorted, std::vector<Obj*>(expected.begin(), expected.end())) << order.name << ", " << length;
            for (Obj* record : sorted) ReleaseText(record);
            list.TIVRemoveAll();
        }
    }
}

#include "core/TIVCollectionUtility.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collage/TIVImageInfoUnit.h"
#include "collage/TIVImgRankerImageInfo.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "ranking/TIVImgRankerDateTimeData.h"

namespace {

// An item that counts its own destruction, to observe ownership.
struct Counted : Obj {
    explicit Counted(int* deaths) : m_pDeaths(deaths) {}
    ~Counted() override { ++*m_pDeaths; }
    int* m_pDeaths;
};

struct ListFixture {
    ListFixture() { list.TIVConstruct(); }
    ~ListFixture() { list.TIVRemoveAll(); }
    TIVCollectionUtility list;
};

std::vector<int> Values(TIVCollectionUtility& list) {
    std::vector<int> values;
    for (int i = 0; i < list.TIVGetCount(); ++i)
        values.push_back(static_cast<TivInteger*>(list.TIVGetAtPosition(i))->m_nValue);
    return values;
}

TIVImageInfoUnit* ImageWithFaceScore(int score, float aspect) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pRankerInfo->m_nFaceScore = score;
    image->m_nRotation = score * 100 + static_cast<int>(aspect * 10);   // identity tag
    image->m_fRoiAspectRatio = aspect;
    return image;
}

TIVImgWindowDimension* Cell(int x, int y, int w, int h, int canvasWidth) {
    TIVImgWindowDimension* cell = new TIVImgWindowDimension();
    cell->x_pos = x;
    cell->y_pos = y;
    cell->width = w;
    cell->height = h;
    cell->canvas_width = canvasWidth;
    return cell;
}

}  // namespace

TEST(CollectionUtility, UnconstructedListRefusesEveryOperation) {
    TIVCollectionUtility list;
    TivInteger item(1);
    EXPECT_EQ(list.TIVGetCount(), -1);
    EXPECT_EQ(list.TIVInsertItem(&item), -2);
    EXPECT_EQ(list.TIVInsertItem(&item, 0), -2);
    EXPECT_EQ(list.TIVGetAtPosition(0), nullptr);
    EXPECT_EQ(list.TIVRemoveAt(0), -2);
    EXPECT_EQ(list.TIVRemoveAll(), -2);
    EXPECT_EQ(list.TIVSortList(TIV_SORT_OBJECT), -2);
    EXPECT_EQ(list.TIVConstruct(), 1);
    EXPECT_EQ(list.TIVGetCount(), 0);
    EXPECT_EQ(list.TIVConstruct(), -2);
}

TEST(CollectionUtility, InsertingAtFrontReversesProductionOrder) {
    ListFixture f;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(i), 0), 1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{4, 3, 2, 1, 0}));
    ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(9), 2), 1);
    ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(7), f.list.TIVGetCount()), 1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{4, 3, 9, 2, 1, 0, 7}));
}

TEST(CollectionUtility, OutOfRangePositionsAreRefusedWithoutChange) {
    ListFixture f;
    for (int i = 0; i < 3; ++i) f.list.TIVInsertItem(new TivInteger(i));
    TivInteger outsider(42);
    EXPECT_EQ(f.list.TIVInsertItem(&outsider, 4), -1);
    EXPECT_EQ(f.list.TIVInsertItem(&outsider, -1), -1);
    EXPECT_EQ(f.list.TIVInsertItem(nullptr), -1);
    EXPECT_EQ(f.list.TIVGetAtPosition(3), nullptr);
    EXPECT_EQ(f.list.TIVGetAtPosition(-1), nullptr);
    EXPECT_EQ(f.list.TIVRemoveAt(3), -1);
    EXPECT_EQ(f.list.TIVRemoveAt(-1), -1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{0, 1, 2}));
}

TEST(CollectionUtility, RemovalDeletesItemsAndKeepsTheListUsable) {
    int deaths = 0;
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    for (int i = 0; i < 4; ++i) list->TIVInsertItem(new Counted(&deaths));
    EXPECT_EQ(list->TIVRemoveAt(1), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list->TIVGetCount(), 3);
    EXPECT_EQ(list->TIVRemoveAll(), 1);
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(list->TIVGetCount(), 0);
    EXPECT_EQ(list->TIVInsertItem(new Counted(&deaths)), 1);
    TIVDeleteList(list);
    EXPECT_EQ(deaths, 5);
}

TEST(CollectionUtility, SortRefusesUnknownOrdersAndIgnoresReservedOnes) {
    ListFixture f;
    EXPECT_EQ(f.list.TIVSortList(TIV_SORT_OBJECT), 1);   // empty list
    f.list.TIVInsertItem(new TivInteger(2));
    f.list.TIVInsertItem(new TivInteger(1));
    EXPECT_EQ(f.list.TIVSortList(static_cast<e_comparatorType>(0)), -2);
    EXPECT_EQ(f.list.TIVSortList(static_cast<e_comparatorType>(17)), -2);
    for (int reserved : {1, 2, 3, 5, 13, 14})
        EXPECT_EQ(f.list.TIVSortList(static_cast<e_comparatorType>(reserved)), 1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{2, 1}));
}

TEST(CollectionUtility, DateTimeOrderFollowsTheMergePattern) {
    ListFixture f;
    for (const char* text : {"b", "a", "b", "a", "c"}) {
        TIVImgRankerDateTimeData* data = new TIVImgRankerDateTimeData();
        data->m_pDateTime = TIVStringUtility::TIVStrdup(text);
        f.list.TIVInsertItem(data);
    }
    ASSERT_EQ(f.list.TIVSortList(TIV_SORT_DATE_TIME), 1);
    std::string order;
    for (int i = 0; i < 5; ++i) {
        TIVImgRankerDateTimeData* data = static_cast<TIVImgRankerDateTimeData*>(f.list.TIVGetAtPosition(i));
        order += data->m_pDateTime;
        delete[] data->m_pDateTime;
    }
    EXPECT_EQ(order, "caabb");
}

TEST(CollectionUtility, FaceScoreOrderIsStableHighestFirst) {
    ListFixture f;
    const int scores[] = {1, 3, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        TIVImageInfoUnit* image = ImageWithFaceScore(scores[i], 0.0f);
        image->m_nRotation = i;   // input position
        f.list.TIVInsertItem(image);
    }
    ASSERT_EQ(f.list.TIVSortList(TIV_SORT_OBJECT), 1);
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) positions.push_back(static_cast<TIVImageInfoUnit*>(f.list.TIVGetAtPosition(i))->m_nRotation);
    EXPECT_EQ(positions, (std::vector<int>{1, 4, 3, 0, 2, 5}));
}

TEST(CollectionUtility, AspectOrdersRunBothWays) {
    ListFixture f;
    for (float aspect : {1.5f, 0.5f, 1.0f}) f.list.TIVInsertItem(ImageWithFaceScore(0, aspect));
    auto aspects = [&] {
        std::vector<float> out;
        for (int i = 0; i < 3; ++i) out.push_back(static_cast<TIVImageInfoUnit*>(f.list.TIVGetAtPosition(i))->m_fRoiAspectRatio);
        return out;
    };
    f.list.TIVSortList(TIV_SORT_ROI_SELECTOR_MERGED_RECT);
    EXPECT_EQ(aspects(), (std::vector<float>{0.5f, 1.0f, 1.5f}));
    f.list.TIVSortList(TIV_SORT_ASPECT_RATIO);
    EXPECT_EQ(aspects(), (std::vector<float>{1.5f, 1.0f, 0.5f}));
}

TEST(CollectionUtility, CellOrdersByShapeAndByRaster) {
    ListFixture f;
    f.list.TIVInsertItem(Cell(50, 0, 50, 100, 100));    // ratio 0.5, key 50
    f.list.TIVInsertItem(Cell(0, 100, 100, 50, 100));   // ratio 2, key 10000
    f.list.TIVInsertItem(Cell(0, 0, 50, 50, 100));      // ratio 1, key 0
    f.list.TIVInsertItem(Cell(0, 0, 10, 20, 100));      // ratio 0.5, key 0 (same key as the third)
    f.list.TIVSortList(TIV_SORT_MERGED_RECT);
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i) widths.push_back(static_cast<TIVImgWindowDimension*>(f.list.TIVGetAtPosition(i))->width);
    EXPECT_EQ(widths, (std::vector<int>{50, 10, 50, 100}));   // 0.5 twice in list order, then 1, 2
    f.list.TIVSortList(TIV_SORT_CELL_COORDINATE);
    widths.clear();
    for (int i = 0; i < 4; ++i) widths.push_back(static_cast<TIVImgWindowDimension*>(f.list.TIVGetAtPosition(i))->width);
    // Equal raster keys: the item from the later part of the list comes first.
    EXPECT_EQ(widths, (std::vector<int>{50, 10, 50, 100}));
}

TEST(CollectionUtility, DuplicateMakesIndependentRectangleCopies) {
    EXPECT_EQ(TIVCollectionUtility::TIVDuplicateListN(nullptr, TIV_OBJECT_IMG_WINDOW_DIMENSION), nullptr);
    ListFixture f;
    EXPECT_EQ(TIVCollectionUtility::TIVDuplicateListN(&f.list, TIV_OBJECT_IMG_WINDOW_DIMENSION), nullptr);
    for (int i = 1; i <= 3; ++i) f.list.TIVInsertItem(Cell(i, i * 2, i * 3, i * 4, 640));
    EXPECT_EQ(TIVCollectionUtility::TIVDuplicateListN(&f.list, static_cast<e_TIVObjectType>(1)), nullptr);
    TIVCollectionUtility* copy = TIVCollectionUtility::TIVDuplicateListN(&f.list, TIV_OBJECT_IMG_WINDOW_DIMENSION);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->TIVGetCount(), 3);
    TIVImgWindowDimension* first = static_cast<TIVImgWindowDimension*>(copy->TIVGetAtPosition(0));
    EXPECT_EQ(first->y_pos, 2);
    EXPECT_EQ(first->canvas_width, 640);
    first->width = 999;
    EXPECT_EQ(static_cast<TIVImgWindowDimension*>(f.list.TIVGetAtPosition(0))->width, 3);
    TIVDeleteList(copy);
}

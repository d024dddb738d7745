/*
 * Pins down the contract of a list of heap objects by checking the code a call returns and the
 * contents it leaves behind. Success gives 1, a bad position or null item gives -1, and a list not
 * yet constructed gives -2. An accepted item belongs to the list, which deletes it on removal, so
 * the tests hand over fresh objects and keep stack items for calls that must be refused. The later
 * tests sort rectangles with two comparators and copy them into a second list.
 */
#include "core/TIVCollectionUtility.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TIVImgWindowDimension.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"

namespace {

// An item that counts its own destruction, to observe ownership.
struct Counted : Obj {
    explicit Counted(int* deaths) : m_pDeaths(deaths) {}
    ~Counted() override { ++*m_pDeaths; }
    int* m_pDeaths;
};

// Constructs the list before use and empties it at scope end, which deletes whatever the test
// inserted; an accepted item must therefore come from new.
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

// The canvas width enters the raster key, y * canvasWidth + x: at (0, 100) on a canvas 100 wide
// the key is 10000. The new cell is the caller's until a list accepts it.
TIVImgWindowDimension* Cell(int x, int y, int w, int h, int canvasWidth) {
    TIVImgWindowDimension* cell = new TIVImgWindowDimension(TIVMakeRect(x, y, w, h));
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
    EXPECT_EQ(list.TIVSortList(TIVImgWindowDimension::MergedRectComparator), -2);
    EXPECT_EQ(list.TIVConstruct(), 1);
    EXPECT_EQ(list.TIVGetCount(), 0);
    // A second construction is refused too, so -2 here means already constructed.
    EXPECT_EQ(list.TIVConstruct(), -2);
}

TEST(CollectionUtility, InsertingAtFrontReversesProductionOrder) {
    ListFixture f;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(i), 0), 1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{4, 3, 2, 1, 0}));
    // Position 2 pushes the item there and those behind it back by one; the next insert, at
    // position 6, equals the count and so appends.
    ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(9), 2), 1);
    ASSERT_EQ(f.list.TIVInsertItem(new TivInteger(7), f.list.TIVGetCount()), 1);
    EXPECT_EQ(Values(f.list), (std::vector<int>{4, 3, 9, 2, 1, 0, 7}));
}

TEST(CollectionUtility, OutOfRangePositionsAreRefusedWithoutChange) {
    ListFixture f;
    for (int i = 0; i < 3; ++i) f.list.TIVInsertItem(new TivInteger(i));
    TivInteger outsider(42);
    // With three items, inserts accept positions 0 to 3, the last meaning append, while reads and
    // removals accept 0 to 2.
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
    // Emptied is not unconstructed: the count is 0 rather than -1, and the list takes new items.
    EXPECT_EQ(list->TIVGetCount(), 0);
    EXPECT_EQ(list->TIVInsertItem(new Counted(&deaths)), 1);
    TIVDeleteList(list);
    EXPECT_EQ(deaths, 5);
}

TEST(CollectionUtility, SortRefusesAMissingComparatorAndLeavesTheListAlone) {
    ListFixture f;
    EXPECT_EQ(f.list.TIVSortList(TIVImgWindowDimension::MergedRectComparator), 1);   // empty list
    f.list.TIVInsertItem(new TivInteger(2));
    f.list.TIVInsertItem(new TivInteger(1));
    EXPECT_EQ(f.list.TIVSortList(nullptr), -2);
    EXPECT_EQ(Values(f.list), (std::vector<int>{2, 1}));
}

TEST(CollectionUtility, CellOrdersByShapeAndByRaster) {
    ListFixture f;
    f.list.TIVInsertItem(Cell(50, 0, 50, 100, 100));    // ratio 0.5, key 50
    f.list.TIVInsertItem(Cell(0, 100, 100, 50, 100));   // ratio 2, key 10000
    f.list.TIVInsertItem(Cell(0, 0, 50, 50, 100));      // ratio 1, key 0
    f.list.TIVInsertItem(Cell(0, 0, 10, 20, 100));      // ratio 0.5, key 0 (same key as the third)
    f.list.TIVSortList(TIVImgWindowDimension::MergedRectComparator);
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i) widths.push_back(static_cast<TIVImgWindowDimension*>(f.list.TIVGetAtPosition(i))->width);
    EXPECT_EQ(widths, (std::vector<int>{50, 10, 50, 100}));   // 0.5 twice in list order, then 1, 2
    // The list now starts with the keys 50, 0 (width 10), 0 (width 50), 10000. The 50 x 50 cell
    // stands behind the 10 x 20 one, so on the equal key it moves ahead, giving keys 0, 0, 50,
    // 10000.
    f.list.TIVSortList(TIVImgWindowDimension::TIVCellCoordinateComparator);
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
    // Writing to the copy must leave the source's width at 1 * 3 = 3. The fixture frees the
    // source's items alone, so the copy needs its own TIVDeleteList.
    first->width = 999;
    EXPECT_EQ(static_cast<TIVImgWindowDimension*>(f.list.TIVGetAtPosition(0))->width, 3);
    TIVDeleteList(copy);
}

/*
 * Checks the placement driver from request to finished cells, then its constructors and its
 * refusals. The table tests go through RunPlacement and compare the cells in their final order or
 * just the merge counts. The refusal test builds the configuration, analysis record and cell list
 * itself, so that it can withhold or spoil one input at a time. The constructors reset the global
 * gPlacementCounter, which lets fixed expected cells hold whatever ran before.
 */
#include "layout/TIVROIPlacement.h"

#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PlacementRun.h"
#include "core/TIVCollectionUtility.h"
#include "layout/RectP.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

namespace {

constexpr int S = 2;   // single
constexpr int T = 0;   // tall
constexpr int W = 1;   // wide

struct LayoutCase {
    const char* name;
    PlacementRequest request;
    // These can differ from the photo counts of the request: three landscape photos on a landscape
    // canvas end as 2 wide cells and 1 tall one.
    int wide, tall;              // achieved counts
    std::vector<Box> expected;   // final order: ascending width / height
};

// Each merge costs one extra cell. Two landscape photos on 1200 x 800 start as 2 + 2 = 4 cells of
// 600 x 400, and each row joins into one of 1200 x 400. For a mixed pair, a wide cell would fill a
// row of that 2 x 2 grid and leave no column for a tall one, so two unmerged cells remain. Sorting
// follows the size adjustment: with three portrait photos on a portrait canvas, the cell narrowed
// to 380 comes before the one widened to 440, although it lies to its right.
const LayoutCase kSmallCollages[] = {
    {"2 on landscape: all square", {2, 1200, 800, 0, 0, 2, false}, 0, 0,
     {{0, 0, 600, 800, S}, {600, 0, 600, 800, S}}},
    {"2 on landscape: both landscape", {2, 1200, 800, 2, 0, 0, false}, 2, 0,
     {{0, 0, 1200, 400, W}, {0, 400, 1200, 400, W}}},
    {"2 on landscape: both portrait", {2, 1200, 800, 0, 2, 0, false}, 0, 2,
     {{0, 0, 600, 800, T}, {600, 0, 600, 800, T}}},
    {"2 on landscape: a mixed pair fits no merge", {2, 1200, 800, 1, 1, 0, false}, 0, 0,
     {{0, 0, 600, 800, S}, {600, 0, 600, 800, S}}},
    {"2 on portrait: both landscape", {2, 800, 1200, 2, 0, 0, false}, 2, 0,
     {{0, 0, 800, 600, W}, {0, 600, 800, 600, W}}},
    {"2 on portrait: both portrait", {2, 800, 1200, 0, 2, 0, false}, 0, 2,
     {{0, 0, 400, 1200, T}, {400, 0, 400, 1200, T}}},
    {"2 on portrait: a mixed pair keeps the tall cell", {2, 800, 1200, 1, 1, 0, false}, 0, 1,
     {{0, 0, 800, 800, T}, {0, 800, 800, 400, S}}},
    {"2 on square: landscape pair stacks full-width cells", {2, 900, 900, 2, 0, 0, false}, 0, 0,
     {{0, 0, 900, 450, S}, {0, 450, 900, 450, S}}},
    {"2 on square: any portrait gives two tall cells", {2, 900, 900, 1, 1, 0, false}, 0, 2,
     {{0, 0, 450, 900, T}, {450, 0, 450, 900, T}}},
    {"2 on square: one portrait one square", {2, 900, 900, 0, 1, 1, false}, 0, 2,
     {{0, 0, 450, 900, T}, {450, 0, 450, 900, T}}},
    {"3 on landscape: three landscape become 2 wide, 1 tall", {3, 1200, 800, 3, 0, 0, false}, 2, 1,
     {{0, 0, 400, 800, T}, {400, 0, 800, 400, W}, {400, 400, 800, 400, W}}},
    {"3 on landscape: a mix gets one tall cell", {3, 1200, 800, 1, 1, 1, false}, 0, 1,
     {{0, 0, 600, 800, T}, {600, 0, 600, 400, S}, {600, 400, 600, 400, S}}},
    {"3 on square: three portrait get one tall cell", {3, 900, 900, 0, 3, 0, false}, 0, 1,
     {{0, 0, 450, 900, T}, {450, 0, 450, 450, S}, {450, 450, 450, 450, S}}},
    {"3 on square: three landscape get three wide", {3, 900, 900, 3, 0, 0, false}, 3, 0,
     {{0, 0, 900, 300, W}, {0, 300, 900, 300, W}, {0, 600, 900, 300, W}}},
    {"3 on square: all square get one wide", {3, 900, 900, 0, 0, 3, false}, 1, 0,
     {{0, 0, 450, 450, S}, {450, 0, 450, 450, S}, {0, 450, 900, 450, W}}},
    {"3 on portrait: portrait photos get one wide cell", {3, 800, 1200, 0, 3, 0, false}, 1, 0,
     {{420, 0, 380, 600, S}, {0, 0, 440, 600, S}, {0, 600, 800, 600, W}}},
    {"3 on portrait: two landscape become three wide", {3, 800, 1200, 2, 0, 1, false}, 3, 0,
     {{0, 0, 800, 400, W}, {0, 400, 800, 400, W}, {0, 800, 800, 400, W}}},
    // A square canvas is only sorted: on a portrait one the tall cell would widen.
    {"5 on square: no size adjustment", {5, 1000, 1000, 0, 0, 5, false}, 0, 1,
     {{0, 0, 500, 666, T}, {0, 666, 500, 334, S}, {500, 666, 500, 334, S}, {500, 0, 500, 333, S},
      {500, 333, 500, 333, S}}},
};

}  // namespace

TEST(TIVROIPlacement, SmallCollagesGetTheirLayoutForEachCanvasShape) {
    for (const LayoutCase& c : kSmallCollages) {
        const PlacementOutcome outcome = RunPlacement(c.request);
        EXPECT_EQ(outcome.status, 1) << c.name;
        // Compares positions, sizes, types and order at once, so a change in the sort fails here
        // even when the cells themselves are right.
        EXPECT_EQ(outcome.cells, c.expected) << c.name;
        EXPECT_TRUE(outcome.cellsCarryCanvas) << c.name;
        EXPECT_EQ(outcome.hCellCount, c.wide) << c.name;
        EXPECT_EQ(outcome.vCellCount, c.tall) << c.name;
        // The driver overwrites the photo counts in the analysis record with the achieved merge
        // counts, so after a run the record no longer tells how many photos were landscape or
        // portrait.
        EXPECT_EQ(outcome.landscapeCount, c.wide) << c.name;
        EXPECT_EQ(outcome.portraitCount, c.tall) << c.name;
    }
}

// Up to six images the counts are reshaped before the grid is built: on a portrait canvas 1
// landscape and 3 square photos ask for 4 wide cells, while with six images a lone landscape or
// portrait photo gets no merge and three of a kind get two. From seven on the photo counts are
// used directly.
TEST(TIVROIPlacement, RequestedMergesFollowTheImageMixAndCanvasShape) {
    const struct {
        const char* name;
        PlacementRequest request;
        int wide, tall;
    } cases[] = {
        {"4 on portrait: squares join the landscape request", {4, 800, 1200, 1, 0, 3, false}, 4, 0},
        {"4 on portrait: squares ignored beside a portrait", {4, 800, 1200, 0, 1, 3, false}, 0, 1},
        {"4 on square: looked up", {4, 900, 900, 0, 3, 1, false}, 0, 4},
        {"5 on square: looked up", {5, 900, 900, 2, 2, 1, false}, 2, 1},
        {"6 on square: a single wide cell is dropped", {6, 900, 900, 1, 2, 3, false}, 0, 2},
        {"6 on portrait: several portrait", {6, 800, 1200, 1, 3, 2, false}, 0, 2},
        {"6 on portrait: one portrait beside landscape", {6, 800, 1200, 2, 1, 3, false}, 1, 1},
        {"6 on portrait: one portrait alone", {6, 800, 1200, 0, 1, 5, false}, 0, 0},
        {"6 on portrait: several landscape", {6, 800, 1200, 3, 0, 3, false}, 2, 0},
        {"6 on portrait: one landscape", {6, 800, 1200, 1, 0, 5, false}, 0, 0},
        {"7 and more keep the counts", {7, 800, 1200, 2, 2, 3, false}, 2, 2},
    };
    for (const auto& c : cases) {
        const PlacementOutcome outcome = RunPlacement(c.request);
        // These are the counts the grid achieved, so a change in how requests are lowered can fail
        // a case as well as a change in the rule it names.
        EXPECT_EQ(outcome.hCellCount, c.wide) << c.name;
        EXPECT_EQ(outcome.vCellCount, c.tall) << c.name;
    }
}

TEST(TIVROIPlacement, ConstructionResetsThePlacementCounter) {
    TIVConfig config;
    gPlacementCounter = 99;
    TIVROIPlacement plain(&config);
    EXPECT_EQ(gPlacementCounter, 0u);
    // Set again because the first constructor has already cleared it; otherwise the second check
    // would pass without a reset.
    gPlacementCounter = 99;
    TIVROIPlacement traced(&config, "file", 12);
    EXPECT_EQ(gPlacementCounter, 0u);
    // The placement keeps the caller's pointer rather than a copy, so the configuration has to
    // outlive it.
    EXPECT_EQ(traced.m_pTIVConfig, &config);
}

TEST(TIVROIPlacement, RefusesMissingInputsAndEmptyRequests) {
    const struct {
        const char* name;
        int images, width, height;
        bool withList, withConfig, withInfo;
    } cases[] = {
        {"no analysis record", 3, 800, 600, true, true, false},
        {"no cell list", 3, 800, 600, false, true, true},
        {"no configuration", 3, 800, 600, true, false, true},
        {"no images", 0, 800, 600, true, true, true},
        {"no width", 3, 0, 600, true, true, true},
        {"negative height", 3, 800, -5, true, true, true},
    };
    // Each case breaks one input and leaves the others valid, so a refusal can be traced to that
    // input.
    for (const auto& c : cases) {
        TIVConfig config;
        config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, c.images);
        config.SetConfig(TIV_CONFIG_COLLAGE_WIDTH, c.width);
        config.SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, c.height);
        CellList cells({}, c.width, c.height);
        TIVImageAnalysisInfo info;
        // A marker value: a successful run would overwrite it, so finding 1 afterwards shows that
        // the refusal came before any count was written back.
        info.m_nLandscapeCount = 1;
        // The record just borrows the list; cells empties and deletes it. The list exists even
        // when it is withheld, so the check that it stayed empty can run for every case.
        info.m_pCellList = c.withList ? cells.get() : nullptr;
        TIVROIPlacement placement(c.withConfig ? &config : nullptr);
        LogCapture log;
        // A refusal is reported twice, by the -1 and by a logged exception line, and both are part
        // of the contract.
        EXPECT_EQ(placement.TIVRoiPlacementDoProcess(c.withInfo ? &info : nullptr), -1) << c.name;
        EXPECT_TRUE(log.ContainsFragment("CoreException:TIVRoiPlacementDoProcess")) << c.name;
        // No cell record may be added before the inputs are checked, or a refused request would
        // leave a partly filled list behind.
        EXPECT_TRUE(cells.Boxes().empty()) << c.name;
        EXPECT_EQ(info.m_nLandscapeCount, 1) << c.name;
    }
}

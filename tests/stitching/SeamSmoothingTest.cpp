// Seam smoothing: hard edges found where overlap strips end are softened, on
// ARGB8888 canvases only.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StitchModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "stitching/TIVImageStitching.h"

namespace {

using Channels = std::vector<int>;

const Channels kLight{200, 200, 200, 255};
const Channels kDark{0, 0, 0, 255};

// A canvas whose pixels before row (or column) `split` are `first`, the rest
// `second`; a YUV420P canvas is all `second`.
std::unique_ptr<TIVBuffer> SplitCanvas(int W, int H, e_TIVBufferPixelFormat format, bool byRows,
                                       int split, const Channels& first, const Channels& second) {
    std::unique_ptr<TIVBuffer> canvas = SolidBuffer(W, H, format, second);
    // The copy below assumes a single packed plane, which YUV420P with its three planes does not
    // have.
    if (format == TIV_PIXEL_FORMAT_YUV420P) return canvas;
    std::unique_ptr<TIVBuffer> part = SolidBuffer(byRows ? W : split, byRows ? split : H, format, first);
    const int unit = format == TIV_PIXEL_FORMAT_ARGB8888 ? 4 : 2;
    // Source rows are as wide as the part, target rows as wide as the canvas. For a 60 x 20
    // ARGB8888 canvas split at column 30, runs of 30 * 4 = 120 bytes go to offsets 60 * 4 = 240
    // bytes apart.
    const int rowBytes = part->GetBufferWidth() * unit;
    for (int y = 0; y < part->GetBufferHeight(); ++y)
        std::copy(part->GetBuffer() + y * rowBytes, part->GetBuffer() + (y + 1) * rowBytes,
                  canvas->GetBuffer() + y * W * unit);
    return canvas;
}

// Runs the smoothing on its own: the canvas and a single overlap record are put into the stitcher
// by hand, so DoBlurOverlapArea can be called without building the table or pasting a photo.
struct SeamScene {
    SeamScene(int W, int H, e_TIVBufferPixelFormat format, bool blending, std::unique_ptr<TIVBuffer> pixels,
              Rect overlap)
        : model(W, H, format, blending), canvas(std::move(pixels)) {
        // Borrowed: the unique_ptr keeps the pixels, so the smoothed result can still be read
        // after the call.
        stitcher.m_pCanvas = canvas.get();
        auto* node = new TIVRoiNeighbourInfoNode();
        node->ovX = overlap.x;
        node->ovY = overlap.y;
        node->overlapW = overlap.w;
        node->overlapH = overlap.h;
        // Same rule as in the table's own records: wider than tall is 1, the rest, squares
        // included, is 2.
        node->dir = overlap.w > overlap.h ? 1 : 2;
        stitcher.m_pNeighbourhoodTable->TIVInsertItem(node);
    }
    StitchModel model;
    std::unique_ptr<TIVBuffer> canvas;
    // Declared last because it takes the address of the model's configuration. Members are
    // destroyed in reverse order, so the stitcher goes before the canvas and the model it points
    // to.
    TIVImageStitching stitcher{&model.Config()};
};

// Pixels of `after` that differ from `before`, as a bounding box; w = 0 when none.
Rect Changed(const TIVBuffer& before, const TIVBuffer& after) {
    // The bounds start inside out, so the first differing pixel sets all four; `right` is still -1
    // at the end if there was none.
    int left = after.GetBufferWidth(), top = after.GetBufferHeight(), right = -1, bottom = -1;
    for (int y = 0; y < after.GetBufferHeight(); ++y)
        for (int x = 0; x < after.GetBufferWidth(); ++x)
            if (PixelChannels(before, x, y) != PixelChannels(after, x, y)) {
                left = x < left ? x : left;
                top = y < top ? y : top;
                right = x > right ? x : right;
                bottom = y > bottom ? y : bottom;
            }
    // Both bounds are inclusive, hence the + 1: columns 11 to 15 give a width of 5.
    return right < 0 ? Rect{0, 0, 0, 0} : Rect{left, top, right - left + 1, bottom - top + 1};
}

Channels Box(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

TEST(SeamSmoothing, AHorizontalEdgeNearTheEndOfATallOverlapIsAveragedAway) {
    SeamScene scene(40, 40, TIV_PIXEL_FORMAT_ARGB8888, true,
                    SplitCanvas(40, 40, TIV_PIXEL_FORMAT_ARGB8888, true, 20, kLight, kDark), {10, 0, 5, 22});
    // Built a second time because the scene owns the first canvas and has it smoothed in place.
    const std::unique_ptr<TIVBuffer> before = SplitCanvas(40, 40, TIV_PIXEL_FORMAT_ARGB8888, true, 20, kLight, kDark);
    scene.stitcher.DoBlurOverlapArea();

    // The edge is found at row 19; rows 16 to 22 of columns 11 to 15 are each
    // set to the mean of the (already smoothed) row above and the row below.
    EXPECT_EQ(Box(Changed(*before, *scene.canvas)), (Channels{11, 19, 5, 4}));
    // Going down, row 19 becomes (200 + 0) / 2 = 100, row 20 takes that 100 and gives 50, then
    // come 25 and 25 / 2 = 12 in whole numbers. Rows 16 to 18 average 200 with 200 and keep their
    // value, which is why the changed box starts at row 19.
    const int expected[][2] = {{18, 200}, {19, 100}, {20, 50}, {21, 25}, {22, 12}, {23, 0}};
    for (const auto& row : expected)
        EXPECT_EQ(PixelChannels(*scene.canvas, 11, row[0]), (Channels{row[1], row[1], row[1], 255})) << row[0];
}

TEST(SeamSmoothing, VerticalEdgesPastTheEndOfAWideOverlapAreAveragedAway) {
    SeamScene scene(60, 20, TIV_PIXEL_FORMAT_ARGB8888, true,
                    SplitCanvas(60, 20, TIV_PIXEL_FORMAT_ARGB8888, false, 30, kLight, kDark), {0, 5, 20, 4});
    const std::unique_ptr<TIVBuffer> before = SplitCanvas(60, 20, TIV_PIXEL_FORMAT_ARGB8888, false, 30, kLight, kDark);
    scene.stitcher.DoBlurOverlapArea();

    // Columns are searched up to 16 past the overlap's end (x = 36) and smoothed
    // from ten before an edge up to 15 past the end, over the overlap's rows only.
    const Rect changed = Changed(*before, *scene.canvas);
    EXPECT_EQ(changed.y, 5);
    EXPECT_EQ(changed.h, 4);
    // The edge lies at column 29, and 29 - 10 = 19. The limit on the right is the overlap's end
    // plus 15, that is 20 + 15 = 35.
    EXPECT_GE(changed.x, 19);
    EXPECT_LE(changed.x + changed.w - 1, 35);
    EXPECT_GT(PixelChannels(*scene.canvas, 30, 5)[0], 0);
    EXPECT_LT(PixelChannels(*scene.canvas, 29, 5)[0], 200);
    EXPECT_EQ(PixelChannels(*scene.canvas, 29, 5)[3], 255);
}

TEST(SeamSmoothing, LeavesTheCanvasAloneWithoutAHardEdgeOrOutsideItsConditions) {
    struct Case {
        const char* name;
        e_TIVBufferPixelFormat format;
        bool blending;
        Channels second;
        Rect overlap;
        // Log line to look for; when it is empty the log is not checked.
        std::string line;
    };
    // Two overlaps are skipped for reaching the border: 0 + 40 is the canvas height in one, 30 +
    // 10 the canvas width in the other. The square one lies well inside and across the split at
    // row 20, and is left alone too.
    const Case cases[] = {
        {"nearly equal colours", TIV_PIXEL_FORMAT_ARGB8888, true, {198, 197, 199, 255}, {10, 0, 5, 22}, ""},
        {"blending off", TIV_PIXEL_FORMAT_ARGB8888, false, kDark, {10, 0, 5, 22},
         "CoreMsg:Stitching:TIV_CONFIG_STITCHING is false"},
        {"RGB565 canvas", TIV_PIXEL_FORMAT_RGB565, true, {0, 0, 0}, {10, 0, 5, 22},
         "CoreMsg:Stitching:DoBlurOverlapArea supported only for ARGB"},
        {"YUV420P canvas", TIV_PIXEL_FORMAT_YUV420P, true, {0, 0, 0}, {10, 0, 5, 22},
         "CoreMsg:Stitching:DoBlurOverlapArea supported only for ARGB"},
        {"overlap reaching the last row", TIV_PIXEL_FORMAT_ARGB8888, true, kDark, {10, 0, 5, 40},
         "CoreMsg:Stitching:DoBlurOverlapArea skipping index = 0 count = 1"},
        {"overlap reaching the last column", TIV_PIXEL_FORMAT_ARGB8888, true, kDark, {30, 15, 10, 10},
         "CoreMsg:Stitching:DoBlurOverlapArea skipping index = 0 count = 1"},
        {"square overlap", TIV_PIXEL_FORMAT_ARGB8888, true, kDark, {10, 15, 10, 10}, ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        LogCapture log;
        // The values keep to the format's own range: RGB565 has 5, 6 and 5 bits, so at most 31, 63
        // and 31. The YUV420P value never reaches the canvas, since SplitCanvas fills that one
        // with `second`; in that case it is the log line that shows why nothing changed.
        const Channels first = t.format == TIV_PIXEL_FORMAT_RGB565 ? Channels{25, 50, 25}
                               : t.format == TIV_PIXEL_FORMAT_YUV420P ? Channels{200, 128, 128}
                                                                      : kLight;
        SeamScene scene(40, 40, t.format, t.blending, SplitCanvas(40, 40, t.format, true, 20, first, t.second), t.overlap);
        const std::unique_ptr<TIVBuffer> before = SplitCanvas(40, 40, t.format, true, 20, first, t.second);
        scene.stitcher.DoBlurOverlapArea();
        EXPECT_EQ(Box(Changed(*before, *scene.canvas)), (Channels{0, 0, 0, 0}));
        if (!t.line.empty()) {
            EXPECT_TRUE(log.Contains(t.line));
        }
    }
}

}  // namespace

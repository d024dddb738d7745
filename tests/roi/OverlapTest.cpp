#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "model/TIVImageInfoUnit.h"
#include "roi/TIVROISelector.h"

namespace {

struct Placed {
    TIVImgWindowDimension cell;
    TIVImgWindowDimension roi;
};

struct Adjusted {
    Box canvasRect;
    Box pasteRect;
    bool operator==(const Adjusted& other) const {
        return canvasRect == other.canvasRect && pasteRect == other.pasteRect;
    }
};

std::ostream& operator<<(std::ostream& out, const Adjusted& a) {
    return out << "canvas " << a.canvasRect << " paste " << a.pasteRect;
}

// The overlap adjustment of images placed in raster order on a canvas of
// that size, with no merged cells counted; the cells must stay unchanged.
std::vector<Adjusted> Adjust(int images, int width, int height, const std::vector<Placed>& placed) {
    RoiModel model;
    for (const Placed& p : placed) {
        TIVImageInfoUnit* image = model.AddImage("photo", 4000, 4000);
        SetRoi(image, p.roi);
        SetCell(image, p.cell);
    }
    auto config = MakeConfig(images, width, height);
    TIVROISelector selector(config.get());
    EXPECT_EQ(selector.TIVROISelectorModifyOverLapRegion(&model.info), 1);
    std::vector<Adjusted> result;
    for (int k = 0; k < model.ImageCount(); ++k) {
        TIVImageInfoUnit* image = model.Image(k);
        EXPECT_EQ(BoxOf(*image->m_pFixedCellDimension), BoxOf(placed[k].cell));
        result.push_back({BoxOf(*image->m_pCellDimension), BoxOf(*image->m_pPasteCellDimension)});
    }
    return result;
}

}  // namespace

TEST(Overlap, LandscapeImagesGrowAtTheirAspectRatioAndPasteInsideTheCanvas) {
    const TIVImgWindowDimension roi = Rect(0, 0, 600, 400);
    // A 2 x 2 grid: the first column reaches left of the canvas, the right
    // column grows from the right edge, the bottom row moves up into the top row.
    EXPECT_EQ(Adjust(4, 1200, 800,
                     {{Rect(0, 0, 600, 400, 2), roi}, {Rect(600, 0, 600, 400, 2), roi},
                      {Rect(0, 400, 600, 400, 2), roi}, {Rect(600, 400, 600, 400, 2), roi}}),
              (std::vector<Adjusted>{{{-100, 0, 800, 533}, {0, 0, 700, 500}},
                                     {{550, 0, 800, 533}, {550, 0, 650, 500}},
                                     {{-100, 367, 800, 533}, {0, 367, 700, 433}},
                                     {{550, 367, 800, 533}, {550, 367, 650, 433}}}));
}

TEST(Overlap, ARectangleTouchingTheRightEdgeGrowsByTheFullWidthGrowth) {
    // wd = 1200 / 3 = 400: 100 to the left, 300 past the right edge, cut at W.
    EXPECT_EQ(Adjust(1, 1200, 800, {{Rect(0, 0, 1200, 800, 2), Rect(0, 0, 300, 200)}}),
              (std::vector<Adjusted>{{{-100, 0, 1600, 1066}, {0, 0, 1200, 800}}}));
}

TEST(Overlap, ARoiMuchWiderThanItsRectangleGrowsFromTheHeight) {
    // (w + w / 3) / 4 is below h: the height grows by h / 3 = 266, the width
    // by (800 + 266) x 4 - 1200 = 3064, keeping the ratio 4.
    EXPECT_EQ(Adjust(1, 1200, 800, {{Rect(0, 0, 1200, 800, 2), Rect(0, 0, 800, 200)}}),
              (std::vector<Adjusted>{{{-766, 0, 4264, 1066}, {0, 0, 1200, 800}}}));
}

TEST(Overlap, PortraitHeightGrowthIsAtLeast80PixelsWithinSixtyPercent) {
    struct Case {
        int cellHeight;
        TIVImgWindowDimension roi;
        Adjusted expected;
    };
    const Case cases[] = {
        // hd = 25 is raised to 80, then limited to 60 % of 100.
        {100, Rect(0, 0, 300, 100), {{-18, 0, 318, 160}, {0, 0, 300, 125}}},
        // hd = 50 is raised to 80, within 60 % of 200.
        {200, Rect(0, 0, 300, 200), {{-18, 0, 318, 280}, {0, 0, 300, 250}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adjust(1, 600, 900, {{Rect(0, 0, 300, c.cellHeight, 2), c.roi}}),
                  std::vector<Adjusted>{c.expected})
            << "cell height " << c.cellHeight;
}

TEST(Overlap, SquareCanvasLimitsTheHeightGrowthExceptWithTwoImages) {
    const TIVImgWindowDimension roi = Rect(0, 0, 200, 400);
    const std::vector<Placed> column = {{Rect(0, 0, 800, 400, 2), roi}, {Rect(0, 400, 800, 400, 2), roi}};
    struct Case {
        int images;
        Box firstCanvasRect;
    };
    // hd = 1000 / 0.5 - 400 = 1600; otherwise limited to 60 % of 400. The
    // first column never starts left of the canvas.
    const Case cases[] = {{2, {0, 0, 1000, 2000}}, {3, {0, 0, 1000, 640}}};
    for (const Case& c : cases) {
        const std::vector<Adjusted> adjusted = Adjust(c.images, 800, 800, column);
        EXPECT_EQ(adjusted[0].canvasRect, c.firstCanvasRect) << c.images << " images";
        EXPECT_EQ(adjusted[0].pasteRect, (Box{0, 0, 800, 500})) << c.images << " images";
    }
}

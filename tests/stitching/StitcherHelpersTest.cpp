// The stitcher's helpers outside the stitching flow: fixed results, debugging
// fills and the triangle test.
#include <vector>

#include <gtest/gtest.h>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVImageAnalysisInfo.h"
#include "stitching/TIVColor.h"
#include "stitching/TIVImageStitching.h"

namespace {

// Each inner vector must hold four numbers: x, y, width and height. The caller owns the returned
// list and releases it with TIVDeleteList.
TIVCollectionUtility* Rects(const std::vector<std::vector<int>>& rects) {
    auto* list = new TIVCollectionUtility();
    list->TIVConstruct();
    for (const auto& r : rects) {
        auto* rect = new TIVImgWindowDimension();
        rect->x_pos = r[0];
        rect->y_pos = r[1];
        rect->width = r[2];
        rect->height = r[3];
        list->TIVInsertItem(rect);
    }
    return list;
}

// The stitcher gets no configuration here, so these operations have to work without one. The shape
// generators are called both with and without an area, and the image must come out as it went in.
TEST(StitcherHelpers, OperationsOfOfferedTemplatesHaveFixedResultsAndLeaveImagesAlone) {
    TIVImageStitching stitcher(nullptr);
    TIVImageAnalysisInfo info;
    EXPECT_EQ(stitcher.GetBestPosibleImage(&info), -1);
    EXPECT_EQ(stitcher.pasteShapeRoiOnCanvas(&info), 1);
    EXPECT_EQ(stitcher.pasteShapeRoiOnTemplate(&info), 1);
    EXPECT_EQ(stitcher.TIVApplyArtGalleryTemplate(&info), 1);
    EXPECT_EQ(stitcher.TIVApplyInkSplatterTemplate(&info), 1);
    EXPECT_EQ(stitcher.TIVApplyAmeobaTemplate(&info), 1);
    EXPECT_EQ(stitcher.TIVApplyPostageTemplate(&info), 1);
    EXPECT_EQ(stitcher.TIVApplyPolaroidTemplate(&info), 1);

    TIVBuffer image(4, 4, TIV_PIXEL_FORMAT_ARGB8888);
    // The fill value 9 differs from the colour's red of 255, so a generator that painted with that
    // colour would change the bytes compared at the end.
    image.SetBufferWithValue(9);
    TIVColor red;
    red.red = 255;
    TIVImgWindowDimension area;
    area.width = area.height = 2;
    stitcher.GenerateElipticalImage(&image, red);
    stitcher.GenerateElipticalImage(&image, &area, red);
    stitcher.GenerateCircularImage(&image, red);
    stitcher.GenerateCircularImage(&image, &area, red);
    stitcher.GenerateRoundedImage(&image, red);
    stitcher.GenerateRoundedImage(&image, &area, red);
    stitcher.GenerateHeartImage(&image, red);
    stitcher.GenerateFlagShapeImage(&image, red);
    stitcher.GenerateStarImage(&image, red);
    // A 4 x 4 image at 4 bytes per pixel has 64 bytes; comparing vectors checks that size along
    // with the contents.
    EXPECT_EQ(std::vector<unsigned char>(image.GetBuffer(), image.GetBuffer() + image.GetBufferSize()),
              std::vector<unsigned char>(64, 9));
}

// The face at (1, 1) with size 4 x 3 covers columns 1 to 4 and rows 1 to 3. Its border pixels
// become 0, while the two interior pixels, columns 2 and 3 of row 2, keep 0xFFFF.
TEST(StitcherHelpers, DrawFacesClearsTheOutlineOfAFaceInsideTheBuffer) {
    TIVImageStitching stitcher(nullptr);
    std::vector<unsigned short> pixels(6 * 5, 0xFFFF);
    TIVImgWindowDimension face;
    face.x_pos = 1;
    face.y_pos = 1;
    face.width = 4;
    face.height = 3;
    stitcher.DrawFaces(&face, reinterpret_cast<unsigned char*>(pixels.data()), 6, 5);
    const unsigned short X = 0xFFFF;
    EXPECT_EQ(pixels, (std::vector<unsigned short>{X, X, X, X, X, X,
                                                   X, 0, 0, 0, 0, X,
                                                   X, 0, X, X, 0, X,
                                                   X, 0, 0, 0, 0, X,
                                                   X, X, X, X, X, X}));
    // This face covers columns 4 to 8 and rows -1 to 1, so it leaves the 6 x 5 buffer at the top
    // and right. The pixels checked below were still 0xFFFF after the first call, so a 0 there
    // comes from this one.
    face.x_pos = 4;
    face.y_pos = -1;
    face.width = 5;
    face.height = 3;
    stitcher.DrawFaces(&face, reinterpret_cast<unsigned char*>(pixels.data()), 6, 5);
    EXPECT_EQ(pixels[0 * 6 + 4], 0);   // left edge of the face
    EXPECT_EQ(pixels[1 * 6 + 5], 0);   // its bottom row
    EXPECT_EQ(pixels[0 * 6 + 5], X);   // inside the face
}

TEST(StitcherHelpers, FillsWriteRectanglesOnlyBelowTheirIndexLimit) {
    // A 4 x 3 buffer: pixel indexes below (3 - 1) * (4 - 1) = 6 are written.
    TIVImageStitching stitcher(nullptr);
    std::vector<unsigned short> pixels(12, 0xFFFF);
    // The second rectangle covers indexes 5 and 6, of which 5 alone is below the limit; the third
    // lies left of the buffer at index -2 and leaves no mark.
    TIVCollectionUtility* first = Rects({{0, 0, 2, 1}, {1, 1, 2, 1}, {-2, 0, 1, 1}});
    stitcher.FillWithBlack(pixels.data(), first, 4, 3);
    // The second call uses the same stitcher on purpose: the expected shades step by 0x1111 per
    // rectangle across both calls, counting the one outside the buffer, so this fourth rectangle
    // shows 0x3333. Reordering the calls changes the expected values.
    TIVCollectionUtility* second = Rects({{3, 0, 1, 1}});
    stitcher.FillWithBlack(pixels.data(), second, 4, 3);
    const unsigned short X = 0xFFFF;
    EXPECT_EQ(pixels, (std::vector<unsigned short>{0, 0, X, 0x3333, X, 0x1111, X, X, X, X, X, X}));

    std::vector<unsigned int> argb(12, 0);
    // The first list is used again, so it must outlive both kinds of fill. Here both visible
    // rectangles of the call share one shade, 0x444444FF, and index 6 is again left out.
    stitcher.FillARGBWithBlack(argb.data(), first, 4, 3);
    EXPECT_EQ(argb, (std::vector<unsigned int>{0x444444FF, 0x444444FF, 0, 0, 0, 0x444444FF, 0, 0, 0, 0, 0, 0}));
    TIVDeleteList(first);
    TIVDeleteList(second);
}

TEST(StitcherHelpers, PointInTriangleUsesSameSideTestsWhereOnTheLineCountsAsSameSide) {
    TIVImageStitching stitcher(nullptr);
    // The first two points are compared against the line through the last two, here the x axis:
    // (1, 1) and (2, 2) lie on one side, (1, 1) and (1, -1) on opposite sides, and (1, 0) lies on
    // the line itself.
    EXPECT_TRUE(stitcher.SameSide(1, 1, 2, 2, 0, 0, 10, 0));
    EXPECT_FALSE(stitcher.SameSide(1, 1, 1, -1, 0, 0, 10, 0));
    EXPECT_TRUE(stitcher.SameSide(1, 0, 1, -1, 0, 0, 10, 0));
    // The triangle is (0, 0), (10, 0), (0, 10), so its long side is x + y = 10. The point (5, 5)
    // sits on that side and counts as inside, as do an edge point and a corner, while (6, 6) with
    // sum 12 is outside.
    const struct {
        int x, y;
        bool inside;
    } points[] = {{2, 2, true}, {5, 0, true}, {5, 5, true}, {0, 0, true}, {6, 6, false}, {-1, 2, false}, {3, -1, false}};
    for (const auto& p : points)
        EXPECT_EQ(stitcher.PointInTriangle(p.x, p.y, 0, 0, 10, 0, 0, 10), p.inside) << p.x << "," << p.y;
}

}  // namespace

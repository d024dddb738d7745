// Overlap blending: which strips of the image being pasted are mixed with the
// canvas, and how each pixel format mixes one pixel.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StitchModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "stitching/TIVImageStitching.h"

namespace {

using Channels = std::vector<int>;

// The first three channels differ widely, so a real mix moves a pixel off kNew; the fourth is 255
// in both and tells nothing.
const Channels kNew{10, 40, 20, 255};
const Channels kOld{200, 180, 90, 255};

// Both offset pairs get the same values, so a test does not depend on which of the two blendImages
// reads for the current image.
TIVRoiNeighbourInfoNode* Node(int first, int second, int ox, int oy, int w, int h, int dir,
                              bool diagonal) {
    auto* node = new TIVRoiNeighbourInfoNode();
    node->nFirstImage = first;
    node->nSecondImage = second;
    node->ovX1 = node->ovX2 = ox;
    node->ovY1 = node->ovY2 = oy;
    node->overlapW = w;
    node->overlapH = h;
    node->dir = dir;
    node->bDiagonal = diagonal;
    return node;
}

// Image 1 of a two-image model is being pasted over image 0, already pasted,
// with the records a test inserts by hand.
struct BlendScene {
    // The records need not match the cells, which really overlap by 50 x 50 pixels. Image 0 has to
    // be marked as pasted, because a strip shared with an image not yet pasted is left unmixed.
    BlendScene() : model(200, 200, TIV_PIXEL_FORMAT_ARGB8888, true) {
        model.AddImage("a.jpg", {0, 0, 100, 100});
        model.AddImage("b.jpg", {50, 50, 100, 80});
        model.Image(0)->bIsAlreadyPasted = true;
        stitcher.m_pImageList = model.Info().m_pImgInfoList;
        stitcher.m_nCurrentImage = 1;
    }
    void Add(TIVRoiNeighbourInfoNode* node) { stitcher.m_pNeighbourhoodTable->TIVInsertItem(node); }

    // Members are destroyed in reverse order, so the model, whose image list the stitcher points
    // at, outlasts the stitcher.
    StitchModel model;
    TIVImageStitching stitcher{nullptr};
    std::unique_ptr<TIVBuffer> image = SolidBuffer(100, 80, TIV_PIXEL_FORMAT_ARGB8888, kNew);
    std::unique_ptr<TIVBuffer> canvas = SolidBuffer(200, 200, TIV_PIXEL_FORMAT_ARGB8888, kOld);
};

// The pixels of `image` that differ from kNew, as a bounding box; w = 0 when none.
Rect ChangedArea(const TIVBuffer& image) {
    // The limits start inside out, so the first changed pixel sets all four: a lone one at (3, 5)
    // gives {3, 5, 1, 1}. If right is still -1 at the end, nothing changed. A pixel mixed at
    // weight 255 equals kNew and is not counted.
    int left = image.GetBufferWidth(), top = image.GetBufferHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetBufferHeight(); ++y)
        for (int x = 0; x < image.GetBufferWidth(); ++x)
            if (PixelChannels(image, x, y) != kNew) {
                left = x < left ? x : left;
                top = y < top ? y : top;
                right = x > right ? x : right;
                bottom = y > bottom ? y : bottom;
            }
    return right < 0 ? Rect{0, 0, 0, 0} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// Compared as int vectors, so that one failure prints all four numbers of both areas.
void ExpectArea(const Rect& actual, const Rect& expected) {
    EXPECT_EQ((Channels{actual.x, actual.y, actual.w, actual.h}),
              (Channels{expected.x, expected.y, expected.w, expected.h}));
}

// The strip lies at (2, 2), the last place where 2 x 2 pixels fit on a 4 x 4 canvas, and the mask
// holds one weight for each of its four pixels. The mix is written into the strip, so the canvas
// pixel under its last corner must keep the old colour.
TEST(BlendMixing, EachFormatMixesTheStripWithTheCanvasByTheMaskWeight) {
    struct Case {
        const char* name;
        e_TIVBufferPixelFormat format;
        Channels fresh, old;
        int weight;
        Channels mixed;
    };
    // Weight 255 gives the fresh colour and 0 the old one. Between them the results can fall below
    // the exact mix: 100 over 50 at weight 128 is 100*128/255 + 50*127/255 = 50.2 + 24.9, and 74
    // is expected, the sum of both parts cut to whole numbers. In ARGB8888 the fourth channel is
    // not mixed: 77 from the strip stays even at weight 0.
    const Case cases[] = {
        {"RGB565 red over black", TIV_PIXEL_FORMAT_RGB565, {31, 0, 0}, {0, 0, 0}, 128, {15, 0, 0}},
        {"RGB565 weight 0", TIV_PIXEL_FORMAT_RGB565, {31, 63, 31}, {1, 2, 3}, 0, {1, 2, 3}},
        {"RGB565 weight 255", TIV_PIXEL_FORMAT_RGB565, {31, 63, 31}, {1, 2, 3}, 255, {31, 63, 31}},
        {"ARGB8888 weight 255", TIV_PIXEL_FORMAT_ARGB8888, {200, 100, 50, 77}, {0, 50, 250, 99}, 255, {200, 100, 50, 77}},
        {"ARGB8888 weight 0", TIV_PIXEL_FORMAT_ARGB8888, {200, 100, 50, 77}, {0, 50, 250, 99}, 0, {0, 50, 250, 77}},
        {"ARGB8888 halfway", TIV_PIXEL_FORMAT_ARGB8888, {200, 100, 50, 77}, {0, 50, 250, 99}, 128, {100, 74, 149, 77}},
        {"ARGB8888 bright", TIV_PIXEL_FORMAT_ARGB8888, {255, 255, 255, 0}, {255, 255, 255, 0}, 254, {254, 254, 254, 0}},
        {"YUV420P halfway", TIV_PIXEL_FORMAT_YUV420P, {200, 40, 90}, {100, 240, 10}, 128, {149, 139, 49}},
        {"YUV420P weight 0", TIV_PIXEL_FORMAT_YUV420P, {200, 40, 90}, {100, 240, 10}, 0, {100, 240, 10}},
        {"YUV420P weight 255", TIV_PIXEL_FORMAT_YUV420P, {200, 40, 90}, {100, 240, 10}, 255, {200, 40, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIVImageStitching stitcher(nullptr);
        std::unique_ptr<TIVBuffer> strip = SolidBuffer(2, 2, c.format, c.fresh);
        std::unique_ptr<TIVBuffer> canvas = SolidBuffer(4, 4, c.format, c.old);
        std::vector<unsigned char> mask(4, static_cast<unsigned char>(c.weight));
        int result = 0;
        if (c.format == TIV_PIXEL_FORMAT_RGB565)
            result = stitcher.blendRgb565Components(strip.get(), canvas.get(), mask.data(), 4, 2, 2);
        else if (c.format == TIV_PIXEL_FORMAT_ARGB8888)
            result = stitcher.blendArgb8888Components(strip.get(), canvas.get(), mask.data(), 4, 2, 2);
        else
            result = stitcher.blendYuv420PComponents(strip.get(), canvas.get(), mask.data(), 4, 2, 2);
        EXPECT_EQ(result, 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelChannels(*strip, x, y), c.mixed);
        EXPECT_EQ(PixelChannels(*canvas, 3, 3), c.old);
    }
}

TEST(BlendMixing, ComponentBlendersRefuseAnAreaOutsideTheCanvas) {
    TIVImageStitching stitcher(nullptr);
    std::unique_ptr<TIVBuffer> strip = SolidBuffer(2, 2, TIV_PIXEL_FORMAT_ARGB8888, kNew);
    std::unique_ptr<TIVBuffer> canvas = SolidBuffer(4, 4, TIV_PIXEL_FORMAT_ARGB8888, kOld);
    std::vector<unsigned char> mask(4, 0);
    // Each position pushes the 2 x 2 strip over one edge, as 3 + 2 = 5 columns on a canvas of 4.
    // The mask is all 0, so a blend that ran anyway would turn the strip into kOld and be noticed.
    const int positions[][2] = {{3, 0}, {0, 3}, {-1, 0}, {0, -1}};
    for (const auto& at : positions) {
        // Gives every position its own number in the trace: 30, 3, -10 and -1.
        SCOPED_TRACE(at[0] * 10 + at[1]);
        EXPECT_EQ(stitcher.blendArgb8888Components(strip.get(), canvas.get(), mask.data(), 4, at[0], at[1]), -1);
        EXPECT_EQ(PixelChannels(*strip, 0, 0), kNew);
    }
    // At (0, 0) the strip fits, so here the canvas itself is the reason for the refusal: RGB565
    // has two bytes per pixel where ARGB8888 has four.
    std::unique_ptr<TIVBuffer> small = SolidBuffer(4, 4, TIV_PIXEL_FORMAT_RGB565, {1, 1, 1});
    EXPECT_EQ(stitcher.blendArgb8888Components(strip.get(), small.get(), mask.data(), 4, 0, 0), -1);
}

TEST(BlendImages, MixesOnlyTheStripOverlappingANeighbourAlreadyPasted) {
    // Image 0 covers columns 0 to 499 and image 1 starts at 470, so they share 30 columns, the
    // last ones of image 0. The neighbour record comes from createNeighborHoodTable here, not from
    // Node.
    StitchModel model(970, 200, TIV_PIXEL_FORMAT_ARGB8888, true);
    model.AddImage("a.jpg", {0, 0, 500, 200});
    model.AddImage("b.jpg", {470, 0, 500, 200});
    TIVImageStitching stitcher(&model.Config());
    ASSERT_EQ(stitcher.createNeighborHoodTable(&model.Info()), 1);
    stitcher.m_nCurrentImage = 0;
    std::unique_ptr<TIVBuffer> canvas = SolidBuffer(970, 200, TIV_PIXEL_FORMAT_ARGB8888, kOld);

    // Image 1 is not pasted yet, so the canvas holds nothing of it to mix with and the call
    // succeeds without touching the image.
    std::unique_ptr<TIVBuffer> alone = SolidBuffer(500, 200, TIV_PIXEL_FORMAT_ARGB8888, kNew);
    EXPECT_EQ(stitcher.blendImages(alone.get(), canvas.get(), 500, 200, 970, 200, 0, 0), 1);
    ExpectArea(ChangedArea(*alone), {0, 0, 0, 0});

    // Only this flag changes between the two calls, so it alone decides whether the strip is
    // mixed.
    model.Image(1)->bIsAlreadyPasted = true;
    std::unique_ptr<TIVBuffer> image = SolidBuffer(500, 200, TIV_PIXEL_FORMAT_ARGB8888, kNew);
    EXPECT_EQ(stitcher.blendImages(image.get(), canvas.get(), 500, 200, 970, 200, 0, 0), 1);
    EXPECT_EQ(stitcher.m_nBlendWidth, 500);
    EXPECT_EQ(stitcher.m_nBlendHeight, 200);
    ExpectArea(ChangedArea(*image), {470, 0, 30, 200});
    for (int y = 0; y < 200; y += 7)
        for (int x = 470; x < 500; ++x) EXPECT_TRUE(Between(PixelChannels(*image, x, y), kNew, kOld, 1));
    // This pixel lies inside the overlap: the mix goes into the image, and the canvas waits for
    // the paste.
    EXPECT_EQ(PixelChannels(*canvas, 480, 100), kOld);
}

TEST(BlendImages, DiagonalRecordsBlendAsTopStripsAndOthersAsSideStrips) {
    for (const bool diagonal : {true, false}) {
        SCOPED_TRACE(diagonal);
        BlendScene scene;
        // The strip sits in the image's top left corner, so both readings change the same 40 x 30
        // area and only the direction of the ramp tells them apart.
        scene.Add(Node(0, 1, 0, 0, 40, 30, 2, diagonal));
        EXPECT_EQ(scene.stitcher.blendImages(scene.image.get(), scene.canvas.get(), 100, 80, 200, 200, 50, 50), 1);
        ExpectArea(ChangedArea(*scene.image), {0, 0, 40, 30});
        // A top strip's weight changes from row to row, a left strip's from column to column.
        const bool rowsUniform = PixelChannels(*scene.image, 5, 10) == PixelChannels(*scene.image, 30, 10);
        const bool columnsUniform = PixelChannels(*scene.image, 20, 3) == PixelChannels(*scene.image, 20, 25);
        // The first pair of pixels shares row 10 and matches when the weight depends on the row
        // alone; the second shares column 20 and matches when it depends on the column alone.
        EXPECT_EQ(rowsUniform, diagonal);
        EXPECT_EQ(columnsUniform, !diagonal);
    }
}

TEST(BlendImages, AnEmptyStripEndsTheBlendKeepingTheSidesAlreadyMixed) {
    LogCapture log;
    BlendScene scene;
    scene.Add(Node(0, 1, 0, 0, 20, 80, 2, false));    // left strip
    scene.Add(Node(0, 1, 100, 0, 10, 80, 2, false));  // right strip starting past the image
    // The image is 100 wide, so a strip starting at column 100 has no width left and the call ends
    // with -2. The left strip, mixed before that, is not restored, so a caller that gets -2 may
    // hold a partly blended image.
    EXPECT_EQ(scene.stitcher.blendImages(scene.image.get(), scene.canvas.get(), 100, 80, 200, 200, 50, 50), -2);
    EXPECT_TRUE(log.Contains("CoreException:Error!!! Overlap Width(0) Overlap Height(80) !!"));
    ExpectArea(ChangedArea(*scene.image), {0, 0, 20, 80});
}

TEST(BlendImages, StripsAreCutToTheImageAndTheCanvas) {
    struct Case {
        const char* name;
        std::vector<Channels> nodes;   // ox, oy, width, height, dir
        int x, y;                      // where the image goes on the canvas
        Rect changed;                  // a bottom strip keeps its first row unmixed
    };
    // The two bottom strips join to columns 30 to 129 and are cut at the image's 100, leaving 70.
    // At x = 150 only 50 image columns are on the canvas, so a strip from 30 to 69 keeps 20. At y
    // = -20 the first 20 rows are off the canvas, so a top strip of 30 keeps 10. A strip with
    // nothing on the canvas is skipped and still returns 1, unlike one that is empty within the
    // image.
    const Case cases[] = {
        {"merged bottom overlaps reaching past the image", {{30, 60, 60, 20, 1}, {70, 60, 60, 20, 1}}, 50, 50, {30, 61, 70, 19}},
        {"right strip past the canvas edge", {{30, 0, 40, 80, 2}}, 150, 50, {30, 0, 20, 80}},
        {"top strip above the canvas", {{0, 0, 100, 30, 1}}, 50, -20, {0, 20, 100, 10}},
        {"strip wholly off the canvas", {{60, 0, 40, 80, 2}}, 150, 50, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlendScene scene;
        // In these records dir 1 gives a top or bottom strip and dir 2 a left or right one; the
        // offset within the image settles which of the two.
        for (const Channels& n : c.nodes) scene.Add(Node(0, 1, n[0], n[1], n[2], n[3], n[4], false));
        EXPECT_EQ(scene.stitcher.blendImages(scene.image.get(), scene.canvas.get(), 100, 80, 200, 200, c.x, c.y), 1);
        ExpectArea(ChangedArea(*scene.image), c.changed);
    }
}

TEST(BlendImages, RefusesAMissingImageOrOneOfAnotherSize) {
    BlendScene scene;
    scene.Add(Node(0, 1, 0, 0, 20, 80, 2, false));
    EXPECT_EQ(scene.stitcher.blendImages(nullptr, scene.canvas.get(), 100, 80, 200, 200, 50, 50), -1);
    EXPECT_EQ(scene.stitcher.blendImages(scene.image.get(), nullptr, 100, 80, 200, 200, 50, 50), -1);
    // The buffer is 100 wide and the call says 120. A valid record is in the table, so the
    // unchanged image shows that the refusal comes before any mixing.
    EXPECT_EQ(scene.stitcher.blendImages(scene.image.get(), scene.canvas.get(), 120, 80, 200, 200, 50, 50), -1);
    ExpectArea(ChangedArea(*scene.image), {0, 0, 0, 0});
}

}  // namespace

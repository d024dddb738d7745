// Whole stitches of photos made in memory: what every canvas pixel ends up
// holding, in which order images are pasted, and how a run fails.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StitchModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "stitching/TIVImageStitching.h"

namespace {

using Channels = std::vector<int>;

std::string PhotoPath(int k) { return "photo" + std::to_string(k) + ".jpg"; }

// A collage of solid photos, one per cell, each photo the size of its cell,
// on a caller's canvas pre-filled with kSentinel.
struct Collage {
    Collage(int W, int H, e_TIVBufferPixelFormat format, bool blending, const std::vector<Rect>& cells)
        : model(W, H, format, blending) {
        // Photos go to the host and cells to the model under the same index, so path k, cell k and
        // colour k belong together. The path is what links a decode request to its photo, so both
        // calls must use the same one.
        for (size_t k = 0; k < cells.size(); ++k) {
            host.AddImage(PhotoPath(static_cast<int>(k)), cells[k].w, cells[k].h, Solid(static_cast<int>(k)));
            model.AddImage(PhotoPath(static_cast<int>(k)), cells[k]);
        }
        canvas = model.UseCanvas();
    }
    // Gives 1 for a completed run and -2 when the run, or the encoding of the stitcher's own
    // canvas, fails.
    int Stitch() { return model.StitchWith(stitcher); }

    FakeHost host;
    StitchModel model;
    TIVBuffer* canvas = nullptr;
    // Declared after the model because it keeps working on the model's configuration; being last,
    // it is also destroyed before the model and the host.
    TIVImageStitching stitcher{&model.Config()};
};

// The image pasted last at (x, y) when images are pasted in `order`; -1 for none.
int Owner(const std::vector<Rect>& cells, const std::vector<int>& order, int x, int y) {
    // A later image in `order` covers an earlier one, so the loop has to run to the end instead of
    // stopping at the first hit. With order {0, 2, 1}, a pixel inside cells 1 and 2 belongs to 1.
    int owner = -1;
    for (int k : order)
        if (cells[k].Contains(x, y)) owner = k;
    return owner;
}

// The paste order when no image is named to go last.
std::vector<int> IndexOrder(int n) {
    std::vector<int> order;
    for (int k = 0; k < n; ++k) order.push_back(k);
    return order;
}

// The colour is converted to the canvas format first, so the lost precision of RGB565 is part of
// the expectation and values can be compared exactly.
Channels Photo(int k, e_TIVBufferPixelFormat format) { return ColourChannels(PhotoColour(k), format); }

// Counts the canvas pixels that differ from the photo pasted last there.
int PixelsNotFromLastPhoto(const Collage& c, const std::vector<int>& order) {
    const e_TIVBufferPixelFormat format = c.canvas->GetBufferPixelFormat();
    int wrong = 0;
    for (int y = 0; y < c.canvas->GetBufferHeight(); ++y)
        for (int x = 0; x < c.canvas->GetBufferWidth(); ++x) {
            // An owner of -1 counts as wrong, so a gap between the cells shows up as well. It is
            // tested first because there is no photo -1 to compare with.
            const int owner = Owner(c.model.Cells(), order, x, y);
            if (owner < 0 || PixelChannels(*c.canvas, x, y) != Photo(owner, format)) ++wrong;
        }
    return wrong;
}

struct Shape {
    const char* name;
    int W, H, cols, rows;
};

// Grid sizes whose cell edges all fall on even pixels, as the YUV paste needs.
const Shape kShapes[] = {{"landscape", 72, 48, 3, 2}, {"portrait", 48, 72, 2, 3}, {"square", 64, 64, 2, 2}};
const e_TIVBufferPixelFormat kFormats[] = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888,
                                           TIV_PIXEL_FORMAT_YUV420P};

TEST(StitchCanvas, WithoutBlendingEveryPixelShowsThePhotoPastedLastThere) {
    for (const e_TIVBufferPixelFormat format : kFormats)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(shape.name) + " format " + std::to_string(format));
            LogCapture log;
            // Flat photos of exactly their cell's size need no scaling, which is what allows an
            // exact comparison of the pixels below.
            Collage c(shape.W, shape.H, format, false, GridCells(shape.W, shape.H, shape.cols, shape.rows, 8));
            ASSERT_EQ(c.Stitch(), 1);
            EXPECT_EQ(PixelsNotFromLastPhoto(c, IndexOrder(c.model.Count())), 0);
            for (int k = 0; k < c.model.Count(); ++k) EXPECT_TRUE(c.model.Image(k)->bIsAlreadyPasted);
            // With blending off the seam smoothing declines with this line; the seam smoothing
            // tests look for the same one.
            EXPECT_TRUE(log.Contains("CoreMsg:Stitching:TIV_CONFIG_STITCHING is false"));
            EXPECT_TRUE(log.Contains("CoreMsg:Stitching:data is saved in user buffer"));
        }
}

// Per channel, the lowest and highest value of the photos covering (x, y).
std::vector<Channels> CoveringRange(const Collage& c, int x, int y, int* covering) {
    const e_TIVBufferPixelFormat format = c.canvas->GetBufferPixelFormat();
    std::vector<Channels> range;
    *covering = 0;
    // The range stays empty where no cell covers the pixel, and the caller reads its two bounds
    // whenever the count is not 1. The layouts passed in must therefore cover the whole canvas.
    for (int k = 0; k < c.model.Count(); ++k) {
        if (!c.model.Cells()[k].Contains(x, y)) continue;
        const Channels photo = Photo(k, format);
        // The first photo sets both bounds and the later ones widen them channel by channel. The
        // count goes up in the same test, so it also includes that first photo.
        if ((*covering)++ == 0) {
            range = {photo, photo};
            continue;
        }
        for (size_t ch = 0; ch < photo.size(); ++ch) {
            range[0][ch] = photo[ch] < range[0][ch] ? photo[ch] : range[0][ch];
            range[1][ch] = photo[ch] > range[1][ch] ? photo[ch] : range[1][ch];
        }
    }
    return range;
}

TEST(StitchCanvas, WithBlendingOverlapsLieBetweenTheirPhotosAndTheRestKeepsItsPhoto) {
    struct Case {
        const char* name;
        e_TIVBufferPixelFormat format;
        Shape shape;
    };
    // ARGB8888 canvases are also smoothed at the ends of overlaps that stop
    // short of the canvas edge; these layouts have none.
    const Case cases[] = {
        {"RGB565 landscape", TIV_PIXEL_FORMAT_RGB565, kShapes[0]},
        {"RGB565 portrait", TIV_PIXEL_FORMAT_RGB565, kShapes[1]},
        {"RGB565 square", TIV_PIXEL_FORMAT_RGB565, kShapes[2]},
        {"YUV420P landscape", TIV_PIXEL_FORMAT_YUV420P, kShapes[0]},
        {"YUV420P portrait", TIV_PIXEL_FORMAT_YUV420P, kShapes[1]},
        {"YUV420P square", TIV_PIXEL_FORMAT_YUV420P, kShapes[2]},
        {"ARGB8888 landscape side by side", TIV_PIXEL_FORMAT_ARGB8888, {"", 72, 48, 3, 1}},
        {"ARGB8888 portrait stacked", TIV_PIXEL_FORMAT_ARGB8888, {"", 48, 72, 1, 3}},
        {"ARGB8888 square side by side", TIV_PIXEL_FORMAT_ARGB8888, {"", 64, 64, 2, 1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Collage c(t.shape.W, t.shape.H, t.format, true, GridCells(t.shape.W, t.shape.H, t.shape.cols, t.shape.rows, 8));
        ASSERT_EQ(c.Stitch(), 1);
        int outsideWrong = 0, insideWrong = 0, insideMixed = 0;
        for (int y = 0; y < t.shape.H; ++y)
            for (int x = 0; x < t.shape.W; ++x) {
                int covering = 0;
                const std::vector<Channels> range = CoveringRange(c, x, y, &covering);
                const Channels value = PixelChannels(*c.canvas, x, y);
                // Under a single photo both bounds are that photo's colour, and the match has to
                // be exact: blending must not spill out of the overlaps.
                if (covering == 1) {
                    outsideWrong += value != range[0];
                    continue;
                }
                // YUV and ARGB8888 mixing divides by 256: each of the covering - 1
                // mixes may land one below the darker photo.
                insideWrong += !Between(value, range[0], range[1], covering - 1);
                // A plain overwrite can lie within the range too, hence the extra demand that some
                // pixel differs from both bounds. It is not asked of all of them, because a fade
                // may begin or end on a pure colour.
                insideMixed += value != range[0] && value != range[1];
            }
        EXPECT_EQ(outsideWrong, 0);
        EXPECT_EQ(insideWrong, 0);
        EXPECT_GT(insideMixed, 0);
    }
}

TEST(StitchCanvas, TheImageNamedLastIsPastedOnTopAndImageZeroIsNeverBlended) {
    struct Case {
        const char* name;
        bool blending;
        int last;
        std::vector<int> order;
    };
    // The named image moves to the end and the others keep their index order: with three images
    // and 1 named last, the order is 0, 2, 1. Naming the highest index changes nothing.
    const Case cases[] = {
        {"middle image last, blending off", false, 1, {0, 2, 1}},
        {"image 0 last, blending on", true, 0, {1, 2, 0}},
        {"the last index needs no move", false, 2, {0, 1, 2}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Collage c(72, 48, TIV_PIXEL_FORMAT_RGB565, t.blending, GridCells(72, 48, 3, 1, 8));
        c.model.pasteLast = t.last;
        ASSERT_EQ(c.Stitch(), 1);
        // The whole cell is compared, overlaps included, because an image pasted last without
        // mixing covers its neighbours right up to its own edges. In the blended case this holds
        // since image 0 is pasted unmixed even when others are already on the canvas.
        const Rect& cell = c.model.Cells()[t.last];
        int wrong = 0;
        for (int y = cell.y; y < cell.y + cell.h; ++y)
            for (int x = cell.x; x < cell.x + cell.w; ++x)
                wrong += PixelChannels(*c.canvas, x, y) != Photo(t.last, TIV_PIXEL_FORMAT_RGB565);
        EXPECT_EQ(wrong, 0);
        // With blending on, the overlap of the other two images holds mixed colours that no single
        // photo predicts, so the full comparison is left to the unblended cases.
        if (!t.blending) {
            EXPECT_EQ(PixelsNotFromLastPhoto(c, t.order), 0);
        }
    }
}

// The ROI fills its cell at one scale whatever the enlarged placement says,
// and the faces follow it into the cell's pixels.
TEST(StitchCanvas, TheRoiFillsItsCellWhateverThePlacementAndTheFacesFollowIt) {
    FakeHost host;
    host.AddImage("pattern.jpg", 100, 60);
    host.AddImage("solid.jpg", 30, 60, Solid(1));
    StitchModel model(100, 60, TIV_PIXEL_FORMAT_ARGB8888, false);
    // The rectangles are the paste cell, the placement and the ROI, in that order. The ROI is as
    // large as the cell, so the scale is 1 and canvas column x shows photo column x + 20.
    TIVImageInfoUnit* shifted = model.AddImage("pattern.jpg", {0, 0, 80, 60}, {-20, 0, 100, 60}, {20, 0, 80, 60});
    // Overlaps the first cell in columns 70 to 79, which the run needs because it fails when no
    // two cells overlap. The pixel check below stops before column 70, where this photo takes
    // over.
    model.AddImage("solid.jpg", {70, 0, 30, 60});
    model.SetFaces(0, {{40, 10, 20, 20}, {10, 30, 10, 10}});
    TIVBuffer* canvas = model.UseCanvas();
    TIVImageStitching stitcher(&model.Config());
    ASSERT_EQ(model.StitchWith(stitcher), 1);

    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 70; ++x)
            wrong += PixelChannels(*canvas, x, y) !=
                     ColourChannels(FakeHost::PatternColour(x + 20, y), TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_EQ(wrong, 0);
    const TIVImgWindowDimension& roi = *shifted->m_pFinalROIDimension;
    EXPECT_EQ((Channels{roi.x_pos, roi.y_pos, roi.width, roi.height}), (Channels{20, 0, 80, 60}));
    // The placement went in as (-20, 0, 100, 60) and comes back equal to the cell, while the ROI
    // keeps the values it was given.
    const TIVImgWindowDimension& place = *shifted->m_pCellDimension;
    EXPECT_EQ((Channels{place.x_pos, place.y_pos, place.width, place.height}), (Channels{0, 0, 80, 60}));

    TIVCollectionUtility* faces = shifted->m_pRankerInfo->m_pFaceList;
    auto face = [faces](int i) {
        const auto* f = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        return Channels{f->x_pos, f->y_pos, f->width, f->height};
    };
    EXPECT_EQ(face(0), (Channels{40, 10, 20, 20}));
    EXPECT_EQ(face(1), (Channels{10, 30, 10, 10}));
    // Two faces were set, but the canvas list ends up with just the first. This cell starts at the
    // canvas origin, so positions in the cell and on the canvas are the same numbers.
    ASSERT_EQ(stitcher.m_pAllFaceList->TIVGetCount(), 1);
    const auto* onCanvas = static_cast<TIVImgWindowDimension*>(stitcher.m_pAllFaceList->TIVGetAtPosition(0));
    EXPECT_EQ((Channels{onCanvas->x_pos, onCanvas->y_pos, onCanvas->width, onCanvas->height}),
              (Channels{40, 10, 20, 20}));
}

TEST(StitchCanvas, DecodesMissingPhotosThroughTheHostTurnedByTheRequestedRotation) {
    FakeHost host;
    host.AddImage("turned.jpg", 40, 30);
    host.AddImage("solid.jpg", 30, 30, Solid(1));
    StitchModel model(64, 30, TIV_PIXEL_FORMAT_RGB565, false);
    // Half a turn of a 40 x 30 photo shows photo pixel (39 - x, 29 - y) at (x, y): canvas (0, 0)
    // shows (39, 29), and (33, 29) shows (6, 0). Column 33 is the last one before the second
    // photo's cell.
    model.AddImage("turned.jpg", {0, 0, 40, 30})->m_nRotation = 180;
    model.AddImage("solid.jpg", {34, 0, 30, 30});
    // Its value plays no part; the test compares the address, which has to reach the host
    // unchanged with the decode calls.
    int context = 0;
    model.hostContext = &context;
    TIVBuffer* canvas = model.UseCanvas();
    TIVImageStitching stitcher(&model.Config());
    ASSERT_EQ(model.StitchWith(stitcher), 1);

    for (const FakeHostCall& call : host.Calls())
        if (call.service == FakeService::Decode) {
            EXPECT_EQ(call.format, TIV_PIXEL_FORMAT_RGB565);
            EXPECT_EQ(call.context, &context);
        }
    EXPECT_EQ(host.CallCount(FakeService::Decode, "turned.jpg"), 1);
    EXPECT_EQ(PixelChannels(*canvas, 0, 0),
              ColourChannels(FakeHost::PatternColour(39, 29), TIV_PIXEL_FORMAT_RGB565));
    EXPECT_EQ(PixelChannels(*canvas, 33, 29),
              ColourChannels(FakeHost::PatternColour(6, 0), TIV_PIXEL_FORMAT_RGB565));
    // The decoded buffer is still attached to the image once the run is over.
    ASSERT_NE(model.Image(0)->m_pImgBuffer, nullptr);
}

// A missing model or configuration gives -1, a missing image list -2. The calls go straight to
// pasteRoiOnCanvas, so these answers come from its own checks.
TEST(StitchCanvas, RefusesAMissingModelConfigurationOrImageList) {
    LogCapture log;
    Collage c(64, 32, TIV_PIXEL_FORMAT_RGB565, false, GridCells(64, 32, 2, 1, 8));
    EXPECT_EQ(c.stitcher.pasteRoiOnCanvas(nullptr, nullptr, -1), -1);
    EXPECT_TRUE(log.Contains("CoreException:pasteRoiOnCanvas: pImgAnalysisInfo is NULL"));
    TIVImageStitching unconfigured(nullptr);
    EXPECT_EQ(unconfigured.pasteRoiOnCanvas(&c.model.Info(), nullptr, -1), -1);
    EXPECT_TRUE(log.Contains("CoreException:pasteRoiOnCanvas: m_pTIVConfig is NULL"));

    // A freshly constructed model has no image list, which is all this case needs.
    TIVImageAnalysisInfo listless;
    EXPECT_EQ(c.stitcher.pasteRoiOnCanvas(&listless, nullptr, -1), -2);
    EXPECT_TRUE(log.Contains("CoreException:pasteRoiOnCanvas: m_pImageList is NULL"));
    EXPECT_FALSE(c.model.Image(0)->bIsAlreadyPasted);
}

TEST(StitchCanvas, ARunStopsAtAnImageItCannotDecodeOrWhoseRoiHasANegativeSize) {
    struct Case {
        const char* name;
        std::function<void(Collage&)> damage;
        bool callersCanvas;
        const char* line;
    };
    // Moving image 1's cell to x = 40 leaves the two cells no shared area, so the run ends before
    // any paste of that image. In the last case the configured width of 65 no longer fits the
    // 64-pixel buffer the caller supplied.
    const Case cases[] = {
        {"no overlapping cells",
         [](Collage& c) { c.model.Image(1)->m_pPasteCellDimension->x_pos = 40; }, true,
         "CoreException:Error: There is no entry in neighborhood table"},
        {"photo that cannot be decoded", [](Collage& c) { c.host.FailDecode(PhotoPath(1)); }, true,
         "CoreException:m_pImgBuffer is NULL"},
        {"the same on the stitcher's own canvas", [](Collage& c) { c.host.FailDecode(PhotoPath(1)); }, false,
         "CoreException:m_pImgBuffer is NULL"},
        {"ROI of negative width", [](Collage& c) { c.model.Image(1)->m_pFinalROIDimension->width = -1; }, true,
         "CoreMsg:Stitching: pImageNode->m_pFinalROIDimension->width < 0 || "
         "pImageNode->m_pFinalROIDimension->height < 0"},
        {"canvas of another size",
         [](Collage& c) { c.model.Config().SetConfig(TIV_CONFIG_COLLAGE_WIDTH, 65); }, true,
         "CoreException:pasteRoiOnCanvas: no canvas of 65 x 32 pixels in format 0"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        LogCapture log;
        Collage c(64, 32, TIV_PIXEL_FORMAT_RGB565, false, GridCells(64, 32, 2, 1, 8));
        // An output buffer of 0 makes the stitcher create a canvas of its own. It has to be set
        // before the run, which is when the canvas is chosen.
        if (!t.callersCanvas) c.model.Config().SetConfig(TIV_CONFIG_OUTPUT_BUFFER, 0);
        t.damage(c);
        EXPECT_EQ(c.Stitch(), -2);
        EXPECT_TRUE(log.Contains(t.line));
        EXPECT_FALSE(c.model.Image(1)->bIsAlreadyPasted);
        if (!t.callersCanvas) {
            // A failed run has to give up its own canvas as well and clear the pointer, so that
            // nothing is left over for a later run to pick up.
            EXPECT_EQ(c.stitcher.m_pCanvas, nullptr);
        }
    }
}

TEST(StitchCanvas, ImagesAlreadyPastedStayOnTheCallersCanvasWhenALaterOneFails) {
    Collage c(64, 32, TIV_PIXEL_FORMAT_ARGB8888, false, GridCells(64, 32, 2, 1, 8));
    c.host.FailDecode(PhotoPath(1));
    EXPECT_EQ(c.Stitch(), -2);
    EXPECT_TRUE(c.model.Image(0)->bIsAlreadyPasted);
    EXPECT_EQ(PixelChannels(*c.canvas, 0, 0), Photo(0, TIV_PIXEL_FORMAT_ARGB8888));
    // This corner belongs to image 1's cell, and all four channels still hold the value the canvas
    // was filled with because that image was never pasted. Earlier pastes, in contrast, are not
    // undone.
    EXPECT_EQ(PixelChannels(*c.canvas, 63, 31), Channels(4, kSentinel));
}

// A ROI width of 0 makes the run pass over the image and still return 1, whereas the negative
// width tested above ends it with -2. The two must stay distinct when the size checks are changed.
TEST(StitchCanvas, AnImageThatCannotBeScaledIsSkippedAndTheOthersArePasted) {
    LogCapture log;
    Collage c(96, 32, TIV_PIXEL_FORMAT_YUV420P, false, GridCells(96, 32, 3, 1, 8));
    c.model.Image(1)->m_pFinalROIDimension->width = 0;   // an empty ROI has no scale
    ASSERT_EQ(c.Stitch(), 1);
    EXPECT_TRUE(log.Contains("CoreException:Stitching: image 1 has nothing inside its cell"));
    EXPECT_FALSE(c.model.Image(1)->bIsAlreadyPasted);
    EXPECT_TRUE(c.model.Image(2)->bIsAlreadyPasted);
    EXPECT_EQ(PixelChannels(*c.canvas, 0, 0), Photo(0, TIV_PIXEL_FORMAT_YUV420P));
    EXPECT_EQ(PixelChannels(*c.canvas, 94, 30), Photo(2, TIV_PIXEL_FORMAT_YUV420P));
}

TEST(StitchCanvas, WithoutACallersCanvasTheStitcherEncodesItsOwnAndReleasesIt) {
    LogCapture log;
    Collage c(64, 32, TIV_PIXEL_FORMAT_ARGB8888, true, GridCells(64, 32, 2, 1, 8));
    c.model.Config().SetConfig(TIV_CONFIG_OUTPUT_BUFFER, 0);
    EXPECT_EQ(c.Stitch(), -2);   // the result of an encoder that writes nothing
    EXPECT_EQ(c.stitcher.m_pCanvas, nullptr);
    EXPECT_TRUE(log.Contains("CoreMsg:Stitching:Deleting Canvas Buffer data is saved as jpeg"));
    // Image 1 has been pasted, so the -2 stems from the encoding that follows and not from a paste
    // that failed.
    EXPECT_TRUE(c.model.Image(1)->bIsAlreadyPasted);
}

// Changes the values in place, so the unit keeps the rectangle object it already has.
void Move(TIVImgWindowDimension* rect, Rect to) {
    rect->x_pos = to.x;
    rect->y_pos = to.y;
    rect->width = to.w;
    rect->height = to.h;
}

TEST(StitchCanvas, DamagedRectanglesNeverReachOutsideThePhotoOrTheCanvas) {
    // Image 1's cell is (24, 0, 40, 32) until damaged; pixel (2, 29) stays image 0's.
    struct Case {
        const char* name;
        std::function<void(TIVImageInfoUnit&)> damage;
    };
    // The cell at (-7, -5, 40, 32) is the one that includes column 2, but its last row is -5 + 31
    // = 26, so pixel (2, 29) lies just below it. The other two damaged cells start at columns 30
    // and 24, well to the right of that pixel.
    const Case cases[] = {
        {"cell past the right and bottom edges", [](TIVImageInfoUnit& u) { Move(u.m_pPasteCellDimension, {30, 10, 60, 40}); }},
        {"cell left of and above the canvas", [](TIVImageInfoUnit& u) { Move(u.m_pPasteCellDimension, {-7, -5, 40, 32}); }},
        {"cell larger than its placement", [](TIVImageInfoUnit& u) { Move(u.m_pPasteCellDimension, {24, 0, 90, 90}); }},
        {"ROI outside the photo", [](TIVImageInfoUnit& u) { Move(u.m_pFinalROIDimension, {500, -300, 40, 32}); }},
        {"ROI larger than the photo", [](TIVImageInfoUnit& u) { Move(u.m_pFinalROIDimension, {0, 0, 4000, 32}); }},
        {"placement far left of the canvas", [](TIVImageInfoUnit& u) { u.m_pCellDimension->x_pos = -1000; }},
        {"image without a placement", [](TIVImageInfoUnit& u) { delete u.m_pCellDimension; u.m_pCellDimension = nullptr; }},
    };
    for (const e_TIVBufferPixelFormat format : kFormats)
        for (const Case& t : cases) {
            SCOPED_TRACE(std::string(t.name) + " format " + std::to_string(format));
            Collage c(64, 32, format, true, GridCells(64, 32, 2, 1, 8));
            t.damage(*c.model.Image(1));
            // Rectangles like these do not fail the run: it returns 1 as it does for intact ones,
            // unlike a negative ROI width, which stops it with -2.
            EXPECT_EQ(c.Stitch(), 1);
            EXPECT_EQ(PixelChannels(*c.canvas, 2, 29), Photo(0, format));
        }
}

}  // namespace

namespace {

void SetRect(TIVImgWindowDimension* r, Rect to) {
    r->x_pos = to.x;
    r->y_pos = to.y;
    r->width = to.w;
    r->height = to.h;
}

// Two flat photos side by side: the left one's cell is (0, 0, 40, 32) and it
// keeps a face at (26, 8, 6, 10); the right one's cell is (32, 0, 32, 32), its
// ROI the right 32 columns of a 40-column photo, and its paste rectangle
// reaches 8 columns into the left cell, over the face.
struct FaceUnderNeighbour {
    explicit FaceUnderNeighbour(bool blending) : model(64, 32, TIV_PIXEL_FORMAT_ARGB8888, blending) {
        host.AddImage("left.jpg", 40, 32, Solid(0));
        host.AddImage("right.jpg", 40, 32, Solid(1));
        model.AddImage("left.jpg", {0, 0, 40, 32});
        TIVImageInfoUnit* right = model.AddImage("right.jpg", {24, 0, 40, 32}, {24, 0, 40, 32}, {8, 0, 32, 32});
        // The paste rectangle starts at column 24, 8 columns before this cell, and the face spans
        // columns 26 to 31. A plain paste of the right photo would therefore cover the face
        // completely.
        SetRect(right->m_pFixedCellDimension, {32, 0, 32, 32});
        model.SetFaces(0, {{26, 8, 6, 10}});
        model.Image(0)->m_nImgWidth = 40;
        model.Image(0)->m_nImgHeight = 32;
        TIVImgRankerImageInfo* ranker = model.Image(0)->m_pRankerInfo;
        ranker->m_nFaceScore = 1;   // a face-based ROI's face, kept
        // Has to follow SetFaces, which fills the list that is duplicated here.
        ranker->m_pFixedFaceList =
            TIVCollectionUtility::TIVDuplicateListN(ranker->m_pFaceList, TIV_OBJECT_IMG_WINDOW_DIMENSION);
        canvas = model.UseCanvas();
    }

    // Looks at 6 * 10 = 60 pixels, columns 26 to 31 and rows 8 to 17. All of them lie in the paste
    // rectangle of the right photo, which comes second, so a result of 0 means that the paste left
    // the face out.
    int FacePixelsNotFromTheLeftPhoto() const {
        int wrong = 0;
        for (int y = 8; y < 18; ++y)
            for (int x = 26; x < 32; ++x) wrong += PixelChannels(*canvas, x, y) != Photo(0, TIV_PIXEL_FORMAT_ARGB8888);
        return wrong;
    }

    FakeHost host;
    StitchModel model;
    TIVBuffer* canvas = nullptr;
};

}  // namespace

TEST(StitchCanvas, ANeighboursStripGivesWayOverAKeptFaceAndFeathersElsewhere) {
    FaceUnderNeighbour c(true);
    TIVImageStitching stitcher(&c.model.Config());
    ASSERT_EQ(c.model.StitchWith(stitcher), 1);
    EXPECT_EQ(c.FacePixelsNotFromTheLeftPhoto(), 0);
    // Beside the face, in the same columns, the seam is mixed.
    const Channels mixed = PixelChannels(*c.canvas, 28, 24);
    EXPECT_NE(mixed, Photo(0, TIV_PIXEL_FORMAT_ARGB8888));
    EXPECT_NE(mixed, Photo(1, TIV_PIXEL_FORMAT_ARGB8888));
    // The tolerance of 1 allows for the single mix at this pixel, whose division may land one
    // below the darker photo.
    EXPECT_TRUE(Between(mixed, Photo(0, TIV_PIXEL_FORMAT_ARGB8888), Photo(1, TIV_PIXEL_FORMAT_ARGB8888), 1));
    // What each record says: the right photo drawn from its column 0 at (24, 0);
    // the left one shows its face columns.
    const TIVImageInfoUnit* right = c.model.Image(1);
    // Photo column 8 is the ROI's left edge and belongs at canvas column 32, so photo column 0
    // lands at 32 - 8 = 24, and the 40 columns end at 64, the canvas width.
    ASSERT_NE(right->m_pDrawnDimension, nullptr);
    EXPECT_EQ((Channels{right->m_pDrawnDimension->x_pos, right->m_pDrawnDimension->width}), (Channels{24, 40}));
    EXPECT_EQ((Channels{right->m_pSourceDimension->x_pos, right->m_pSourceDimension->width}), (Channels{0, 40}));
    const TIVImgWindowDimension& visible = *c.model.Image(0)->m_pVisibleDimension;
    // 32 is the face's right edge, 26 + 6. The left photo's visible part has to reach at least
    // that far, although its neighbour is drawn from column 24 on.
    EXPECT_GE(visible.x_pos + visible.width, 32);
}

// Below the face, in one column of the seam (x = 34, right of the face and
// inside the strip), the left photo fades out with the distance from the face
// instead of ending at an edge.
TEST(StitchCanvas, TheNeighbourFadesInAroundAKeptFaceWithoutAnEdge) {
    FaceUnderNeighbour c(true);
    TIVImageStitching stitcher(&c.model.Config());
    ASSERT_EQ(c.model.StitchWith(stitcher), 1);
    const Channels left = Photo(0, TIV_PIXEL_FORMAT_ARGB8888);
    // Distance from the left photo's colour, summed over the three colour channels with alpha left
    // out; 0 means the pure left photo.
    auto away = [&](int y) {
        const Channels pixel = PixelChannels(*c.canvas, 34, y);
        int sum = 0;
        for (size_t k = 0; k < 3; ++k) sum += std::abs(pixel[k] - left[k]);
        return sum;
    };
    // Starting at 19 makes row 18 the first one compared against, which is the first row below the
    // face (8 + 10 = 18).
    for (int y = 19; y < 32; ++y) EXPECT_GE(away(y) + 1, away(y - 1)) << "row " << y;   // 1 of rounding
    // A column of one constant colour would pass the loop above, so the last row must also be
    // clearly further from the left photo than the first.
    EXPECT_GT(away(31), away(18) + 10);
}

TEST(StitchCanvas, WithoutBlendingALaterPhotoLeavesAKeptFaceUncovered) {
    FaceUnderNeighbour c(false);
    TIVImageStitching stitcher(&c.model.Config());
    ASSERT_EQ(c.model.StitchWith(stitcher), 1);
    EXPECT_EQ(c.FacePixelsNotFromTheLeftPhoto(), 0);
    EXPECT_EQ(PixelChannels(*c.canvas, 28, 24), Photo(1, TIV_PIXEL_FORMAT_ARGB8888));   // covered beside it
    // Column 25 is right beside the face, which starts at 26, and is already covered: without
    // blending the kept area has no margin on this side.
    EXPECT_EQ(PixelChannels(*c.canvas, 25, 10), Photo(1, TIV_PIXEL_FORMAT_ARGB8888));
}

// A strip over canvas no photo has reached has nothing to fade into: it
// keeps the new photo's pixels instead of mixing in the empty canvas.
TEST(StitchCanvas, AStripOverAnEmptyCanvasKeepsTheNewPhoto) {
    FakeHost host;
    host.AddImage("a.jpg", 32, 16, Solid(0));
    host.AddImage("b.jpg", 32, 32, Solid(1));
    StitchModel model(48, 32, TIV_PIXEL_FORMAT_ARGB8888, true);
    model.AddImage("a.jpg", {0, 16, 32, 16});
    // Overlaps a over (16, 16, 16, 16); its left strip runs from its top row down.
    model.AddImage("b.jpg", {16, 0, 32, 32});
    TIVBuffer* canvas = model.UseCanvas();
    TIVImageStitching stitcher(&model.Config());
    ASSERT_EQ(model.StitchWith(stitcher), 1);
    // The first photo starts at row 16, so column 16 has bare canvas under it at row 8 and that
    // photo under it at row 24. The same column of the strip must therefore stay pure above and be
    // mixed below.
    EXPECT_EQ(PixelChannels(*canvas, 16, 8), Photo(1, TIV_PIXEL_FORMAT_ARGB8888));
    EXPECT_NE(PixelChannels(*canvas, 16, 24), Photo(1, TIV_PIXEL_FORMAT_ARGB8888));   // mixed over a
}

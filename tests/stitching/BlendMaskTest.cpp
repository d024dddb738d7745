// Blend masks: the weight of the new image across each side's overlap strip.
#include <vector>

#include <gtest/gtest.h>

#include "StitchModel.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "stitching/TIVImageStitching.h"
#include "stitching/TIVStitchingLUT.h"

namespace {

using Mask = std::vector<unsigned char>;
using Border = TIVImageStitching::e_BorderType;

// The strip is w x h and lies at (x, y) of a W x H canvas; the weights are stored row by row. The
// mask starts filled with 7, so a byte the generator skips stands out against the expected curves.
Mask MakeMask(TIVImageStitching& stitcher, int w, int h, int W, int H, int x, int y, Border border) {
    Mask mask(static_cast<size_t>(w) * h, 7);
    EXPECT_EQ(stitcher.generateMaskEx(w, h, W, H, x, y, border, mask.data()), 1);
    return mask;
}

// Starts at index c and steps by the row width: column 1 of a 3 x 5 mask is bytes 1, 4, 7, 10 and
// 13.
Mask Column(const Mask& mask, int w, int c) {
    Mask column;
    for (size_t at = static_cast<size_t>(c); at < mask.size(); at += static_cast<size_t>(w))
        column.push_back(mask[at]);
    return column;
}

Mask Row(const Mask& mask, int w, int r) {
    return Mask(mask.begin() + static_cast<long>(r) * w, mask.begin() + static_cast<long>(r + 1) * w);
}

// The bell entries checked are exp(-(i + 1) / 100), so index 0 is already one step down the curve
// and 299 is exp(-3). The power entries closely follow 255 * (i / 100)^1.3 and, in the top table,
// 255 * (i / 100)^1.36, with the index as a percentage of the ramp.
TEST(BlendTables, HoldTheTabledBellAndPowerCurves) {
    EXPECT_DOUBLE_EQ(gExpLUT[0], 0.99005);
    EXPECT_DOUBLE_EQ(gExpLUT[1], 0.980199);
    EXPECT_DOUBLE_EQ(gExpLUT[299], 0.049787);
    EXPECT_DOUBLE_EQ(gPowDefaultMaxAlphaLUT[0], 0.0);
    EXPECT_DOUBLE_EQ(gPowDefaultMaxAlphaLUT[1], 0.640531);
    EXPECT_DOUBLE_EQ(gPowDefaultMaxAlphaLUT[50], 103.562132);
    EXPECT_DOUBLE_EQ(gPowDefaultMaxAlphaLUT[100], 254.999783);
    EXPECT_DOUBLE_EQ(gPowTopMaxAlphaLUT[1], 0.485892);
    EXPECT_DOUBLE_EQ(gPowTopMaxAlphaLUT[50], 99.343436);
    EXPECT_DOUBLE_EQ(gPowTopMaxAlphaLUT[100], 254.999773);
}

TEST(BlendMask, SidesWithoutFacesFollowTheirCurves) {
    TIVImageStitching stitcher(nullptr);
    // Column c of 10 is c/10 of the way along the 1.3 power curve, cut to a whole number: 255 *
    // 0.2^1.3 = 31.5 gives 31. The last column is only 9/10 of the way, so the ramp stops at 222
    // and not at 255.
    const Mask left = MakeMask(stitcher, 10, 4, 100, 100, 0, 0, TIVImageStitching::BORDER_LEFT);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Row(left, 10, r), (Mask{0, 12, 31, 53, 77, 103, 131, 160, 190, 222})) << "row " << r;

    // Without faces the top ramp uses the same curve as the left one: row 1 of 5 is 0.2 of the way
    // and gives 31, as column 2 of 10 does.
    const Mask top = MakeMask(stitcher, 3, 5, 100, 100, 0, 0, TIVImageStitching::BORDER_TOP);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Column(top, 3, c), (Mask{0, 31, 77, 131, 190})) << "column " << c;

    // The bottom ramp is an arch. At the centre column, 4 of 8, only the last row drops, while at
    // column 0 the fall takes all four rows. Columns 1 and 7 are both three away from the centre,
    // so they match.
    const Mask bottom = MakeMask(stitcher, 8, 4, 100, 100, 0, 0, TIVImageStitching::BORDER_BOTTOM);
    EXPECT_EQ(Column(bottom, 8, 4), (Mask{255, 255, 255, 128}));
    EXPECT_EQ(Column(bottom, 8, 0), (Mask{255, 192, 128, 64}));
    EXPECT_EQ(Column(bottom, 8, 1), Column(bottom, 8, 7));

    // A strip of one row or one column has no diagonal for the break to move along, and a right
    // strip then gets 127 throughout.
    EXPECT_EQ(MakeMask(stitcher, 5, 1, 100, 100, 0, 0, TIVImageStitching::BORDER_RIGHT), Mask(5, 127));
    EXPECT_EQ(MakeMask(stitcher, 1, 6, 100, 100, 0, 0, TIVImageStitching::BORDER_RIGHT), Mask(6, 127));
    EXPECT_EQ(MakeMask(stitcher, 1, 1, 100, 100, 0, 0, TIVImageStitching::BORDER_BOTTOM), Mask(1, 255));
    // For this border value every weight is 255, which keeps the new image unmixed.
    EXPECT_EQ(MakeMask(stitcher, 4, 3, 100, 100, 0, 0, static_cast<Border>(0x11)), Mask(12, 255));
}

TEST(BlendMask, RightRampFallsToTheFarEdgeWithItsBreakMovingAlongTheDiagonal) {
    TIVImageStitching stitcher(nullptr);
    const int w = 30, h = 200;
    const Mask mask = MakeMask(stitcher, w, h, 1000, 1000, 0, 0, TIVImageStitching::BORDER_RIGHT);
    EXPECT_EQ(mask[0], 127);
    // The break is the first column of a row whose weight is 127 or less. It may stay or move
    // right from one row to the next, but not go back; over 200 rows and 30 columns that is about
    // one column every seven rows.
    int previousBreak = 0;
    for (int r = 0; r < h; ++r) {
        SCOPED_TRACE(r);
        const Mask row = Row(mask, w, r);
        // Row 0 is left out because its break is at column 0, where the weight is 127 already.
        if (r > 0) {
            EXPECT_EQ(row[0], 255);
        }
        EXPECT_LE(row[w - 1], 127);
        // Stands for no break found yet. The row's last weight is at most 127, so the loop does
        // find one.
        int breakAt = w;
        for (int c = 0; c < w; ++c) {
            if (c > 0) {
                EXPECT_LE(row[c], row[c - 1]);
            }
            if (row[c] <= 127 && breakAt == w) breakAt = c;
        }
        EXPECT_GE(breakAt, previousBreak);
        previousBreak = breakAt;
    }
    EXPECT_GE(previousBreak, w - 2);
    EXPECT_LE(mask.back(), 1);
}

// One image whose cell is at (cellX, 0); the stitcher masks its strip at the
// same place, as blending does for its top and left sides.
struct FaceScene {
    // A score of 0 makes the mask ignore the faces, so a scene without faces and with score 0
    // gives the plain curve to compare with.
    FaceScene(Rect cell, std::vector<Rect> faces, int score = 100) : model(200, 150, TIV_PIXEL_FORMAT_ARGB8888, true) {
        model.AddImage("a.jpg", cell);
        model.SetFaces(0, faces);
        model.Image(0)->m_pRankerInfo->m_nFaceScore = score;
        stitcher.m_pImageList = model.Info().m_pImgInfoList;
        stitcher.m_nCurrentImage = 0;
    }
    StitchModel model;
    TIVImageStitching stitcher{nullptr};
};

TEST(BlendMask, LeftRampEndsWhereAFaceBesideTheSeamBegins) {
    const int w = 40, h = 100;
    const Rect cell{0, 0, w, h};
    // The baseline uses the same strip and canvas, so any difference from it comes from the face.
    FaceScene plain(cell, {}, 0);
    const Mask curve = MakeMask(plain.stitcher, w, h, 200, 150, 0, 0, TIVImageStitching::BORDER_LEFT);

    // Face (20, 40, 10, 20): centre row 50, the ramp there ends at column 20.
    FaceScene face(cell, {{20, 40, 10, 20}});
    const Mask bent = MakeMask(face.stitcher, w, h, 200, 150, 0, 0, TIVImageStitching::BORDER_LEFT);
    // The face pushes the ramp back by w - fx = 40 - 20 = 20 columns in its centre row, 40 + 20 /
    // 2 = 50, so the new image is at full weight from the face's left edge on.
    const Mask centreRow = Row(bent, w, 50);
    EXPECT_LT(centreRow[19], 255);
    EXPECT_EQ(Mask(centreRow.begin() + 20, centreRow.end()), Mask(20, 255));
    // A kept face changes the curve of the whole strip, not just of the rows beside it: halfway
    // along, the plain left ramp has 103 and this one 63.
    EXPECT_EQ(Row(bent, w, 0)[20], 63);   // far from the face: (20/40)^2 of the way
    EXPECT_LT(Row(bent, w, 0)[w - 1], 255);

    // A face within 5 pixels of the seam pushes back w - 10, not w - fx.
    FaceScene nearSeam(cell, {{3, 40, 10, 20}});
    // The push is 40 - 10 = 30, so the ramp still gets 10 columns; with w - fx it would have only
    // 3.
    const Mask near = Row(MakeMask(nearSeam.stitcher, w, h, 200, 150, 0, 0, TIVImageStitching::BORDER_LEFT), w, 50);
    EXPECT_LT(near[9], 255);
    EXPECT_EQ(near[10], 255);

    // Each case breaks one condition for a face to count. A height of 50 is exactly half of the
    // strip's 100 rows and already too much, column 45 is past the strip's 40, and row -5 is above
    // it. The mask must then equal the plain curve in every byte.
    const struct {
        const char* name;
        std::vector<Rect> faces;
        int score;
    } ignored[] = {
        {"face as tall as half the strip", {{20, 10, 10, 50}}, 100},
        {"face starting outside the strip", {{45, 40, 10, 20}}, 100},
        {"face above the strip", {{20, -5, 10, 20}}, 100},
        {"no face score", {{20, 40, 10, 20}}, 0},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        FaceScene scene(cell, c.faces, c.score);
        EXPECT_EQ(MakeMask(scene.stitcher, w, h, 200, 150, 0, 0, TIVImageStitching::BORDER_LEFT), curve);
    }
}

TEST(BlendMask, TopRampEndsAboveKeptFaces) {
    const int w = 100, h = 20;
    struct Case {
        const char* name;
        Rect cell;             // the image's cell; the strip lies at its corner
        Rect face;             // relative to the cell
        Rect faceOnCanvas;     // already pasted; w = 0 for none
        int canvasHeight;
        bool kept;
    };
    // The second face covers columns 80 to 89 of a cell 100 wide that ends halfway across the 200
    // wide canvas, so it is dropped. Moved to x = 100, the same cell ends at the canvas edge and
    // the face is kept. The pasted face in the fourth case covers columns 25 to 44 and rows 3 to
    // 22, with the new face wholly inside it.
    const Case cases[] = {
        {"face well inside the cell", {0, 0, 100, 150}, {30, 8, 10, 10}, {0, 0, 0, 0}, 150, true},
        {"bell past 80 % of a cell short of the canvas edge", {0, 0, 100, 150}, {80, 8, 10, 10}, {0, 0, 0, 0}, 150, false},
        {"same face in a cell at the canvas edge", {100, 0, 100, 150}, {80, 8, 10, 10}, {0, 0, 0, 0}, 150, true},
        {"colliding with a pasted face", {0, 0, 100, 150}, {30, 8, 10, 10}, {25, 3, 20, 20}, 150, false},
        {"collision never found on a square canvas", {0, 0, 100, 150}, {30, 8, 10, 10}, {25, 3, 20, 20}, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceScene plain(c.cell, {}, 0);
        const Mask curve = MakeMask(plain.stitcher, w, h, 200, c.canvasHeight, c.cell.x, 0, TIVImageStitching::BORDER_TOP);
        FaceScene scene(c.cell, {c.face});
        // The pasted face is given in canvas coordinates, while the image's own face is relative
        // to its cell. The list is constructed before the insertion.
        if (c.faceOnCanvas.w > 0) {
            scene.stitcher.m_pAllFaceList = new TIVCollectionUtility();
            scene.stitcher.m_pAllFaceList->TIVConstruct();
            auto* pasted = new TIVImgWindowDimension();
            pasted->x_pos = c.faceOnCanvas.x;
            pasted->y_pos = c.faceOnCanvas.y;
            pasted->width = c.faceOnCanvas.w;
            pasted->height = c.faceOnCanvas.h;
            scene.stitcher.m_pAllFaceList->TIVInsertItem(pasted);
        }
        const Mask mask = MakeMask(scene.stitcher, w, h, 200, c.canvasHeight, c.cell.x, 0, TIVImageStitching::BORDER_TOP);
        if (!c.kept) {
            // A dropped face leaves no trace: the mask is the plain curve, not a weaker bell.
            EXPECT_EQ(mask, curve);
            continue;
        }
        // Amplitude h - fy = 12 at the face's centre column: the ramp is 8 rows long.
        const Mask centre = Column(mask, w, c.face.x + c.face.w / 2);
        EXPECT_LT(centre[7], 255);
        EXPECT_EQ(Mask(centre.begin() + 8, centre.end()), Mask(12, 255));
        // Column 0 is far from the bell, so its ramp runs over all 20 rows and is still short of
        // 255 in the last one.
        EXPECT_LT(Column(mask, w, 0)[h - 1], 255);
    }
}

TEST(BlendMask, UnusedGeneratorsRampLinearlyOrWriteNothing) {
    TIVImageStitching stitcher(nullptr);
    // Ten bytes serve both the 5 x 2 and the 2 x 5 strips.
    Mask mask(10, 7);
    stitcher.generateNormalMask(5, 2, 100, 100, 0, 0, TIVImageStitching::BORDER_LEFT, mask.data());
    // The step is 255 / (w - 1) = 63.75, cut to whole numbers, so this ramp does reach 255 in its
    // last column, unlike the left ramp of generateMaskEx.
    EXPECT_EQ(mask, (Mask{0, 63, 127, 191, 255, 0, 63, 127, 191, 255}));
    stitcher.generateNormalMask(2, 5, 100, 100, 0, 0, TIVImageStitching::BORDER_BOTTOM, mask.data());
    EXPECT_EQ(Column(mask, 2, 1), (Mask{255, 191, 127, 63, 0}));
    stitcher.generateYequalsMxplusC(5, 2, 100, 100, 0, 0, TIVImageStitching::BORDER_RIGHT, mask.data());
    EXPECT_EQ(Row(mask, 5, 1), (Mask{255, 255, 255, 127, 0}));
    stitcher.generateYequalsMxplusC(5, 2, 100, 100, 0, 0, static_cast<Border>(0), mask.data());
    EXPECT_EQ(mask, Mask(10, 255));
    Mask untouched(10, 7);
    // Returns 1 without writing a weight, so a result of 1 does not show that the mask was filled.
    EXPECT_EQ(stitcher.generateArcOfACircle(5, 2, 100, 100, 0, 0, TIVImageStitching::BORDER_TOP, untouched.data()), 1);
    EXPECT_EQ(untouched, Mask(10, 7));
}

}  // namespace

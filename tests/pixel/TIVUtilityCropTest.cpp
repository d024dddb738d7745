#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PixelFixtures.h"
#include "RectFixtures.h"
#include "pixel/TIVUtility.h"

namespace {

std::unique_ptr<TIVBuffer> Crop(TIVBuffer& source, TIVImgWindowDimension rect,
                                e_TIVBufferPixelFormat format) {
    return std::unique_ptr<TIVBuffer>(TIVUtility::TIVCropImageN(&source, &rect, format));
}

using CropResize = TIVBuffer* (*)(TIVBuffer*, int, int, int, int, int, int);

TIVBuffer* CropResizeARGB(TIVBuffer* src, int cw, int ch, int x, int y, int ow, int oh) {
    return TIVUtility::TIVCropResizeARGB8888N(src, cw, ch, x, y, ow, oh, 0);
}

struct UnitScaler {
    e_TIVBufferPixelFormat format;
    CropResize scale;
};
const UnitScaler kUnitScalers[] = {{TIV_PIXEL_FORMAT_RGB565, TIVUtility::TIVCropResizeRGB565N},
                                   {TIV_PIXEL_FORMAT_ARGB8888, CropResizeARGB}};

// Index of pixel (x, y) in a numbered image of `width` columns.
uint32_t Index(int width, int x, int y) { return static_cast<uint32_t>(y * width + x); }

// The source index a crop-resize samples for output index i: origin plus
// (i * step) >> 8 with step = crop * 256 / out, kept inside [0, limit).
int Sample(int origin, int crop, int out, int i, int limit) {
    const int index =
        origin + static_cast<int>((static_cast<long long>(i) * (crop * 256 / out)) >> 8);
    return index < 0 ? 0 : (index >= limit ? limit - 1 : index);
}

// A crop-resize of the numbered 8 x 6 image: crop extent, origin, output size.
struct ScaleCase {
    int cropW, cropH, x, y, outW, outH;
};

// Every output pixel of every case, in both unit formats, is the source pixel
// that Sample picks on each axis.
void ExpectNearestSamplesOfNumberedImage(const std::vector<ScaleCase>& cases) {
    for (const UnitScaler& s : kUnitScalers) {
        auto image = NumberedImage(8, 6, s.format);
        for (const ScaleCase& c : cases) {
            std::unique_ptr<TIVBuffer> out(
                s.scale(image.get(), c.cropW, c.cropH, c.x, c.y, c.outW, c.outH));
            ASSERT_NE(out, nullptr);
            for (int j = 0; j < c.outH; ++j)
                for (int i = 0; i < c.outW; ++i)
                    ASSERT_EQ(UnitAt(*out, i, j), Index(8, Sample(c.x, c.cropW, c.outW, i, 8),
                                                        Sample(c.y, c.cropH, c.outH, j, 6)))
                        << "crop at " << c.x << "," << c.y << " pixel " << i << "," << j;
        }
    }
}

const char kOverflowSize[] =
    "CoreException:BUFFER OVERLOW WARNING !!!!!!!!!!!!! srcwidth, srcheight = 20 20";

}  // namespace

TEST(CropImage, CopiesTheVisiblePartWhereItBelongsInTheRectangle) {
    struct Case {
        e_TIVBufferPixelFormat format;
        TIVImgWindowDimension rect;
        int targetX, targetY, sourceX, sourceY, copyW, copyH;
        bool warns;
    } cases[] = {
        {TIV_PIXEL_FORMAT_RGB565, Rect(-3, -2, 10, 10), 3, 2, 0, 0, 7, 8, false},
        {TIV_PIXEL_FORMAT_ARGB8888, Rect(15, 15, 10, 10), 0, 0, 15, 15, 5, 5, true},
        {TIV_PIXEL_FORMAT_RGB565, Rect(4, 5, 6, 3), 0, 0, 4, 5, 6, 3, false},
        // Wider and taller than the source on both sides: only the source is read.
        {TIV_PIXEL_FORMAT_ARGB8888, Rect(-5, -4, 30, 28), 5, 4, 0, 0, 20, 20, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto source = NumberedImage(20, 20, c.format);
        auto result = Crop(*source, c.rect, c.format);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetBufferWidth(), c.rect.width);
        EXPECT_EQ(result->GetBufferHeight(), c.rect.height);
        EXPECT_EQ(result->GetBufferPixelFormat(), c.format);
        for (int j = 0; j < c.copyH; ++j)
            for (int i = 0; i < c.copyW; ++i)
                ASSERT_EQ(UnitAt(*result, c.targetX + i, c.targetY + j),
                          Index(20, c.sourceX + i, c.sourceY + j))
                    << "rect x " << c.rect.x_pos << " at " << i << "," << j;
        EXPECT_EQ(log.Contains(kOverflowSize), c.warns);
        EXPECT_EQ(log.ContainsFragment("crop dim, srcheight = "), c.warns);
    }
}

TEST(CropImage, RectanglesOutsideTheSourceStayInsideBothBuffers) {
    const TIVImgWindowDimension rects[] = {
        Rect(25, 0, 5, 5),
        Rect(-10, 3, 5, 5),
        Rect(0, 30, 4, 4),
        Rect(3, -9, 4, 4),
        Rect(2, 2, 0, 5),
        Rect(2, 2, 5, -3),
        Rect(INT_MIN, INT_MIN, 4, 4),
        Rect(INT_MAX, 0, 4, 4),
    };
    for (e_TIVBufferPixelFormat format :
         {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P}) {
        auto source = NumberedImage(20, 20, format);
        for (const TIVImgWindowDimension& rect : rects) {
            auto result = Crop(*source, rect, format);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->GetBufferWidth(), rect.width);
        }
    }
}

TEST(CropImage, RefusesFormatsItCannotCopy) {
    LogCapture log;
    auto source = NumberedImage(4, 4, TIV_PIXEL_FORMAT_RGB888);
    EXPECT_EQ(Crop(*source, Rect(0, 0, 2, 2), TIV_PIXEL_FORMAT_RGB888), nullptr);
    EXPECT_TRUE(log.Contains("CoreException:bufferFormat not set 1"));
}

// Numbered YUV420P sources of at most 256 bytes, so every byte is unique. The
// chroma planes are addressed with rows of width / 2 bytes from byte w * h (U)
// and (w * h * 5) / 4 (V), in the source and in the result alike.
TEST(CropYuv, CopiesEveryPlaneToTheTopLeftOfTheResult) {
    struct Case {
        int sourceW, sourceH;
        TIVImgWindowDimension rect;
        int sx, sy, cw, ch;
    } cases[] = {
        {12, 10, Rect(2, 2, 6, 4), 2, 2, 6, 4},
        {12, 10, Rect(5, 0, 8, 4), 5, 0, 6, 4},         // clipped to 7 columns: 6 copied
        {12, 10, Rect(-3, 0, 8, 4), 0, 0, 4, 4},        // 5 visible columns made even
        {12, 10, Rect(-4, -2, 30, 20), 0, 0, 12, 10},   // past both ends: the whole source
        {12, 10, Rect(2, 4, 5, 3), 2, 4, 5, 3},         // odd rectangle inside: V at 18
        {7, 5, Rect(0, 0, 7, 5), 0, 0, 7, 5},           // odd source: V at 43, not 41
    };
    for (const Case& c : cases) {
        auto source = NumberedImage(c.sourceW, c.sourceH, TIV_PIXEL_FORMAT_YUV420P);
        TIVImgWindowDimension rect = c.rect;
        std::unique_ptr<TIVBuffer> result(TIVUtility::TIVCropYuv420N(source.get(), &rect));
        ASSERT_NE(result, nullptr);
        const int rw = rect.width, rh = rect.height, w = c.sourceW, h = c.sourceH;
        ASSERT_EQ(result->GetBufferSize(), (rw * rh * 3) / 2);
        for (int j = 0; j < c.ch; ++j)
            for (int i = 0; i < c.cw; ++i)
                ASSERT_EQ(ByteAt(*result, j * rw + i), (c.sy + j) * w + c.sx + i)
                    << "luma of rect x " << rect.x_pos << " at " << i << "," << j;
        for (int j = 0; j < c.ch / 2; ++j) {
            for (int i = 0; i < c.cw / 2; ++i) {
                const int chroma = (c.sy / 2 + j) * (w / 2) + c.sx / 2 + i;
                const int at = j * (rw / 2) + i;
                ASSERT_EQ(ByteAt(*result, rw * rh + at), w * h + chroma) << "U " << i << "," << j;
                ASSERT_EQ(ByteAt(*result, (rw * rh * 5) / 4 + at), (w * h * 5) / 4 + chroma)
                    << "V " << i << "," << j;
            }
        }
    }
}

TEST(CropYuv, NegativeVisibleExtentsCopyNothing) {
    // x + width = -5: no column of the source is inside the rectangle.
    auto source = NumberedImage(12, 10, TIV_PIXEL_FORMAT_YUV420P);
    TIVImgWindowDimension rect = Rect(-10, -9, 5, 6);
    std::unique_ptr<TIVBuffer> result(TIVUtility::TIVCropYuv420N(source.get(), &rect));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetBufferSize(), 45);
}

TEST(CropResize, SamplesWith24Point8Steps) {
    for (const UnitScaler& s : kUnitScalers) {
        // A 100-pixel crop to 40 columns: step 640, source columns 0, 2, 5, 7, 10, ...
        auto wide = NumberedImage(100, 1, s.format);
        std::unique_ptr<TIVBuffer> narrow(s.scale(wide.get(), 100, 1, 0, 0, 40, 1));
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(narrow->GetBufferPixelFormat(), s.format);
        const uint32_t first[] = {0, 2, 5, 7, 10};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(UnitAt(*narrow, i, 0), first[i]);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(UnitAt(*narrow, i, 0), static_cast<uint32_t>(i * 100 / 40));

        // A 4 x 4 crop at (2, 1) to 8 x 8 repeats every source row and column twice.
        auto image = NumberedImage(8, 6, s.format);
        std::unique_ptr<TIVBuffer> doubled(s.scale(image.get(), 4, 4, 2, 1, 8, 8));
        ASSERT_NE(doubled, nullptr);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(UnitAt(*doubled, i, j), Index(8, 2 + i / 2, 1 + j / 2)) << i << "," << j;
    }
}

TEST(CropResize, CropsPastTheBorderRepeatTheEdgePixels) {
    const std::vector<ScaleCase> cases = {
        {4, 4, -2, -2, 4, 4},        // sticks out top-left
        {6, 5, 5, 3, 6, 5},          // sticks out bottom-right
        {4, 4, 50, -40, 4, 4},       // wholly outside
        {30, 20, -10, -6, 15, 10},   // larger than the source
        {-4, -4, 2, 2, 3, 3},        // negative crop extents
    };
    ExpectNearestSamplesOfNumberedImage(cases);
}

TEST(CropResize, CropsKeptAtTheirWidthCopyTheirSourceRows) {
    const std::vector<ScaleCase> cases = {
        {3, 2, 1, 1, 3, 2},   // inside the source
        {8, 6, 0, 0, 8, 6},   // the whole source
        {5, 4, 3, 2, 5, 4},   // reaching the bottom-right corner
        {4, 2, 5, 0, 4, 2},   // one column past the right edge
        {4, 2, 2, 1, 4, 5},   // same width, rows repeated
    };
    ExpectNearestSamplesOfNumberedImage(cases);
}

TEST(CropResize, OutputSizesBelowOneGiveNull) {
    auto rgb = NumberedImage(8, 6, TIV_PIXEL_FORMAT_RGB565);
    auto argb = NumberedImage(8, 6, TIV_PIXEL_FORMAT_ARGB8888);
    auto yuv = NumberedImage(8, 6, TIV_PIXEL_FORMAT_YUV420P);
    EXPECT_EQ(TIVUtility::TIVCropResizeRGB565N(rgb.get(), 4, 4, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(TIVUtility::TIVCropResizeARGB8888N(argb.get(), 4, 4, 0, 0, 4, -1, 0), nullptr);
    EXPECT_EQ(TIVUtility::TIVCropResizeYUV420N(yuv.get(), 4, 4, 0, 0, 0, 0), nullptr);
}

// Numbered 12 x 10 YUV420P source: luma 0-119, U 120-149, V 150-179.
TEST(CropResizeYuv, ScalesEachPlaneWithItsOwnSteps) {
    LogCapture log;
    auto source = NumberedImage(12, 10, TIV_PIXEL_FORMAT_YUV420P);
    std::unique_ptr<TIVBuffer> out(
        TIVUtility::TIVCropResizeYUV420N(source.get(), 4, 4, 2, 2, 8, 8));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_YUV420P);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(ByteAt(*out, j * 8 + i), (2 + j / 2) * 12 + 2 + i / 2) << i << "," << j;
    // Chroma: 4 x 4 samples from the 2 x 2 chroma crop at (1, 1); V follows U.
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 4; ++i) {
            const int chroma = (1 + r / 2) * 6 + 1 + i / 2;
            ASSERT_EQ(ByteAt(*out, 64 + r * 4 + i), 120 + chroma) << "U " << i << "," << r;
            ASSERT_EQ(ByteAt(*out, 80 + r * 4 + i), 150 + chroma) << "V " << i << "," << r;
        }
    }
    EXPECT_TRUE(log.Contains("CoreMsg:TIVCropResizeYUV420N ++ outWidth=8 outHeight=8"));
    EXPECT_TRUE(log.Contains("CoreMsg:TIVCropResizeYUV420N --"));
}

TEST(CropResizeYuv, OneRowOrColumnHasNoChromaAndOutsideCropsStayInside) {
    struct Case {
        int cropW, cropH, x, y, outW, outH;
    } cases[] = {
        {4, 4, 2, 2, 1, 4},   {4, 4, 2, 2, 4, 1}, {1, 1, 11, 9, 1, 1},
        {1, 1, 11, 9, 2, 2},   // the last pixel to 2 x 2: chroma sample (5, 4)
        {6, 6, -3, -3, 6, 6}, {6, 6, 9, 7, 6, 6}, {30, 30, -9, -9, 10, 10},
        {6, 6, 1, 1, 7, 5},    // odd sizes: V five quarters of the luma in, past the end of U
    };
    auto source = NumberedImage(12, 10, TIV_PIXEL_FORMAT_YUV420P);
    for (const Case& c : cases) {
        std::unique_ptr<TIVBuffer> out(TIVUtility::TIVCropResizeYUV420N(
            source.get(), c.cropW, c.cropH, c.x, c.y, c.outW, c.outH));
        ASSERT_NE(out, nullptr);
        for (int j = 0; j < c.outH; ++j)
            for (int i = 0; i < c.outW; ++i)
                ASSERT_EQ(ByteAt(*out, j * c.outW + i), Sample(c.y, c.cropH, c.outH, j, 10) * 12 +
                                                            Sample(c.x, c.cropW, c.outW, i, 12))
                    << i << "," << j;
        const int cw = c.outW / 2, ch = c.outH / 2;
        for (int r = 0; r < ch; ++r)
            for (int i = 0; i < cw; ++i) {
                const int chroma = Sample(c.y / 2, c.cropH / 2, ch, r, 5) * 6 +
                                   Sample(c.x / 2, c.cropW / 2, cw, i, 6);
                ASSERT_EQ(ByteAt(*out, c.outW * c.outH + r * cw + i), 120 + chroma);
                ASSERT_EQ(ByteAt(*out, c.outW * c.outH * 5 / 4 + r * cw + i), 150 + chroma);
            }
    }
}

// The stitcher cuts its piece out of the scaled ROI with TIVCropImageN: for an
// odd cell size every chroma byte of the piece must come from the source.
TEST(CropResizeYuv, AnOddSizedResultIsReadBackAsItsOwnPlanes) {
    auto source = NumberedImage(12, 10, TIV_PIXEL_FORMAT_YUV420P);
    std::unique_ptr<TIVBuffer> scaled(TIVUtility::TIVCropResizeYUV420N(source.get(), 12, 10, 0, 0, 7, 5));
    ASSERT_NE(scaled, nullptr);
    auto piece = Crop(*scaled, Rect(0, 0, 7, 5), TIV_PIXEL_FORMAT_YUV420P);
    ASSERT_NE(piece, nullptr);
    const int luma = 7 * 5;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 3; ++i) {
            const int chroma = Sample(0, 6, 3, i, 6) + Sample(0, 5, 2, r, 5) * 6;
            EXPECT_EQ(ByteAt(*piece, luma + r * 3 + i), 120 + chroma) << "U " << i << "," << r;
            EXPECT_EQ(ByteAt(*piece, luma * 5 / 4 + r * 3 + i), 150 + chroma) << "V " << i << "," << r;
        }
}

TEST(PasteYuv, CopiesThePieceAtTheEvenPositionBeforeIt) {
    LogCapture log;
    TIVBuffer canvas(12, 10, TIV_PIXEL_FORMAT_YUV420P);
    canvas.SetBufferWithValue(0);
    TIVBuffer piece(4, 2, TIV_PIXEL_FORMAT_YUV420P);   // bytes 1-12: luma 1-8, U 9-10, V 11-12
    for (int k = 0; k < piece.GetBufferSize(); ++k)
        piece.GetBuffer()[k] = static_cast<unsigned char>(k + 1);

    EXPECT_EQ(TIVUtility::TIVPasteYUV420Buffer(&canvas, &piece, 5, 3, 0, 0), 1);
    EXPECT_TRUE(log.Contains("CoreMsg:TIVPasteYUV420Buffer [4 2 ]"));
    int written = 0;
    for (int k = 0; k < canvas.GetBufferSize(); ++k) written += ByteAt(canvas, k) != 0;
    EXPECT_EQ(written, 12);   // 8 luma + 2 U + 2 V
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ByteAt(canvas, (2 + j) * 12 + 4 + i), 1 + j * 4 + i);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ByteAt(canvas, 120 + 1 * 6 + 2 + i), 9 + i);
        EXPECT_EQ(ByteAt(canvas, 150 + 1 * 6 + 2 + i), 11 + i);
    }
}

/*
 * Checks the drawing of one window of a scaled photo, first into a buffer of its own and then
 * straight onto a canvas. The source pixels are made from their own coordinates, so a value read
 * from a result tells which source pixel was sampled. The first tests pin the sampling to worked
 * numbers in ARGB8888, RGB565 and YUV420P. The canvas tests then take the separately drawn piece
 * as their reference, and check that the bytes around it, or the whole ARGB8888 canvas after
 * refusals, keep their fill.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/TIVBuffer.h"
#include "RectFixtures.h"
#include "core/TIVImgWindowDimension.h"
#include "pixel/TIVUtility.h"

namespace {

// A w x h image whose pixel (x, y) tells its position: ARGB bytes x, y, 7, 255;
// RGB565 x << 8 | y; YUV luma 16y + x, chroma 100 + block column and 150 + block row.
std::unique_ptr<TIVBuffer> Positions(int w, int h, e_TIVBufferPixelFormat format) {
    auto image = std::make_unique<TIVBuffer>(w, h, format);
    unsigned char* p = image->GetBuffer();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (format == TIV_PIXEL_FORMAT_ARGB8888) {
                p[4 * i] = static_cast<unsigned char>(x);
                p[4 * i + 1] = static_cast<unsigned char>(y);
                p[4 * i + 2] = 7;
                p[4 * i + 3] = 255;
            } else if (format == TIV_PIXEL_FORMAT_RGB565) {
                const uint16_t v = static_cast<uint16_t>(x << 8 | y);
                // Stores v in the machine's byte order without asking for 2-byte alignment; the
                // RGB565 test reads it back the same way.
                std::memcpy(p + 2 * i, &v, 2);
            } else {
                // Distinct for every pixel while w and h are at most 16: an 8 x 8 image ends at 16
                // * 7 + 7 = 119. A wider image would repeat values, as (16, 0) and (0, 1) both
                // give 16, and a taller one would wrap past 255.
                p[i] = static_cast<unsigned char>(16 * y + x);
            }
        }
    if (format == TIV_PIXEL_FORMAT_YUV420P)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                p[w * h + y * (w / 2) + x] = static_cast<unsigned char>(100 + x);
                // V starts right after the (h / 2) * (w / 2) bytes of U. For even sizes that is
                // five quarters of the luma, byte 80 for 8 x 8, which is where the test below
                // reads V. Odd sizes would part the two: 41 against 43 for 7 x 5.
                p[w * h + (h / 2) * (w / 2) + y * (w / 2) + x] = static_cast<unsigned char>(150 + y);
            }
    return image;
}

}  // namespace

// Output pixel i shows source pixel start + floor((i + 1/2) extent / drawn), with
// no drift however long the row: 3 source pixels over 7 give 0 0 1 1 1 2 2.
TEST(ScaleWindow, EachOutputPixelShowsTheSourcePixelUnderItsCentre) {
    auto photo = Positions(10, 8, TIV_PIXEL_FORMAT_ARGB8888);
    std::unique_ptr<TIVBuffer> out(TIVUtility::TIVScaleWindowN(photo.get(), TIV_PIXEL_FORMAT_ARGB8888,
                                                               Rect(4, 2, 3, 2), 7, 4, Rect(0, 0, 7, 4)));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetBufferWidth(), 7);
    // Column 2 has its centre at 2.5 * 3 / 7 = 1.07, so it shows source column 4 + 1 = 5; sampling
    // at its left edge, 2 * 3 / 7 = 0.86, would still show 4. The four rows fall at 0.25, 0.75,
    // 1.25 and 1.75 below source row 2.
    const int columns[] = {4, 4, 5, 5, 5, 6, 6};
    const int rows[] = {2, 2, 3, 3};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) {
            const unsigned char* p = out->GetBuffer() + (static_cast<size_t>(y) * 7 + x) * 4;
            EXPECT_EQ(p[0], columns[x]) << x << "," << y;
            EXPECT_EQ(p[1], rows[y]) << x << "," << y;
        }
    // A window of the same drawing: its pixels are those of the whole at the same place.
    std::unique_ptr<TIVBuffer> part(TIVUtility::TIVScaleWindowN(photo.get(), TIV_PIXEL_FORMAT_ARGB8888,
                                                                Rect(4, 2, 3, 2), 7, 4, Rect(2, 1, 3, 2)));
    ASSERT_NE(part, nullptr);
    // The window starts at (2, 1) of the drawing, so its first pixel is columns[2] = 5 and rows[1]
    // = 2. Sampling that began afresh at the window's corner would show column 4 and leave a seam
    // between neighbouring windows.
    EXPECT_EQ(part->GetBuffer()[0], 5);
    EXPECT_EQ(part->GetBuffer()[1], 2);
}

TEST(ScaleWindow, RepeatsTheEdgeBeyondThePhotoAndServesEveryFormat) {
    auto rgb = Positions(10, 8, TIV_PIXEL_FORMAT_RGB565);
    std::unique_ptr<TIVBuffer> out(
        TIVUtility::TIVScaleWindowN(rgb.get(), TIV_PIXEL_FORMAT_RGB565, Rect(8, 6, 4, 4), 4, 4, Rect(0, 0, 4, 4)));
    ASSERT_NE(out, nullptr);
    // Pixel 15 is (3, 3), the last of the 4 x 4 result; at a scale of one it asks for source (8 +
    // 3, 6 + 3).
    uint16_t last;
    std::memcpy(&last, out->GetBuffer() + 2 * 15, 2);
    EXPECT_EQ(last, (9 << 8) | 7);   // (11, 9) kept at the photo's corner

    auto yuv = Positions(8, 8, TIV_PIXEL_FORMAT_YUV420P);
    std::unique_ptr<TIVBuffer> doubled(
        TIVUtility::TIVScaleWindowN(yuv.get(), TIV_PIXEL_FORMAT_YUV420P, Rect(2, 2, 4, 4), 8, 8, Rect(0, 0, 8, 8)));
    ASSERT_NE(doubled, nullptr);
    const unsigned char* p = doubled->GetBuffer();
    EXPECT_EQ(p[0], 16 * 2 + 2);
    // Output column 7 lies at 7.5 * 4 / 8 = 3.75, so it shows source column 2 + 3 = 5, and the
    // same holds for the row.
    EXPECT_EQ(p[8 * 7 + 7], 16 * 5 + 5);
    // Chroma follows the luma sampling: source column 5 lies in block column 5 / 2 = 2. The chroma
    // rows of the result are 4 bytes long, hence 4 * 3 for block row 3 of V.
    EXPECT_EQ(p[64 + 3], 100 + 2);             // U of block column 3: luma column 6 shows source column 5
    EXPECT_EQ(p[64 * 5 / 4 + 4 * 3], 150 + 2); // V of block row 3
}

TEST(ScaleWindow, RefusesWhatCannotBeDrawn) {
    auto photo = Positions(10, 8, TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_EQ(TIVUtility::TIVScaleWindowN(photo.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 0, 4), 4, 4, Rect(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(TIVUtility::TIVScaleWindowN(photo.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 4, 4), 4, 4, Rect(0, 0, 0, 4)), nullptr);
    // One grey byte per pixel would fit in this photo's buffer, so it is the format itself that is
    // refused.
    EXPECT_EQ(TIVUtility::TIVScaleWindowN(photo.get(), TIV_PIXEL_FORMAT_GREY8, Rect(0, 0, 4, 4), 4, 4, Rect(0, 0, 4, 4)), nullptr);
    // 10 x 8 pixels take 160 bytes in RGB565, but reading them as ARGB8888 would need 320.
    auto short565 = std::make_unique<TIVBuffer>(10, 8, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_EQ(TIVUtility::TIVScaleWindowN(short565.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 4, 4), 4, 4, Rect(0, 0, 4, 4)),
              nullptr);   // too few bytes for ARGB8888 pixels
}

// Straight onto a canvas: exactly the piece's pixels at (x, y), every other
// canvas byte as it was; in RGB565 and ARGB8888 alike.
TEST(ScaleWindowOnto, WritesThePiecePixelsAtTheCornerAndNothingElse) {
    for (e_TIVBufferPixelFormat format : {TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_RGB565}) {
        SCOPED_TRACE(format);
        const int unit = format == TIV_PIXEL_FORMAT_ARGB8888 ? 4 : 2;
        auto photo = Positions(10, 8, format);
        const TIVImgWindowDimension source = Rect(1, 2, 7, 5), window = Rect(2, 1, 6, 3);
        // The reference: the same photo, source, drawn size and window as the canvas call below,
        // so the two functions must sample alike. Whether the sampling itself is right is left to
        // the tests above.
        std::unique_ptr<TIVBuffer> piece(TIVUtility::TIVScaleWindowN(photo.get(), format, source, 9, 6, window));
        ASSERT_NE(piece, nullptr);
        TIVBuffer canvas(12, 7, format);
        // No byte that Positions writes in these two formats is 0xAB, so a drawn pixel cannot pass
        // for an untouched one.
        std::memset(canvas.GetBuffer(), 0xAB, static_cast<size_t>(canvas.GetBufferSize()));
        const int x = 5, y = 3;   // the window's right and bottom edges meet the canvas's
        ASSERT_TRUE(TIVUtility::TIVScaleWindowOnto(photo.get(), format, source, 9, 6, window, &canvas, x, y));
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 12; ++i) {
                const unsigned char* at = canvas.GetBuffer() + (static_cast<size_t>(j) * 12 + i) * unit;
                // The 6 x 3 window covers canvas columns 5 to 10 and rows 3 to 5, which leaves
                // filled bytes on all four sides to catch a stray write.
                const bool inside = i >= x && i < x + 6 && j >= y && j < y + 3;
                // Null outside the window, where the loop below compares with the fill and does
                // not read through want.
                const unsigned char* want =
                    inside ? piece->GetBuffer() + (static_cast<size_t>(j - y) * 6 + (i - x)) * unit : nullptr;
                for (int b = 0; b < unit; ++b)
                    EXPECT_EQ(at[b], inside ? want[b] : 0xAB) << i << "," << j << " byte " << b;
            }
    }
}

TEST(ScaleWindowOnto, RefusesWithoutWritingWhatDoesNotFitWhole) {
    auto photo = Positions(10, 8, TIV_PIXEL_FORMAT_ARGB8888);
    auto yuv = Positions(8, 8, TIV_PIXEL_FORMAT_YUV420P);
    TIVBuffer canvas(12, 7, TIV_PIXEL_FORMAT_ARGB8888), yuvCanvas(12, 8, TIV_PIXEL_FORMAT_YUV420P);
    std::memset(canvas.GetBuffer(), 0xAB, static_cast<size_t>(canvas.GetBufferSize()));
    const std::vector<unsigned char> before(canvas.GetBuffer(), canvas.GetBuffer() + canvas.GetBufferSize());
    // On the 12 x 7 canvas a 6 x 3 window at x = 7 would end at column 13, and at y = 5 at row 8.
    // Nothing is clipped: a window that sticks out by a single pixel is refused whole.
    struct Case { const char* what; TIVImgWindowDimension window; int x, y; } cases[] = {
        {"past the right edge", Rect(0, 0, 6, 3), 7, 0},
        {"past the bottom edge", Rect(0, 0, 6, 3), 0, 5},
        {"left of the canvas", Rect(0, 0, 6, 3), -1, 0},
        {"above the canvas", Rect(0, 0, 6, 3), 0, -1},
        {"an empty window", Rect(0, 0, 0, 3), 0, 0},
    };
    // Photo, format and scale are the same valid ones in each case, so the refusal can come only
    // from the window or its place.
    for (const Case& c : cases)
        EXPECT_FALSE(TIVUtility::TIVScaleWindowOnto(photo.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 10, 8), 10, 8,
                                                    c.window, &canvas, c.x, c.y))
            << c.what;
    EXPECT_FALSE(TIVUtility::TIVScaleWindowOnto(photo.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 10, 8), 10, 8,
                                                Rect(0, 0, 4, 4), nullptr, 0, 0));
    auto short565 = std::make_unique<TIVBuffer>(10, 8, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_FALSE(TIVUtility::TIVScaleWindowOnto(short565.get(), TIV_PIXEL_FORMAT_ARGB8888, Rect(0, 0, 4, 4), 4, 4,
                                                Rect(0, 0, 4, 4), &canvas, 0, 0));   // a photo of too few bytes
    // Compared once after all the ARGB8888 refusals, since a false return alone would not show
    // that some rows had been written first.
    EXPECT_EQ(std::vector<unsigned char>(canvas.GetBuffer(), canvas.GetBuffer() + canvas.GetBufferSize()), before);
    // The 4 x 4 window would fit the 12 x 8 canvas, so the refusal is for the format, which
    // TIVScaleWindowN does accept.
    EXPECT_FALSE(TIVUtility::TIVScaleWindowOnto(yuv.get(), TIV_PIXEL_FORMAT_YUV420P, Rect(0, 0, 8, 8), 8, 8,
                                                Rect(0, 0, 4, 4), &yuvCanvas, 0, 0));   // planes: a piece of its own
}

/*
 * Checks how the ROI selector judges the colours inside a box of an image: whether enough pixels
 * are skin coloured, and whether the box has any colour at all. Each case builds a new model with
 * one image, fills its buffer with a single colour, changes some pixels where needed, and calls a
 * static function of the selector, so neither configuration nor workers are involved. The cases
 * cover ARGB8888, RGB565 and YUV420P, boxes reaching past the image, and images without a buffer.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RoiModel.h"
#include "model/TIVImageInfoUnit.h"
#include "roi/TIVROISelector.h"

namespace {

// (200, 120, 80) has shares r% 50 and g% 30, inside the skin window; equal
// channels have 33 % each, below its red floor.
const std::vector<int> kSkinArgb = {200, 120, 80, 255};
const std::vector<int> kGreyArgb = {90, 90, 90, 255};
// Each field is shifted up to 8 bits: 25 * 8 = 200, 30 * 4 = 120, 10 * 8 = 80.
const int kSkinRgb565 = (25 << 11) | (30 << 5) | 10;   // 200, 120, 80 after expansion
const int kGreyRgb565 = (11 << 11) | (22 << 5) | 11;   // 88, 88, 88
// Y is 0.299 * 200 + 0.587 * 120 + 0.114 * 80, about 139. Blue lies below that, so U falls under
// the neutral 128; red lies above it, so V rises over 128.
const std::vector<int> kSkinYuv = {139, 95, 171};      // (200, 120, 80) in BT.601
const std::vector<int> kGreyYuv = {90, 128, 128};

// The three format tests share this signature, so a table row can pair a buffer with any of them,
// even one meant for another format.
typedef int (*SkinTest)(TIVImageInfoUnit*, TIVImgWindowDimension);

struct ColourCase {
    const char* name;
    e_TIVBufferPixelFormat format;
    std::vector<int> pixel;
    SkinTest test;
    int expected;
};

}  // namespace

TEST(SkinColour, EachFormatFindsSkinColouredPixelsAndRejectsGrey) {
    const ColourCase cases[] = {
        {"ARGB skin", TIV_PIXEL_FORMAT_ARGB8888, kSkinArgb, TIVROISelector::TIVIsSkinColorPresentARGB, 1},
        {"ARGB grey", TIV_PIXEL_FORMAT_ARGB8888, kGreyArgb, TIVROISelector::TIVIsSkinColorPresentARGB, 0},
        {"ARGB black", TIV_PIXEL_FORMAT_ARGB8888, {0, 0, 0, 255}, TIVROISelector::TIVIsSkinColorPresentARGB, 0},
        {"RGB565 skin", TIV_PIXEL_FORMAT_RGB565, {kSkinRgb565}, TIVROISelector::TIVIsSkinColorPresentRGB565, 1},
        {"RGB565 grey", TIV_PIXEL_FORMAT_RGB565, {kGreyRgb565}, TIVROISelector::TIVIsSkinColorPresentRGB565, 0},
        {"YUV skin", TIV_PIXEL_FORMAT_YUV420P, kSkinYuv, TIVROISelector::TIVIsSkinColorPresentYUV, 1},
        {"YUV grey", TIV_PIXEL_FORMAT_YUV420P, kGreyYuv, TIVROISelector::TIVIsSkinColorPresentYUV, 0},
        // A buffer of another format than the test reads is too short to be read as such.
        {"RGB565 read as ARGB", TIV_PIXEL_FORMAT_RGB565, {kSkinRgb565}, TIVROISelector::TIVIsSkinColorPresentARGB, 0},
    };
    for (const ColourCase& c : cases) {
        RoiModel model;
        // Both sides are even, so the halved chroma planes cover the image exactly, and the box
        // used below lies wholly inside it. In RGB565 the buffer needs 16 * 12 * 2 = 384 bytes,
        // half of what an ARGB reader expects.
        TIVImageInfoUnit* image = model.AddImage("face.jpg", 16, 12);
        FillImage(image, c.format, c.pixel);
        EXPECT_EQ(c.test(image, Rect(2, 2, 10, 8)), c.expected) << c.name;
    }
}

TEST(SkinColour, MoreThanATenthOfTheClippedBoxMustBeSkin) {
    struct Case {
        TIVImgWindowDimension box;
        int skinPixels;   // from the image's top-left corner, row by row
        int expected;
    };
    // The limit is strict and refers to the part of the box inside the image. The third case shows
    // this: 3 pixels would be too few for the full 100, but are enough for the 25 that remain.
    const Case cases[] = {
        {Rect(0, 0, 10, 10), 10, 0},     // exactly a tenth
        {Rect(0, 0, 10, 10), 11, 1},
        {Rect(-5, -5, 10, 10), 3, 1},    // clipped to 5 x 5: 3 > 25 / 10
        {Rect(0, 0, 0, 10), 100, 0},     // empty box
        {Rect(0, 0, 10, 0), 100, 0},
        {Rect(20, 20, 5, 5), 100, 0},    // wholly outside the image
    };
    for (const Case& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("face.jpg", 10, 10);
        FillImage(image, TIV_PIXEL_FORMAT_ARGB8888, kGreyArgb);
        // Pixel k goes to column k % 10 and row k / 10, so 11 pixels fill the top row and the
        // first place of the second.
        for (int k = 0; k < c.skinPixels; ++k) SetPixel(image, k % 10, k / 10, kSkinArgb);
        EXPECT_EQ(TIVROISelector::TIVIsSkinColorPresentARGB(image, c.box), c.expected)
            << BoxOf(c.box) << " with " << c.skinPixels << " skin pixels";
    }
}

TEST(SkinColour, AnImageWithoutPixelsHasNoSkin) {
    RoiModel model;
    // AddImage makes no pixel buffer and FillImage is not called, so this covers a record without
    // a buffer; the last check covers a null image.
    TIVImageInfoUnit* image = model.AddImage("face.jpg", 10, 10);
    EXPECT_EQ(TIVROISelector::TIVIsSkinColorPresentARGB(image, Rect(0, 0, 10, 10)), 0);
    EXPECT_EQ(TIVROISelector::TIVIsSkinColorPresentARGB(nullptr, Rect(0, 0, 10, 10)), 0);
}

// A box whose channels agree within each format's rounding has no colour;
// one pixel with colour gives the box colour.
TEST(SkinColour, ABoxWithoutColourIsToldInEachFormat) {
    struct Case {
        const char* name;
        e_TIVBufferPixelFormat format;
        std::vector<int> pixel;
        bool colourless;
    };
    // The tolerance differs by format. ARGB allows no difference at all. In RGB565 green is
    // compared without its last bit: 23 / 2 gives 11, equal to red, while 24 / 2 gives 12. YUV
    // accepts chroma one step either side of 128.
    const Case cases[] = {
        {"ARGB grey", TIV_PIXEL_FORMAT_ARGB8888, kGreyArgb, true},
        {"ARGB one step off grey", TIV_PIXEL_FORMAT_ARGB8888, {90, 91, 90, 255}, false},
        {"RGB565 grey", TIV_PIXEL_FORMAT_RGB565, {kGreyRgb565}, true},
        // 95 expands to red 11 and green 23: the 6-bit field's last bit is rounding.
        {"RGB565 grey with green's extra bit", TIV_PIXEL_FORMAT_RGB565, {(11 << 11) | (23 << 5) | 11}, true},
        {"RGB565 greenish", TIV_PIXEL_FORMAT_RGB565, {(11 << 11) | (24 << 5) | 11}, false},
        {"RGB565 skin", TIV_PIXEL_FORMAT_RGB565, {kSkinRgb565}, false},
        {"YUV flat chroma", TIV_PIXEL_FORMAT_YUV420P, kGreyYuv, true},
        {"YUV chroma within 1", TIV_PIXEL_FORMAT_YUV420P, {90, 129, 127}, true},
        {"YUV skin", TIV_PIXEL_FORMAT_YUV420P, kSkinYuv, false},
    };
    for (const Case& c : cases) {
        RoiModel model;
        TIVImageInfoUnit* image = model.AddImage("face.jpg", 16, 12);
        FillImage(image, c.format, c.pixel);
        EXPECT_EQ(TIVROISelector::TIVIsColourlessBox(image, Rect(2, 2, 10, 8), c.format), c.colourless) << c.name;
    }
    RoiModel model;
    TIVImageInfoUnit* image = model.AddImage("face.jpg", 16, 12);
    FillImage(image, TIV_PIXEL_FORMAT_ARGB8888, kGreyArgb);
    // The box covers columns 2 to 11 and rows 2 to 9, so this is its last pixel: a scan that
    // stopped one short would miss it.
    SetPixel(image, 11, 9, kSkinArgb);
    EXPECT_FALSE(TIVROISelector::TIVIsColourlessBox(image, Rect(2, 2, 10, 8), TIV_PIXEL_FORMAT_ARGB8888));
    // One column narrower, the box ends at column 10 and leaves the coloured pixel out.
    EXPECT_TRUE(TIVROISelector::TIVIsColourlessBox(image, Rect(2, 2, 9, 8), TIV_PIXEL_FORMAT_ARGB8888));
    // Column 20 is past the 16 wide image, so no pixel is left to judge, and the answer is false
    // rather than colourless.
    EXPECT_FALSE(TIVROISelector::TIVIsColourlessBox(image, Rect(20, 2, 4, 4), TIV_PIXEL_FORMAT_ARGB8888));   // off the image
    EXPECT_FALSE(TIVROISelector::TIVIsColourlessBox(image, Rect(2, 2, 10, 8), TIV_PIXEL_FORMAT_RGB565));     // too short
}

/*
 * Runs the complete region search, from an image record to rectangles in source coordinates. A
 * Search lends an image to a new record, calls TIVExtractROI once in its constructor and keeps the
 * outputs for the test to read. The cases cover the shortcut for small images, flat images, the
 * mapping back from the reduced grey image, and failures. The last test calls the search directly
 * on a record without a buffer, with a FakeHost that decodes the image and records the calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeHost.h"
#include "LogCapture.h"
#include "RankingTestSupport.h"
#include "core/TIVCollectionUtility.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

// Negative sizes can't come out of a search, so a rectangle that still equals this value was not
// written.
const TIVImgWindowDimension kUntouched = Rect(-7, -7, -7, -7);

// One search over `image` lent to a fresh record; rectangles start at kUntouched.
struct Search {
    // The body runs after the member initialisers, so the rectangles already hold their start
    // values when the search gets their addresses. With a null image nothing is lent, and the
    // search has to decode the record itself.
    explicit Search(TIVBuffer* image, e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_RGB565)
        : config(MakeConfig(1, 1, false, format)), unit(NewUnit("image.jpg")) {
        faces.TIVConstruct();
        if (image) lent = std::make_unique<LentBuffer>(*unit, image);
        float density = 0.5f;
        result = TIVImgRankerEdgeFilter(config.get()).TIVExtractROI(unit.get(), &roi, &core, &faces, &density);
        densityAfter = density;
    }
    ~Search() { faces.TIVRemoveAll(); }

    std::unique_ptr<TIVConfig> config;
    std::unique_ptr<TIVImageInfoUnit> unit;
    // Declared after unit because it refers to that record: members are destroyed in reverse
    // order, so the loan ends while the record still exists.
    std::unique_ptr<LentBuffer> lent;
    TIVCollectionUtility faces;
    TIVImgWindowDimension roi = kUntouched;
    TIVImgWindowDimension core = kUntouched;
    int result = 0;
    float densityAfter = 0.0f;
};

TEST(ExtractRoiEntry, ImagesUnder50PixelsAreTheirOwnRoi) {
    LogCapture log;
    // One short side is enough: 49 is under 50 although the height is 1000. The search returns
    // before it reaches the core, which therefore keeps its start value.
    auto image = SolidImage(49, 1000, TIV_PIXEL_FORMAT_RGB565, 0x1234);
    Search search(image.get());
    EXPECT_EQ(search.result, 1);
    EXPECT_EQ(search.roi, Rect(0, 0, 49, 1000));
    EXPECT_EQ(search.core, kUntouched);
    EXPECT_EQ(search.faces.TIVGetCount(), 0);
    EXPECT_TRUE(log.Contains("CoreMsg:TIVExtractROI Image Width or Height even less than 50, returning full "
                             "height and width as roi [imgWidth 49 imgHeight 1000]"));
}

TEST(ExtractRoiEntry, UniformImagesAreWholeRoiAndCoreInEveryFormat) {
    struct Case {
        e_TIVBufferPixelFormat format;
        unsigned unit;
    };
    // A flat image has no edges to choose a band by, so region and core both fall back to the full
    // size, with no content rectangle. 0x7BEF is a mid grey: red 15, green 31, blue 15.
    for (const Case& c : {Case{TIV_PIXEL_FORMAT_RGB565, 0x7BEF}, Case{TIV_PIXEL_FORMAT_ARGB8888, 128},
                          Case{TIV_PIXEL_FORMAT_YUV420P, 77}}) {
        auto image = SolidImage(200, 150, c.format, c.unit);
        Search search(image.get());
        EXPECT_EQ(search.result, 1) << c.format;
        EXPECT_EQ(search.roi, Rect(0, 0, 200, 150)) << c.format;
        EXPECT_EQ(search.core, Rect(0, 0, 200, 150)) << c.format;
        EXPECT_EQ(search.faces.TIVGetCount(), 0) << c.format;
        EXPECT_EQ(search.densityAfter, 0.5f) << c.format;
    }
}

TEST(ExtractRoiEntry, ReducedResultsAreMappedBackInSinglePrecision) {
    // 1000 x 822 is searched at 640 x 526; 526 x (822 / 526.0f) truncates to 821.
    auto uniform = SolidImage(1000, 822, TIV_PIXEL_FORMAT_RGB565, 0x7BEF);
    Search whole(uniform.get());
    EXPECT_EQ(whole.result, 1);
    // The width survives the round trip because 1000 / 640 = 1.5625 is exact in a float; the
    // height loses a row to truncation.
    EXPECT_EQ(whole.roi, Rect(0, 0, 1000, 821));
    EXPECT_EQ(whole.core, Rect(0, 0, 1000, 821));

    // 1280 x 960 is searched at 640 x 480 (scale 2): alternate white columns over
    // source columns 640-767 make grey band 5 busy. In grey: ROI bands 4-6
    // {192, 480, 256, 0}, core {96, 480, 48, 0}, content {320, 128, 0, 1}.
    auto striped = std::make_unique<TIVBuffer>(1280, 960, TIV_PIXEL_FORMAT_ARGB8888);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            // White and black alternate in pairs of source columns, so that taking every second
            // column leaves single alternating columns in the grey image. Source columns 640-767
            // become 320-383, which is band 5 at 64 pixels a band.
            const unsigned char v = x >= 640 && x < 768 && (x / 2) % 2 == 0 ? 255 : 0;
            unsigned char* p = striped->GetBuffer() + 4 * (y * 1280 + x);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    Search mapped(striped.get());
    EXPECT_EQ(mapped.result, 1);
    // The braces in the note above list width, height, x, y, while Rect takes x, y, width, height.
    // Doubled, {192, 480, 256, 0} becomes Rect(512, 0, 384, 960). The core's x counts from the
    // region's left edge: 192 / 4 = 48, doubled to 96.
    EXPECT_EQ(mapped.roi, Rect(512, 0, 384, 960));
    EXPECT_EQ(mapped.core, Rect(96, 0, 192, 960));
    // The content starts at grey row 1, not 0, because the edge map leaves its border row empty;
    // doubled, that is y = 2.
    EXPECT_EQ(Rects(&mapped.faces), std::vector<TIVImgWindowDimension>{Rect(0, 2, 640, 256)});
}

TEST(ExtractRoiEntry, FailsWithoutTouchingItsOutputsWhenNoEdgeMapCanBeMade) {
    LogCapture log;
    auto grey = SolidImage(100, 100, TIV_PIXEL_FORMAT_GREY8, 9);
    // Wider than 320 x its height: the reference height is 0, so there is no grey image.
    auto panorama = SolidImage(16100, 50, TIV_PIXEL_FORMAT_RGB565, 0);
    // The three images fail at different stages: an unsupported pixel format, a reduction to no
    // rows, and a failed decode. The first two have no side under 50, so the small-image shortcut
    // doesn't hide the failure.
    for (TIVBuffer* image : {grey.get(), panorama.get(), static_cast<TIVBuffer*>(nullptr)}) {
        Search search(image);   // the null image is decoded, and no host is installed
        EXPECT_EQ(search.result, -2);
        EXPECT_EQ(search.roi, kUntouched);
        EXPECT_EQ(search.core, kUntouched);
        EXPECT_EQ(search.faces.TIVGetCount(), 0);
    }
    EXPECT_TRUE(log.Contains("CoreException:TIVExtractROI pixelFmt not set = 3"));
}

TEST(ExtractRoiEntry, DecodesARecordWithoutBufferForThisCallOnly) {
    FakeHost host;
    host.AddImage("image.jpg", 120, 60, [](int, int) { return FakeRgba{90, 90, 90, 255}; });
    auto config = MakeConfig(1, 1, false, TIV_PIXEL_FORMAT_ARGB8888);
    std::unique_ptr<TIVImageInfoUnit> unit(NewUnit("image.jpg"));
    // With a quarter turn the 120 x 60 image must come back as 60 x 120, which shows that the
    // rotation reached the decoder.
    unit->m_nRotation = 90;
    TIVImgWindowDimension roi, core;
    TIVCollectionUtility faces;
    faces.TIVConstruct();
    EXPECT_EQ(TIVImgRankerEdgeFilter(config.get()).TIVExtractROI(unit.get(), &roi, &core, &faces, nullptr), 1);
    EXPECT_EQ(roi, Rect(0, 0, 60, 120)) << "decoded with the record's rotation";
    // The decoded image is used for this one search and isn't left on the record.
    EXPECT_EQ(unit->m_pImgBuffer, nullptr);
    const std::vector<FakeHostCall> calls = host.Calls();
    ASSERT_EQ(calls.size(), 2u);   // decode, then orientation
    EXPECT_EQ(calls[0].service, FakeService::Decode);
    EXPECT_EQ(calls[0].format, TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_EQ(calls[0].context, nullptr);
}

}  // namespace

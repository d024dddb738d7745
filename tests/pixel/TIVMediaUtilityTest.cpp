/*
 * Checks the layer between the engine and the host: turning pixels, decoding a file with its
 * orientation applied, and forwarding face detection. Rotate is tested alone on small numbered
 * images, where each pixel's value tells where it came from. Decode is then tested through hosts
 * that are installed globally: it asks the host for the image, asks for the orientation, adds the
 * requested rotation and turns the pixels inside the host's memory. Fake and hand-written hosts
 * supply images, failures and call records, and captured log lines confirm the angle used.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "LogCapture.h"
#include "PixelFixtures.h"
#include "core/TIVImgWindowDimension.h"
#include "pixel/TIVHostServices.h"
#include "pixel/TIVMediaUtility.h"

namespace {

// Releases a decoded wrapper the way the engine does: host memory detached first.
struct HostWrapperDeleter {
    // A unique_ptr skips its deleter when it holds null, so the buffer can be used here without a
    // check. Without the detaching step the delete could reach memory that the host still owns.
    void operator()(TIVBuffer* buffer) const {
        buffer->SetBufferPointer(nullptr);
        delete buffer;
    }
};
using Decoded = std::unique_ptr<TIVBuffer, HostWrapperDeleter>;

// The units of a width x height RGB565 or ARGB8888 image, row by row.
std::vector<uint32_t> Units(const void* pixels, e_TIVBufferPixelFormat format, int width,
                            int height) {
    // Only the two packed formats are meant here: 2 bytes per pixel for RGB565, otherwise 4.
    // Width, height and format are set by hand because this constructor is given only a byte size.
    TIVBuffer view(width * height * (format == TIV_PIXEL_FORMAT_RGB565 ? 2 : 4));
    view.SetBufferWidth(width);
    view.SetBufferHeight(height);
    view.SetBufferPixelFormat(format);
    // The setter takes a writable pointer; the pixels are only read through it.
    view.SetBufferPointer(const_cast<void*>(pixels));
    std::vector<uint32_t> units;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) units.push_back(UnitAt(view, x, y));
    // The pixels are the caller's, so the view lets go of them before it is destroyed.
    view.SetBufferPointer(nullptr);
    return units;
}

// 4 x 2 pixels numbered 0-7 row by row, and that image turned by 90, 180, 270.
const std::vector<uint32_t> kUpright = {0, 1, 2, 3, 4, 5, 6, 7};
// The upright rows are 0 1 2 3 and 4 5 6 7. Turned clockwise, the left column read upwards becomes
// the first row, 4 0, followed by 5 1, 6 2 and 7 3.
const std::vector<uint32_t> kTurned90 = {4, 0, 5, 1, 6, 2, 7, 3};
// A half turn keeps 4 x 2 and reverses the reading order.
const std::vector<uint32_t> kTurned180 = {7, 6, 5, 4, 3, 2, 1, 0};
// The right column read downwards becomes the first row, 3 7, followed by 2 6, 1 5 and 0 4.
const std::vector<uint32_t> kTurned270 = {3, 7, 2, 6, 1, 5, 0, 4};

std::vector<unsigned char> RawNumbered(e_TIVBufferPixelFormat format, int width, int height) {
    auto image = NumberedImage(width, height, format);
    return std::vector<unsigned char>(image->GetBuffer(),
                                      image->GetBuffer() + image->GetBufferSize());
}

}  // namespace

TEST(Rotate, TurnsClockwiseByQuarterAndHalfTurns) {
    struct Case {
        int angle, width, height;
        const std::vector<uint32_t>& units;
    } cases[] = {{90, 2, 4, kTurned90}, {180, 4, 2, kTurned180}, {270, 2, 4, kTurned270}};
    for (e_TIVBufferPixelFormat format : {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888}) {
        // One source serves all three angles, so a turn that wrote into it would spoil the next
        // case as well as the check after the loop.
        auto image = NumberedImage(4, 2, format);
        for (const Case& c : cases) {
            int w = 0, h = 0;
            // Rotate returns a new block that the caller frees with delete[], and writes the
            // turned size through the last two arguments.
            std::unique_ptr<unsigned char[]> turned(static_cast<unsigned char*>(
                TIVMediaUtility::Rotate(image->GetBuffer(), format, 4, 2, c.angle, &w, &h)));
            ASSERT_NE(turned, nullptr);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(Units(turned.get(), format, w, h), c.units) << "angle " << c.angle;
        }
        EXPECT_EQ(Units(image->GetBuffer(), format, 4, 2), kUpright);   // the source is untouched
    }
}

// The size depends on the angle alone: 90 and 270 swap the sides even when the format cannot be
// turned, and any other angle keeps 4 x 2. Angles are taken literally here, so 360 and -90 are not
// reduced to 0 and 270.
TEST(Rotate, OtherAnglesAndFormatsGiveNullButStillTheTurnedSize) {
    struct Case {
        e_TIVBufferPixelFormat format;
        int angle, width, height;
    } cases[] = {{TIV_PIXEL_FORMAT_RGB565, 0, 4, 2},     {TIV_PIXEL_FORMAT_RGB565, 89, 4, 2},
                 {TIV_PIXEL_FORMAT_ARGB8888, 360, 4, 2}, {TIV_PIXEL_FORMAT_ARGB8888, -90, 4, 2},
                 {TIV_PIXEL_FORMAT_YUV420P, 90, 2, 4},   {TIV_PIXEL_FORMAT_RGB888, 270, 2, 4}};
    for (const Case& c : cases) {
        auto image = NumberedImage(4, 2, c.format);
        // Starting from zero shows that Rotate wrote the size although it returned null.
        int w = 0, h = 0;
        EXPECT_EQ(TIVMediaUtility::Rotate(image->GetBuffer(), c.format, 4, 2, c.angle, &w, &h),
                  nullptr);
        EXPECT_EQ(w, c.width) << c.angle;
        EXPECT_EQ(h, c.height) << c.angle;
    }
}

TEST(Rotate, LargeImagesComeBackAfterOpposingTurns) {
    // Sizes that are not multiples of the copy tiles.
    for (e_TIVBufferPixelFormat format : {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888}) {
        // 2310 pixels, so their numbers still fit a 16-bit unit and a misplaced pixel is noticed
        // in both formats.
        auto image = NumberedImage(70, 33, format);
        int w = 0, h = 0, w2 = 0, h2 = 0;
        std::unique_ptr<unsigned char[]> once(static_cast<unsigned char*>(
            TIVMediaUtility::Rotate(image->GetBuffer(), format, 70, 33, 90, &w, &h)));
        ASSERT_NE(once, nullptr);
        auto turnedView = Units(once.get(), format, w, h);
        // The turned image is 33 wide, so the top-right unit is number 32 and must hold pixel 0.
        EXPECT_EQ(turnedView[0 * w + (w - 1)], 0u);   // the top-left pixel goes top-right
        // 90 and 270 add up to a full turn, so the result must equal the source byte for byte.
        std::unique_ptr<unsigned char[]> back(static_cast<unsigned char*>(
            TIVMediaUtility::Rotate(once.get(), format, w, h, 270, &w2, &h2)));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w2, 70);
        EXPECT_EQ(std::memcmp(back.get(), image->GetBuffer(), image->GetBufferSize()), 0);
    }
}

// The angle is the sum of orientation and rotation, less a full turn when it reaches 360: 270 +
// 180 gives 90, and 180 + 180 gives 0. A failed orientation of -1 is added like any other number,
// so with a rotation of 90 it makes 89, which is no quarter turn and leaves the image upright.
// Without applyOrientation the requested rotation is ignored too.
TEST(Decode, TurnsTheHostImageByOrientationPlusRequestedRotation) {
    struct Case {
        e_TIVBufferPixelFormat format;
        int orientation, rotation;
        bool applyOrientation;
        int width, height;
        std::vector<uint32_t> units;   // empty: compared as bytes with the host's
        const char* angleLine;
    } cases[] = {
        {TIV_PIXEL_FORMAT_RGB565, 90, 0, true, 2, 4, kTurned90, "CoreMsg:Changed angle is 90"},
        {TIV_PIXEL_FORMAT_ARGB8888, 0, 270, true, 2, 4, kTurned270, "CoreMsg:Changed angle is 270"},
        {TIV_PIXEL_FORMAT_RGB565, 270, 180, true, 2, 4, kTurned90, "CoreMsg:Changed angle is 90"},
        {TIV_PIXEL_FORMAT_ARGB8888, 90, 90, true, 4, 2, kTurned180, "CoreMsg:Changed angle is 180"},
        {TIV_PIXEL_FORMAT_RGB565, 180, 180, true, 4, 2, kUpright, "CoreMsg:Changed angle is 0"},
        {TIV_PIXEL_FORMAT_RGB565, -1, 0, true, 4, 2, kUpright, "CoreMsg:Changed angle is -1"},
        {TIV_PIXEL_FORMAT_RGB565, -1, 90, true, 4, 2, kUpright, "CoreMsg:Changed angle is 89"},
        {TIV_PIXEL_FORMAT_ARGB8888, 90, 90, false, 4, 2, kUpright, nullptr},
        {TIV_PIXEL_FORMAT_YUV420P, 90, 0, true, 4, 2, {}, "CoreMsg:Changed angle is 90"},
    };
    for (const Case& c : cases) {
        // A new host for each case starts the call counts at zero. It is declared before the
        // image, so it outlives the wrapper over its pixels.
        FakeHost host;
        host.AddRawImage("photo.jpg", c.format, 4, 2, RawNumbered(c.format, 4, 2));
        host.SetOrientation("photo.jpg", c.orientation);
        LogCapture log;
        TIVMediaUtility media;
        media.TIVSetRotation(c.rotation);
        Decoded image(media.TIVDecode("photo.jpg", c.format, c.applyOrientation, nullptr));
        // An angle or format that cannot be turned is no decode failure: the host's image comes
        // back as it was.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBufferWidth(), c.width);
        EXPECT_EQ(image->GetBufferHeight(), c.height);
        // 4 x 2 and 2 x 4 take the same number of bytes, so the turned pixels fit the host's
        // block.
        EXPECT_EQ(image->GetBufferSize(), TIVBufferByteSize(4, 2, c.format));
        // A planar YUV frame has no single unit per pixel, so its bytes are compared with what the
        // host holds.
        if (c.units.empty()) {
            EXPECT_EQ(std::vector<unsigned char>(image->GetBuffer(),
                                                 image->GetBuffer() + image->GetBufferSize()),
                      host.Pixels("photo.jpg", c.format));
        } else {
            EXPECT_EQ(Units(image->GetBuffer(), c.format, c.width, c.height), c.units)
                << c.orientation << " + " << c.rotation;
        }
        if (c.angleLine) {
            EXPECT_TRUE(log.Contains(c.angleLine)) << c.angleLine;
        }
        // The orientation is asked for once or not at all.
        EXPECT_EQ(host.CallCount(FakeService::Orientation, "photo.jpg"),
                  c.applyOrientation ? 1 : 0);
        // Works in both directions: the message must appear for the planar format and must be
        // absent in the other cases.
        EXPECT_EQ(log.Contains("CoreException:Non Supported Pixel Format 4"),
                  c.format == TIV_PIXEL_FORMAT_YUV420P);
        EXPECT_TRUE(log.Contains("CoreMsg:Profiling:TIVDecode start"));
        EXPECT_TRUE(log.Contains("CoreMsg:Profiling:TIVDecode end"));
    }
}

namespace {
// A host that serves one block of its own: 4 x 2 RGB565 pixels numbered 0-7,
// under key 42, turned a quarter by its orientation.
class OwnMemoryHost : public TIVHostServices {
public:
    // 8 pixels of 2 bytes. The vector must not be resized while a wrapper points into it.
    OwnMemoryHost() : memory(RawNumbered(TIV_PIXEL_FORMAT_RGB565, 4, 2)) {}
    TIVBuffer* DecodeFile(const char*, void*, e_TIVBufferPixelFormat) override {
        // A new wrapper over the same memory for each call, so whatever Decode writes stays
        // visible in the vector.
        TIVBuffer* image = new TIVBuffer(static_cast<int>(memory.size()));
        image->SetBufferWidth(4);
        image->SetBufferHeight(2);
        image->SetBufferPixelFormat(TIV_PIXEL_FORMAT_RGB565);
        image->SetBufferPointer(memory.data());
        image->SetKey(42);
        return image;
    }
    TIVCollectionUtility* FaceDetect(TIVBuffer*, const char*, void*) override { return nullptr; }
    int GetImageOrientation(const char*, int key, void*) override {
        // Kept so that the test can see which image the orientation was asked for.
        askedKey = key;
        return 90;
    }
    std::vector<unsigned char> memory;
    int askedKey = 0;
};
}  // namespace

TEST(Decode, TurnsInsideTheHostMemoryKeepingItsKey) {
    OwnMemoryHost host;
    TIVSetHostServices(&host);
    TIVMediaUtility media;
    Decoded image(media.TIVDecode("photo.jpg", TIV_PIXEL_FORMAT_RGB565, true, nullptr));
    // Uninstalled before the first ASSERT, which could leave the test early and keep the global
    // pointing at a destroyed stack object.
    TIVSetHostServices(nullptr);
    ASSERT_NE(image, nullptr);
    // The key came from the decoded wrapper, so decoding has to precede the orientation request.
    EXPECT_EQ(host.askedKey, 42);
    // Same address and key as before the turn: the turned pixels were written back and no new
    // block took the place of the host's.
    EXPECT_EQ(image->GetBuffer(), host.memory.data());
    EXPECT_EQ(image->GetKey(), 42);
    EXPECT_EQ(image->GetBufferSize(), 16);
    // Read as 2 x 4, directly from the host's vector instead of through the returned image.
    EXPECT_EQ(Units(host.memory.data(), TIV_PIXEL_FORMAT_RGB565, 2, 4), kTurned90);
}

TEST(Decode, PassesTheHostContextThrough) {
    FakeHost host;
    host.AddImage("photo.jpg", 4, 4);
    int context = 0;
    TIVMediaUtility media;
    Decoded image(media.TIVDecode("photo.jpg", TIV_PIXEL_FORMAT_RGB565, true, &context));
    std::unique_ptr<TIVCollectionUtility> faces(
        media.TIVFaceDetect(image.get(), "photo.jpg", &context));
    for (const FakeHostCall& call : host.Calls()) EXPECT_EQ(call.context, &context);
    // Decode, orientation and face detection, one call each. Without this count the loop above
    // would also pass if no call had been made.
    EXPECT_EQ(host.Calls().size(), 3u);
}

namespace {
// A host whose decode hands back a wrapper without pixels.
class PointerlessHost : public TIVHostServices {
public:
    TIVBuffer* DecodeFile(const char*, void*, e_TIVBufferPixelFormat) override {
        return new TIVBuffer(8);
    }
    TIVCollectionUtility* FaceDetect(TIVBuffer*, const char*, void*) override { return nullptr; }
    int GetImageOrientation(const char*, int, void*) override { return 0; }
};
}  // namespace

TEST(Decode, FailuresGiveNullWithTheDecodeMessage) {
    // One log collects all three failures; the file name in the message tells them apart.
    LogCapture log;
    TIVMediaUtility media;
    // The first failure is the one without a host, so none may be left over from another test.
    ASSERT_EQ(TIVGetHostServices(), nullptr);
    EXPECT_EQ(media.TIVDecode("none.jpg", TIV_PIXEL_FORMAT_RGB565, true, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("CoreException:JNI Decode(none.jpg) Fails!!!!!"));
    {
        FakeHost host;
        host.AddImage("bad.jpg", 4, 4);
        host.FailDecode("bad.jpg");
        EXPECT_EQ(media.TIVDecode("bad.jpg", TIV_PIXEL_FORMAT_RGB565, true, nullptr), nullptr);
        EXPECT_TRUE(log.Contains("CoreException:JNI Decode(bad.jpg) Fails!!!!!"));
        // After a failed decode there is no image to turn, so the orientation is not asked for.
        EXPECT_EQ(host.CallCount(FakeService::Orientation, "bad.jpg"), 0);
    }
    PointerlessHost pointerless;
    // The fake host has removed itself at the end of its block, so this one is installed by hand,
    // and it has to be removed by hand below before it goes out of scope.
    TIVSetHostServices(&pointerless);
    EXPECT_EQ(media.TIVDecode("empty.jpg", TIV_PIXEL_FORMAT_RGB565, true, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("CoreException:JNI Decode(empty.jpg) Fails!!!!!"));
    TIVSetHostServices(nullptr);
}

TEST(FaceDetect, ForwardsTheHostsRectanglesOrNull) {
    TIVMediaUtility media;
    EXPECT_EQ(media.TIVFaceDetect(nullptr, "a.jpg", nullptr), nullptr);   // no host
    FakeHost host;
    host.AddImage("a.jpg", 64, 64);
    host.SetFaces("a.jpg", {{10, 20, 30, 40}, {1, 2, 3, 4}});
    host.AddImage("b.jpg", 64, 64);
    host.FailFaceDetect("b.jpg");
    // The image argument may be null; this host finds its faces by file name.
    std::unique_ptr<TIVCollectionUtility> faces(media.TIVFaceDetect(nullptr, "a.jpg", nullptr));
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->TIVGetCount(), 2);
    // The first rectangle scripted is also the first in the list.
    const auto* first = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(0));
    EXPECT_EQ(first->x_pos, 10);
    EXPECT_EQ(first->y_pos, 20);
    EXPECT_EQ(first->width, 30);
    EXPECT_EQ(first->height, 40);
    // Empties the list before the unique_ptr deletes the list object itself.
    faces->TIVRemoveAll();
    // A failed detection stays null and is not turned into an empty list.
    EXPECT_EQ(media.TIVFaceDetect(nullptr, "b.jpg", nullptr), nullptr);
}

TEST(MediaPlaceholders, ReportTheirFixedResults) {
    TIVMediaUtility media;
    // A proper canvas, so the -2 and the null below cannot be blamed on bad input.
    TIVBuffer canvas(4, 4, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_EQ(media.TIVConstruct(), 1);
    EXPECT_EQ(media.TIVEncodeToFile(&canvas, "out.jpg"), -2);
    EXPECT_EQ(media.TIVGetMetadata("out.jpg"), nullptr);
    EXPECT_EQ(media.TIVResize(&canvas, 2, 2), nullptr);
}

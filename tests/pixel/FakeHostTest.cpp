#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "PixelFixtures.h"
#include "core/TIVImgWindowDimension.h"

namespace {
std::vector<unsigned char> Bytes(const TIVBuffer& image) {
    return std::vector<unsigned char>(image.GetBuffer(), image.GetBuffer() + image.GetBufferSize());
}

// Detaching comes first so that the delete frees only the wrapper; the pixels belong to the host.
void Drop(TIVBuffer* image) {
    image->SetBufferPointer(nullptr);
    delete image;
}
}  // namespace

TEST(FakeHost, InstallsItselfForItsLifetime) {
    // Holds only if no earlier test left a host installed.
    EXPECT_EQ(TIVGetHostServices(), nullptr);
    {
        FakeHost host;
        EXPECT_EQ(TIVGetHostServices(), &host);
    }
    EXPECT_EQ(TIVGetHostServices(), nullptr);
}

TEST(FakeHost, ServesColourImagesInTheThreeFormats) {
    FakeHost host;
    host.AddImage("p.jpg", 5, 3);
    const FakeRgba c = FakeHost::PatternColour(3, 2);   // pixel (3, 2): R 24, G 8, B 40
    EXPECT_EQ(c.r, 24);
    EXPECT_EQ(c.g, 8);
    EXPECT_EQ(c.b, 40);

    std::unique_ptr<TIVBuffer, void (*)(TIVBuffer*)> rgb(
        host.DecodeFile("p.jpg", nullptr, TIV_PIXEL_FORMAT_RGB565), Drop);
    ASSERT_NE(rgb, nullptr);
    // 15 pixels of 2 bytes.
    EXPECT_EQ(rgb->GetBufferSize(), 30);
    // The 8-bit colour loses its low bits: 24 >> 3 is 3, 8 >> 2 is 2 and 40 >> 3 is 5, packed as
    // red, green, blue from the top.
    EXPECT_EQ(UnitAt(*rgb, 3, 2), (3u << 11) | (2u << 5) | 5u);

    std::unique_ptr<TIVBuffer, void (*)(TIVBuffer*)> argb(
        host.DecodeFile("p.jpg", nullptr, TIV_PIXEL_FORMAT_ARGB8888), Drop);
    ASSERT_NE(argb, nullptr);
    // Pixel (3, 2) is number 13 in a row-major image 5 wide, so it starts at byte 52; the bytes
    // run R, G, B, A.
    const unsigned char* px = argb->GetBuffer() + (2 * 5 + 3) * 4;
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{24, 8, 40, 255}));

    std::unique_ptr<TIVBuffer, void (*)(TIVBuffer*)> yuv(
        host.DecodeFile("p.jpg", nullptr, TIV_PIXEL_FORMAT_YUV420P), Drop);
    ASSERT_NE(yuv, nullptr);
    // 15 * 3 / 2 rounds down to 22. Halving 5 x 3 also rounds down, so each chroma plane is 2 x 1,
    // U at byte 15 and V at byte 17.
    ASSERT_EQ(yuv->GetBufferSize(), 22);   // 15 luma, 2 U, 2 V, 3 spare
    unsigned char y, u, v;
    FakeHost::ToYuv(FakeHost::PatternColour(2, 0), &y, &u, &v);
    EXPECT_EQ(ByteAt(*yuv, 2), y);
    EXPECT_EQ(ByteAt(*yuv, 15 + 1), u);   // U sample 1 comes from pixel (2, 0)
    EXPECT_EQ(ByteAt(*yuv, 17 + 1), v);
    EXPECT_EQ(ByteAt(*yuv, 21), 0);

    EXPECT_EQ(Bytes(*rgb), host.Pixels("p.jpg", TIV_PIXEL_FORMAT_RGB565));
    EXPECT_NE(rgb->GetKey(), argb->GetKey());
    EXPECT_EQ(host.LiveImages(), 3);
    // The pixels go while three wrappers still exist, so all reading is done above; the wrappers
    // only detach afterwards.
    host.ReleaseAll();
    EXPECT_EQ(host.LiveImages(), 0);
}

TEST(FakeHost, ScriptedFailuresAndUnknownRequestsGiveNull) {
    FakeHost host;
    host.AddImage("p.jpg", 4, 4);
    // A raw image is served only in the format it was added with: 2 x 1 RGB565 pixels are these 4
    // bytes.
    host.AddRawImage("raw.jpg", TIV_PIXEL_FORMAT_RGB565, 2, 1, {1, 2, 3, 4});
    host.AddImage("twice.jpg", 4, 4);
    // One decode succeeds, then the next fails.
    host.FailDecode("twice.jpg", 1);

    EXPECT_EQ(host.DecodeFile("missing.jpg", nullptr, TIV_PIXEL_FORMAT_RGB565), nullptr);
    EXPECT_EQ(host.DecodeFile(nullptr, nullptr, TIV_PIXEL_FORMAT_RGB565), nullptr);
    EXPECT_EQ(host.DecodeFile("p.jpg", nullptr, TIV_PIXEL_FORMAT_RGB888), nullptr);
    EXPECT_EQ(host.DecodeFile("raw.jpg", nullptr, TIV_PIXEL_FORMAT_ARGB8888), nullptr);
    TIVBuffer* raw = host.DecodeFile("raw.jpg", nullptr, TIV_PIXEL_FORMAT_RGB565);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(Bytes(*raw), (std::vector<unsigned char>{1, 2, 3, 4}));
    Drop(raw);
    TIVBuffer* first = host.DecodeFile("twice.jpg", nullptr, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_NE(first, nullptr);
    Drop(first);
    EXPECT_EQ(host.DecodeFile("twice.jpg", nullptr, TIV_PIXEL_FORMAT_RGB565), nullptr);
    // The failed decode is counted as well.
    EXPECT_EQ(host.CallCount(FakeService::Decode, "twice.jpg"), 2);

    host.FailFaceDetect("p.jpg");
    EXPECT_EQ(host.FaceDetect(nullptr, "p.jpg", nullptr), nullptr);
    host.SetOrientation("p.jpg", -1);
    EXPECT_EQ(host.GetImageOrientation("p.jpg", 0, nullptr), -1);
    // An image without a scripted orientation reports 0, which differs from the scripted failure
    // value -1.
    EXPECT_EQ(host.GetImageOrientation("raw.jpg", 0, nullptr), 0);
}

TEST(FakeHost, FacesAreTheScriptedRectanglesOrAnEmptyList) {
    FakeHost host;
    host.AddImage("p.jpg", 40, 40);
    host.AddImage("nobody.jpg", 40, 40);
    host.SetFaces("p.jpg", {{1, 2, 3, 4}});
    std::unique_ptr<TIVCollectionUtility> faces(host.FaceDetect(nullptr, "p.jpg", nullptr));
    ASSERT_EQ(faces->TIVGetCount(), 1);
    const auto* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(0));
    EXPECT_EQ((std::vector<int>{face->x_pos, face->y_pos, face->width, face->height}),
              (std::vector<int>{1, 2, 3, 4}));
    faces->TIVRemoveAll();
    std::unique_ptr<TIVCollectionUtility> none(host.FaceDetect(nullptr, "nobody.jpg", nullptr));
    // No faces found is an empty list; null is kept for a failed detection.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->TIVGetCount(), 0);
}

TEST(FakeHost, ServesSeveralThreadsAtOnceWithDistinctKeys) {
    FakeHost host;
    host.AddImage("p.jpg", 16, 16);
    host.SetFaces("p.jpg", {{1, 1, 4, 4}});
    constexpr int kThreads = 4, kDecodesEach = 25;
    // Sized before the threads start, and each thread appends only to its own entry, so the keys
    // need no lock.
    std::vector<std::vector<int>> keys(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&host, &keys, t] {
            for (int k = 0; k < kDecodesEach; ++k) {
                TIVBuffer* image = host.DecodeFile("p.jpg", nullptr, TIV_PIXEL_FORMAT_ARGB8888);
                // A failed decode is noted as -1 instead of stopping the thread; the check after
                // the join looks for it.
                keys[t].push_back(image ? image->GetKey() : -1);
                TIVCollectionUtility* faces = host.FaceDetect(image, "p.jpg", nullptr);
                faces->TIVRemoveAll();
                delete faces;
                if (image) Drop(image);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<int> distinct;
    for (const std::vector<int>& each : keys) distinct.insert(each.begin(), each.end());
    // 4 threads of 25 decodes make 100 keys; a key given out twice would leave the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kDecodesEach));
    EXPECT_EQ(distinct.count(-1), 0u);
    // The dropped wrappers did not release their pixels, so all 100 images are still live.
    EXPECT_EQ(host.LiveImages(), kThreads * kDecodesEach);
    EXPECT_EQ(host.CallCount(FakeService::Faces, "p.jpg"), kThreads * kDecodesEach);
}

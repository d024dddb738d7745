// The native host's prefetch: decodes handed out once, faces remembered by the
// content of the pixels the engine will search, failures reported as without
// it, and workers stopped cleanly however early the collage ends.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostFixtures.h"
#include "LogCapture.h"
#include "core/TIVImgWindowDimension.h"
#include "host/codecs/TIVExifOrientation.h"
#include "host/faces/TIVFaceDetector.h"
#include "host/TIVNativeHost.h"
#include "host/TIVPhotoPrefetch.h"
#include "pixel/TIVHostServices.h"
#include "pixel/TIVMediaUtility.h"

namespace {

using Faces = std::vector<std::array<int, 4>>;

// The faces of `list` as x, y, width, height, in the list's order; the list is released.
Faces Released(TIVCollectionUtility* list) {
    Faces faces;
    for (int i = 0; list && i < list->TIVGetCount(); ++i) {
        const auto* face = static_cast<TIVImgWindowDimension*>(list->TIVGetAtPosition(i));
        faces.push_back({face->x_pos, face->y_pos, face->width, face->height});
    }
    if (list) TIVDeleteList(list);
    return faces;
}

// Installs `services` for the engine's decode front for the lifetime of the object.
class Installed {
public:
    explicit Installed(TIVHostServices* services) { TIVSetHostServices(services); }
    ~Installed() { TIVSetHostServices(nullptr); }
};

// Host services that decode only what a prefetch hands out, so that the
// engine's decode front shows the pixels the prefetch predicted it would.
class PrefetchOnly : public TIVHostServices {
public:
    explicit PrefetchOnly(TIVPhotoPrefetch& prefetch) : m_prefetch(prefetch) {}
    TIVBuffer* DecodeFile(const char* path, void*, e_TIVBufferPixelFormat format) override {
        return m_prefetch.Take(path, format, 0, 0);
    }
    TIVCollectionUtility* FaceDetect(TIVBuffer*, const char*, void*) override { return nullptr; }
    int GetImageOrientation(const char* path, int, void*) override {
        return TIVExifOrientation::Degrees(path);
    }

private:
    TIVPhotoPrefetch& m_prefetch;
};

// `path` through the engine's decode front: decoded, then turned by the
// file's orientation plus `rotation` as the engine turns it.
Decoded EngineDecode(const std::string& path, e_TIVBufferPixelFormat format, int rotation) {
    TIVMediaUtility media;
    media.TIVSetRotation(rotation);
    return Decoded(media.TIVDecode(path.c_str(), format, true, nullptr));
}

TIVPixelKey KeyOf(const TIVBuffer& image) {
    TIVPixelKey key;
    EXPECT_TRUE(TIVPixelKey::Of(image, &key));
    return key;
}

// messi5.jpg turned a quarter left: upright again after a clockwise quarter turn.
cv::Mat SidewaysMessi() {
    cv::Mat sideways;
    cv::rotate(cv::imread(SamplePhoto("messi5.jpg")), sideways, cv::ROTATE_90_COUNTERCLOCKWISE);
    return sideways;
}

const std::vector<std::string> kSamples = {"messi5.jpg", "basketball1.png", "building.jpg",
                                           "fruits.jpg", "squirrel_cls.jpg", "leuvenA.jpg"};

std::vector<TIVPrefetchPhoto> SamplePhotos() {
    std::vector<TIVPrefetchPhoto> photos;
    for (const std::string& name : kSamples) photos.push_back({SamplePhoto(name), 0});
    return photos;
}

}  // namespace

TEST(PhotoPrefetch, HandsOutAPrefetchedDecodeOnceToTheExactRequest) {
    const std::string messi = SamplePhoto("messi5.jpg");
    TIVNativeHost reference;
    Decoded expected(reference.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(expected, nullptr);

    TIVNativeHost host;
    host.Prefetch({{messi, 0}}, TIV_PIXEL_FORMAT_ARGB8888, false);
    Decoded other(host.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_RGB565));
    Decoded first(host.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    Decoded second(host.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(other->GetBufferPixelFormat(), TIV_PIXEL_FORMAT_RGB565);   // decoded afresh
    EXPECT_NE(first->GetBuffer(), second->GetBuffer());                   // the engine owns each
    EXPECT_EQ(KeyOf(*first).hash, KeyOf(*expected).hash);
    EXPECT_EQ(KeyOf(*second).hash, KeyOf(*expected).hash);
    EXPECT_EQ(std::vector<int>({other->GetKey(), first->GetKey(), second->GetKey()}),
              std::vector<int>({1, 2, 3}));   // in the order handed out
    EXPECT_EQ(host.LiveImages(), 3);

    // A canvas set after the prefetch reduces differently: nothing is handed out.
    TIVNativeHost resized;
    resized.Prefetch({{messi, 0}}, TIV_PIXEL_FORMAT_ARGB8888, false);
    resized.SetCanvasSize(200, 100);
    Decoded reduced(resized.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->GetBufferWidth(), 274);
    resized.SetCanvasSize(0, 0);
    Decoded prefetched(resized.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(prefetched, nullptr);
    EXPECT_EQ(prefetched->GetBufferWidth(), 548);
    EXPECT_EQ(resized.LiveImages(), 2);
    resized.ReleaseAll();
    EXPECT_EQ(resized.LiveImages(), 0);
}

TEST(PhotoPrefetch, RemembersTheFacesOfThePixelsTheEngineWillSearch) {
    TempFile sideways("sideways.png");
    TempFile tagged("tagged.jpg");
    TempFile taggedTurned("tagged-turned.jpg");
    cv::Mat quarterRight;
    cv::rotate(cv::imread(SamplePhoto("messi5.jpg")), quarterRight, cv::ROTATE_90_CLOCKWISE);
    ASSERT_TRUE(cv::imwrite(sideways.path(), SidewaysMessi()));
    ASSERT_TRUE(WriteJpegWithOrientation(tagged.path(), SidewaysMessi(), 6));     // tag 6: 90
    ASSERT_TRUE(WriteJpegWithOrientation(taggedTurned.path(), quarterRight, 3));   // tag 3: 180
    const struct Case {
        std::string path;
        e_TIVBufferPixelFormat format;
        int rotation;
        size_t faces;
    } cases[] = {
        {SamplePhoto("messi5.jpg"), TIV_PIXEL_FORMAT_ARGB8888, 0, 1},
        {SamplePhoto("basketball1.png"), TIV_PIXEL_FORMAT_RGB565, 0, 1},
        {sideways.path(), TIV_PIXEL_FORMAT_ARGB8888, 90, 1},
        {sideways.path(), TIV_PIXEL_FORMAT_RGB565, 90, 1},
        {sideways.path(), TIV_PIXEL_FORMAT_YUV420P, 90, 0},   // YUV420P is never turned
        {tagged.path(), TIV_PIXEL_FORMAT_ARGB8888, 0, 1},
        {taggedTurned.path(), TIV_PIXEL_FORMAT_RGB565, 90, 1},   // turned 180 + 90: upright
    };
    TIVFaceDetector fresh;
    for (const Case& c : cases) {
        TIVHostImageStore store;
        TIVPhotoPrefetch prefetch(store, TIVFaceDetector::kDefaultCascade);
        PrefetchOnly host(prefetch);
        Installed installed(&host);
        prefetch.Start({{c.path, c.rotation}}, c.format, true, 0, 0);
        const Decoded image = EngineDecode(c.path, c.format, c.rotation);
        ASSERT_NE(image, nullptr) << c.path;
        TIVCollectionUtility* remembered = prefetch.Faces(KeyOf(*image));
        ASSERT_NE(remembered, nullptr) << c.path << " format " << c.format;
        const Faces faces = Released(remembered);
        EXPECT_EQ(faces, Released(fresh.Detect(*image))) << c.path << " format " << c.format;
        EXPECT_EQ(faces.size(), c.faces) << c.path << " format " << c.format;
    }
}

TEST(PhotoPrefetch, OtherPixelsOfTheSameSizeGetTheirOwnSearch) {
    const std::string messi = SamplePhoto("messi5.jpg");
    TIVNativeHost host;
    host.Prefetch({{messi, 0}}, TIV_PIXEL_FORMAT_ARGB8888, true);
    Decoded image(host.DecodeFile(messi.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Released(host.FaceDetect(image.get(), messi.c_str(), nullptr)).size(), 1u);

    // The same photo with its face hidden: same size and format, other bytes.
    TIVBuffer hidden(image->GetBufferWidth(), image->GetBufferHeight(), TIV_PIXEL_FORMAT_ARGB8888);
    hidden.SetBuffer(image->GetBuffer());
    cv::Mat pixels(hidden.GetBufferHeight(), hidden.GetBufferWidth(), CV_8UC4, hidden.GetBuffer());
    cv::rectangle(pixels, cv::Rect(200, 60, 100, 110), cv::Scalar(0, 0, 0, 255), cv::FILLED);
    EXPECT_TRUE(Released(host.FaceDetect(&hidden, messi.c_str(), nullptr)).empty());
}

// Whether the file does not open or does not decode, the prefetch fails
// quietly and the engine's own request logs the one line it logs without it.
TEST(PhotoPrefetch, AFileThatCannotBeDecodedFailsAsWithoutIt) {
    TempFile garbage("garbage.jpg");
    std::FILE* file = std::fopen(garbage.path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    for (const std::string& path : {std::string("/nonexistent/photo.jpg"), garbage.path()}) {
        std::vector<std::string> lines[2];
        for (bool prefetched : {false, true}) {
            TIVNativeHost host;
            const LogCapture log;
            if (prefetched) host.Prefetch({{path, 0}}, TIV_PIXEL_FORMAT_ARGB8888, true);
            EXPECT_EQ(host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888), nullptr);
            EXPECT_EQ(host.LiveImages(), 0) << path;
            for (const LoggedLine& line : log.Lines()) lines[prefetched].push_back(line.text);
        }
        ASSERT_EQ(lines[0].size(), 1u) << path;
        EXPECT_EQ(lines[1], lines[0]) << path;
    }
}

TEST(PhotoPrefetch, EndingTheCollageWhileWorkersRunReleasesEverything) {
    for (bool faces : {false, true}) {
        TIVNativeHost released;
        released.Prefetch(SamplePhotos(), TIV_PIXEL_FORMAT_ARGB8888, faces);
        released.ReleaseAll();
        EXPECT_EQ(released.LiveImages(), 0);
        const Decoded afresh(released.DecodeFile(SamplePhoto("messi5.jpg").c_str(), nullptr,
                                                 TIV_PIXEL_FORMAT_RGB565));
        EXPECT_NE(afresh, nullptr);
        released.ReleaseAll();

        TIVNativeHost destroyed;   // with its workers still running
        destroyed.Prefetch(SamplePhotos(), TIV_PIXEL_FORMAT_YUV420P, faces);
    }
}

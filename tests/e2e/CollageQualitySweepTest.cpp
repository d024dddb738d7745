// Collages of the sample photographs on every canvas shape, 2 to 9 photos,
// faces on and off, blending on and off, checked from the canvas pixels: every
// photo is drawn at one scale, exactly as its record's drawn and source
// rectangles say, and every kept face lies inside its visible part and shows
// the photo's own pixels only (no neighbour mixed into it). The photos are
// decoded and searched for faces once by the native host, at half size, and
// then served byte for byte by the fake host, so each collage takes
// milliseconds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageRequest.h"
#include "FakeHost.h"
#include "NativeResponseHost.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "host/TIVNativeHost.h"
#include "model/TIVConfig.h"
#include "model/TivROIInfo.h"

namespace {

const char kSamples[] = "/usr/share/doc/opencv-doc/examples/data/";

struct SamplePhoto {
    std::string path;
    int width = 0, height = 0;
    std::vector<unsigned char> argb;   // width x height ARGB8888 pixels
    std::vector<FakeFace> faces;
};

struct Box {
    int x, y, w, h;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
};

Box BoxOf(const TIVImgWindowDimension& r) { return {r.x_pos, r.y_pos, r.width, r.height}; }

bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

// Every second pixel of every second row, and the faces halved with them.
SamplePhoto HalfSize(const std::string& path, const TIVBuffer& full, TIVCollectionUtility* faces) {
    SamplePhoto photo;
    photo.path = path;
    photo.width = full.GetBufferWidth() / 2;
    photo.height = full.GetBufferHeight() / 2;
    photo.argb.resize(static_cast<size_t>(photo.width) * photo.height * 4);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            std::memcpy(&photo.argb[(static_cast<size_t>(y) * photo.width + x) * 4],
                        full.GetBuffer() + (static_cast<size_t>(2 * y) * full.GetBufferWidth() + 2 * x) * 4, 4);
    for (int k = 0; faces && k < faces->TIVGetCount(); ++k) {
        const auto* f = static_cast<const TIVImgWindowDimension*>(faces->TIVGetAtPosition(k));
        photo.faces.push_back({f->x_pos / 2, f->y_pos / 2, f->width / 2, f->height / 2});
    }
    return photo;
}

SamplePhoto Mirrored(const SamplePhoto& from, const std::string& path) {
    SamplePhoto photo = from;
    photo.path = path;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            std::memcpy(&photo.argb[(static_cast<size_t>(y) * photo.width + x) * 4],
                        &from.argb[(static_cast<size_t>(y) * from.width + from.width - 1 - x) * 4], 4);
    for (FakeFace& face : photo.faces) face.x = photo.width - face.x - face.width;
    return photo;
}

// Sample photographs with faces (one of them grey) between photographs
// without, so that every set of two or more holds faces; mirrored copies put
// faces on the other side of their photos.
const std::vector<SamplePhoto>& Photos() {
    static const std::vector<SamplePhoto> photos = [] {
        TIVNativeHost native;
        std::map<std::string, SamplePhoto> decoded;
        for (const char* name : {"messi5.jpg", "basketball1.png", "basketball2.png", "fruits.jpg",
                                 "building.jpg", "squirrel_cls.jpg", "HappyFish.jpg", "starry_night.jpg"}) {
            const std::string path = std::string(kSamples) + name;
            TIVBuffer* full = native.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
            if (!full) continue;
            TIVCollectionUtility* faces = native.FaceDetect(full, path.c_str(), nullptr);
            decoded[name] = HalfSize(name, *full, faces);
            TIVDeleteList(faces);
            full->SetBufferPointer(nullptr);
            delete full;
        }
        native.ReleaseAll();
        std::vector<SamplePhoto> list;
        for (const char* name : {"messi5.jpg", "fruits.jpg", "basketball1.png", "building.jpg", "basketball2.png",
                                 "squirrel_cls.jpg", "HappyFish.jpg", "starry_night.jpg"})
            if (decoded.count(name)) list.push_back(decoded[name]);
        if (decoded.count("messi5.jpg")) list.insert(list.begin() + 3, Mirrored(decoded["messi5.jpg"], "messi5-mirrored.jpg"));
        if (decoded.count("basketball1.png"))
            list.push_back(Mirrored(decoded["basketball1.png"], "basketball1-mirrored.png"));
        return list;
    }();
    return photos;
}

const SamplePhoto& PhotoAt(const std::string& path) {
    for (const SamplePhoto& photo : Photos())
        if (photo.path == path) return photo;
    static const SamplePhoto none;
    return none;
}

const unsigned char* PhotoPixel(const SamplePhoto& photo, int x, int y) {
    x = std::min(std::max(x, 0), photo.width - 1);
    y = std::min(std::max(y, 0), photo.height - 1);
    return &photo.argb[(static_cast<size_t>(y) * photo.width + x) * 4];
}

// The photo pixel a canvas pixel of a drawing shows: the one under its centre.
int Sample(int canvas, int drawnStart, int drawnExtent, int sourceStart, int sourceExtent) {
    return sourceStart + static_cast<int>((2LL * (canvas - drawnStart) + 1) * sourceExtent / (2LL * drawnExtent));
}

// The canvas pixels showing any of `face`, rounded outwards.
Box FaceOnCanvas(const Box& face, const Box& drawn, const Box& source) {
    auto lower = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    auto upper = [&lower](long long a, long long b) { return -lower(-a, b); };
    const int left = drawn.x + static_cast<int>(lower(1LL * (face.x - source.x) * drawn.w, source.w));
    const int right = drawn.x + static_cast<int>(upper(1LL * (face.Right() - source.x) * drawn.w, source.w));
    const int top = drawn.y + static_cast<int>(lower(1LL * (face.y - source.y) * drawn.h, source.h));
    const int bottom = drawn.y + static_cast<int>(upper(1LL * (face.Bottom() - source.y) * drawn.h, source.h));
    return {left, top, right - left, bottom - top};
}

struct SweepRun {
    int width, height, count;
    bool faces, blending;
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888;
    int layout = TIV_LAYOUT_GRID;
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(count) + " photos" +
               (faces ? ", faces" : "") + (blending ? ", blending" : "") + " format " + std::to_string(format) +
               (layout == TIV_LAYOUT_FACES ? ", face-aware layout" : "");
    }
};

bool InAny(const std::vector<Box>& boxes, int x, int y) {
    for (const Box& b : boxes)
        if (x >= b.x && x < b.Right() && y >= b.y && y < b.Bottom()) return true;
    return false;
}

// What a canvas pixel holds in `format` for an RGBA colour: ARGB8888 bytes 0-2,
// the RGB565 unit, or the YUV420P luma (chroma is shared by 2 x 2 blocks).
std::vector<int> Channels(const unsigned char* rgba, e_TIVBufferPixelFormat format) {
    const FakeRgba c{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (format == TIV_PIXEL_FORMAT_RGB565) return {FakeHost::ToRgb565(c)};
    if (format == TIV_PIXEL_FORMAT_YUV420P) {
        unsigned char y, u, v;
        FakeHost::ToYuv(c, &y, &u, &v);
        return {y};
    }
    return {c.r, c.g, c.b};
}

std::vector<int> Shown(const TIVBuffer& canvas, int x, int y) {
    const size_t at = static_cast<size_t>(y) * canvas.GetBufferWidth() + x;
    const unsigned char* p = canvas.GetBuffer();
    switch (canvas.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_RGB565: return {p[2 * at] | p[2 * at + 1] << 8};
        case TIV_PIXEL_FORMAT_YUV420P: return {p[at]};
        default: return {p[4 * at], p[4 * at + 1], p[4 * at + 2]};
    }
}

// Canvas pixels of the rectangle, but for those inside `others`, that differ
// from the photo as drawn.
int Mismatches(const TIVBuffer& canvas, const SamplePhoto& photo, const Box& area, const Box& drawn,
               const Box& source, int stride, const std::vector<Box>& others = {}) {
    int wrong = 0;
    for (int y = area.y; y < area.Bottom(); y += stride)
        for (int x = area.x; x < area.Right(); x += stride) {
            if (InAny(others, x, y)) continue;
            const unsigned char* expected = PhotoPixel(photo, Sample(x, drawn.x, drawn.w, source.x, source.w),
                                                       Sample(y, drawn.y, drawn.h, source.y, source.h));
            wrong += Channels(expected, canvas.GetBufferPixelFormat()) != Shown(canvas, x, y);
        }
    return wrong;
}

// The drawn rectangles of the records but k, grown by `grow` on every side.
std::vector<Box> OthersDrawn(TIVCollectionUtility* records, int k, int grow) {
    std::vector<Box> boxes;
    for (int j = 0; j < records->TIVGetCount(); ++j) {
        if (j == k) continue;
        const Box d = BoxOf(static_cast<const TivROIInfo*>(records->TIVGetAtPosition(j))->m_drawn);
        boxes.push_back({d.x - grow, d.y - grow, d.w + 2 * grow, d.h + 2 * grow});
    }
    return boxes;
}

// Checks one collage's canvas against its records; returns the number of kept faces checked.
int CheckCollage(const SweepRun& run, const TIVBuffer& canvas, TIVCollectionUtility* records, const std::string& when) {
    const std::string name = run.Name() + when;
    const Box canvasBox{0, 0, run.width, run.height};
    int faces = 0;
    for (int k = 0; records && k < records->TIVGetCount(); ++k) {
        const auto& record = *static_cast<const TivROIInfo*>(records->TIVGetAtPosition(k));
        const SamplePhoto& photo = PhotoAt(record.m_pFilePath);
        const std::string what = name + ": " + record.m_pFilePath;
        EXPECT_TRUE(record.m_bDrawn) << what;
        EXPECT_GT(photo.width, 0) << what;
        const Box drawn = BoxOf(record.m_drawn), source = BoxOf(record.m_source);
        const Box visible = BoxOf(record.m_visible), cell = BoxOf(record.m_placement);
        if (!record.m_bDrawn || photo.width < 1 || drawn.w < 1 || drawn.h < 1 || source.w < 1 || source.h < 1) {
            ADD_FAILURE() << what << " has no drawing";
            continue;
        }
        EXPECT_TRUE(Inside(source, {0, 0, photo.width, photo.height})) << what;
        EXPECT_TRUE(Inside(visible, source)) << what;
        // One scale: a single scale gives both drawn sides within a pixel.
        const double lowest = std::max((drawn.w - 1.0) / source.w, (drawn.h - 1.0) / source.h);
        const double highest = std::min((drawn.w + 1.0) / source.w, (drawn.h + 1.0) / source.h);
        EXPECT_LE(lowest, highest) << what << " drawn " << drawn.w << "x" << drawn.h << " from " << source.w
                                   << "x" << source.h;
        // The ROI fills the cell: the cell shows the photo as drawn wherever no
        // other photo is drawn (nor seams smoothed, 16 pixels around).
        EXPECT_TRUE(Inside(cell, drawn)) << what;
        const int around = run.blending ? 16 : canvas.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_YUV420P ? 2 : 0;
        EXPECT_EQ(Mismatches(canvas, photo, cell, drawn, source, 3, OthersDrawn(records, k, around)), 0) << what;
        for (int f = 0; record.m_pPhotoFaceList && f < record.m_pPhotoFaceList->TIVGetCount(); ++f) {
            const Box face = BoxOf(*static_cast<const TIVImgWindowDimension*>(record.m_pPhotoFaceList->TIVGetAtPosition(f)));
            EXPECT_TRUE(Inside(face, visible)) << what << " face " << f;
            const Box onCanvas = FaceOnCanvas(face, drawn, source);
            EXPECT_TRUE(Inside(onCanvas, canvasBox)) << what << " face " << f;
            EXPECT_EQ(Mismatches(canvas, photo, onCanvas, drawn, source, 1), 0) << what << " face " << f;
            ++faces;
        }
    }
    // Coverage: every canvas pixel was written (ARGB8888 canvases start transparent).
    int unwritten = 0;
    for (int p = 3; canvas.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_ARGB8888 && p < canvas.GetBufferSize(); p += 4)
        unwritten += canvas.GetBuffer()[p] != 255;
    EXPECT_EQ(unwritten, 0) << name;
    return faces;
}

class QualitySweep : public ::testing::Test {
protected:
    void SetUp() override {
        if (Photos().size() < 9) GTEST_SKIP() << "the sample photographs of opencv-doc are not installed";
        for (const SamplePhoto& photo : Photos()) {
            host.AddRawImage(photo.path, TIV_PIXEL_FORMAT_ARGB8888, photo.width, photo.height, photo.argb);
            host.SetFaces(photo.path, photo.faces);
        }
    }

    // The photos served in every format from their colours (slower than raw bytes).
    void ServeColours() {
        for (const SamplePhoto& photo : Photos()) {
            const SamplePhoto* source = &photo;
            host.AddImage(photo.path, photo.width, photo.height, [source](int x, int y) {
                const unsigned char* p = PhotoPixel(*source, x, y);
                return FakeRgba{p[0], p[1], p[2], p[3]};
            });
        }
    }

    // Makes the collage of `run` and checks it; the kept faces checked.
    int CreateAndCheck(const SweepRun& run) {
        NativeResponseHost collage;
        TIVConfig* config = NewCollageConfig(RequestFor(run));
        config->SetConfig(TIV_CONFIG_LAYOUT_MODE, run.layout);
        EXPECT_EQ(collage.Create(config), 1) << run.Name();
        NativeResponseHost::Answer answer = collage.WaitForAnswer();
        EXPECT_EQ(answer.code, TIV_RESPONSE_CREATE_COLLAGE_DONE) << run.Name();
        const int kept = answer.code == TIV_RESPONSE_CREATE_COLLAGE_DONE
                             ? CheckCollage(run, *collage.Canvas(), answer.placements.get(), "")
                             : 0;
        EXPECT_EQ(collage.End(), 1);
        return kept;
    }

    CollageRequest RequestFor(const SweepRun& run) const {
        CollageRequest request({});
        const std::vector<SamplePhoto>& photos = Photos();
        for (int k = 0; k < run.count; ++k)
            request.paths.push_back(photos[static_cast<size_t>(k + run.count) % photos.size()].path);
        request.width = run.width;
        request.height = run.height;
        request.faceDetection = run.faces;
        request.blending = run.blending;
        request.format = run.format;
        return request;
    }

    FakeHost host;
};



const int kCanvases[][2] = {{360, 640}, {640, 360}, {480, 480}};

}  // namespace

TEST_F(QualitySweep, EveryPhotoAtOneScaleAndEveryKeptFaceWholeAndUnveiled) {
    int kept = 0;
    for (const auto& size : kCanvases)
        for (int count = 2; count <= 9; ++count)
            for (bool faces : {false, true})
                for (bool blending : {false, true})
                    for (int layout : {TIV_LAYOUT_GRID, TIV_LAYOUT_FACES}) {
                        SweepRun run{size[0], size[1], count, faces, blending};
                        run.layout = layout;
                        kept += CreateAndCheck(run);
                    }
    EXPECT_GT(kept, 100);   // faces were found and kept, the grey photo's among them
    std::printf("%d collages, %d kept faces checked pixel by pixel\n", static_cast<int>(std::size(kCanvases)) * 8 * 8,
                kept);
}

// The edits redraw by the same rules: a swap, a pan, a zoom, a replacement,
// an addition and a deletion.
TEST_F(QualitySweep, EditedCollagesKeepOneScaleAndTheirFaces) {
    for (const auto& size : kCanvases)
        for (int count : {3, 6}) {
            const SweepRun run{size[0], size[1], count, true, true};
            NativeResponseHost collage;
            ASSERT_EQ(collage.Create(NewCollageConfig(RequestFor(run))), 1) << run.Name();
            ASSERT_EQ(collage.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE) << run.Name();
            ASSERT_EQ(collage.Engine().SwapRoiAndRecreateCollage(0, count - 1), 1);
            NativeResponseHost::Answer swapped = collage.WaitForAnswer();
            CheckCollage(run, *collage.Canvas(), swapped.placements.get(), " swapped");
            ASSERT_EQ(collage.Engine().TranslateRoiAndRecreateCollage(1, 15, -10), 1);
            NativeResponseHost::Answer panned = collage.WaitForAnswer();
            CheckCollage(run, *collage.Canvas(), panned.placements.get(), " panned");
            ASSERT_EQ(collage.Engine().ResizeRoiAndRecreateCollage(0, 2), 1);
            NativeResponseHost::Answer zoomed = collage.WaitForAnswer();
            CheckCollage(run, *collage.Canvas(), zoomed.placements.get(), " zoomed");
            // A face photo in place of photo 1, one more, and one fewer.
            std::string replacement = Photos()[0].path, extra = Photos().back().path;
            ASSERT_EQ(collage.Engine().ReplaceROI(1, &replacement[0]), 1);
            NativeResponseHost::Answer replaced = collage.WaitForAnswer();
            ASSERT_EQ(replaced.code, TIV_RESPONSE_ROI_REPLACE_DONE) << run.Name();
            CheckCollage(run, *collage.Canvas(), replaced.placements.get(), " replaced");
            ASSERT_EQ(collage.Engine().AddImage(&extra[0]), 1);
            NativeResponseHost::Answer added = collage.WaitForAnswer();
            ASSERT_EQ(added.code, TIV_RESPONSE_ADD_IMAGE_DONE) << run.Name();
            CheckCollage(run, *collage.Canvas(), added.placements.get(), " added");
            ASSERT_EQ(collage.Engine().DeleteImage(0), 1);
            NativeResponseHost::Answer deleted = collage.WaitForAnswer();
            ASSERT_EQ(deleted.code, TIV_RESPONSE_DELETE_IMAGE_DONE) << run.Name();
            CheckCollage(run, *collage.Canvas(), deleted.placements.get(), " deleted");
            EXPECT_EQ(collage.End(), 1);
        }
}

TEST_F(QualitySweep, KeptFacesStayWholeInRgb565AndYuv420p) {
    ServeColours();
    int kept = 0;
    for (e_TIVBufferPixelFormat format : {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_YUV420P})
        for (const auto& size : kCanvases)
            for (int count : {4, 7}) {
                SweepRun run{size[0], size[1], count, true, true};
                run.format = format;
                kept += CreateAndCheck(run);
            }
    EXPECT_GT(kept, 10);
}

// Face detection through the native host. On a decoded 12-megapixel photo,
// against OpenCV's bare imread of the same file: the search runs on a reduced
// grey copy, so it costs a fraction of the decode (target: at most 0.5x); the
// decode a 1080 x 1920 collage asks for (reduced by libjpeg) and the search
// together, on one core, cost at most half the bare full-size imread. And the
// CPU time of every thread per photo of the sample photos and of the
// 1-megapixel set, the photos decoded in advance (target: at most 6 ms).
// scripts/bench runs this program pinned to one core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchPhotoSet.h"
#include "BenchPhotos.h"
#include "core/TIVCollectionUtility.h"
#include "host/TIVNativeHost.h"

namespace {

// The faces `host` finds in `image`, -1 when the detection failed.
int CountFaces(TIVNativeHost& host, TIVBuffer* image) {
    TIVCollectionUtility* found = host.FaceDetect(image, nullptr, nullptr);
    const int faces = found ? found->TIVGetCount() : -1;
    if (found) found->TIVRemoveAll();
    delete found;
    return faces;
}

void Forget(TIVBuffer* image) {
    image->SetBufferPointer(nullptr);
    delete image;
}

void BM_NativeHostFaceDetect(benchmark::State& state) {
    TIVNativeHost host;
    TIVBuffer* image =
        host.DecodeFile(TwelveMegapixelJpeg().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
    if (!image) {
        state.SkipWithError("decode failed");
        return;
    }
    int faces = 0;
    for (auto _ : state) faces = CountFaces(host, image);
    state.counters["faces"] = faces;
    Forget(image);
}

// The decode for a 1080 x 1920 canvas, then the search of the decoded photo.
void BM_NativeHostReducedDecodeAndFaces(benchmark::State& state) {
    TIVNativeHost host;
    host.SetCanvasSize(1080, 1920);
    int faces = 0;
    for (auto _ : state) {
        TIVBuffer* image =
            host.DecodeFile(TwelveMegapixelJpeg().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        if (!image) return state.SkipWithError("decode failed");
        faces = CountFaces(host, image);
        Forget(image);
        host.ReleaseAll();
    }
    state.counters["faces"] = faces;
}

// 0: the six sample photos; 1: the same enlarged to one megapixel. Faces of
// every photo each iteration, timed in CPU time of all threads (scripts/bench
// divides it by "photos").
void BM_FaceSearchPerPhoto(benchmark::State& state) {
    const std::vector<std::string> paths = state.range(0) == 0 ? SamplePhotos() : ScaledPhotos(1);
    if (paths.empty()) return state.SkipWithError("photos missing");
    TIVNativeHost host;
    std::vector<TIVBuffer*> images;
    for (const std::string& path : paths) {
        TIVBuffer* image = host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        if (!image) return state.SkipWithError("decode failed");
        images.push_back(image);
    }
    int faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (TIVBuffer* image : images) faces += CountFaces(host, image);
    }
    state.counters["faces"] = faces;
    state.counters["photos"] = static_cast<double>(images.size());
    for (TIVBuffer* image : images) Forget(image);
}

}  // namespace

BENCHMARK(BM_BareImread)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NativeHostFaceDetect)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NativeHostReducedDecodeAndFaces)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();
BENCHMARK(BM_FaceSearchPerPhoto)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)
    ->MeasureProcessCPUTime();
BENCHMARK_MAIN();

// The face search's cost on one core (scripts/bench runs this program pinned
// to one core with taskset, so the host shares its work out to that core
// alone): the decode a 1080 x 1920 collage asks for of a 12-megapixel JPEG
// (reduced by libjpeg) and the search of it together, against OpenCV's bare
// full-size imread of the same file (target: at most 0.5x); and the CPU time of
// all threads per photo of the six sample photos and of the same enlarged to
// one megapixel, decoded in advance (target: at most 6 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchFaces.h"
#include "BenchPhotoSet.h"
#include "BenchPhotos.h"
#include "host/TIVNativeHost.h"

namespace {

void BM_NativeHostReducedDecodeAndFaces(benchmark::State& state) {
    TIVNativeHost host;
    host.SetCanvasSize(1080, 1920);
    int faces = 0;
    for (auto _ : state) {
        TIVBuffer* image =
            host.DecodeFile(TwelveMegapixelJpeg().c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        if (!image) return state.SkipWithError("decode failed");
        faces = CountFaces(host, image);
        ForgetImage(image);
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
    for (TIVBuffer* image : images) ForgetImage(image);
}

}  // namespace

BENCHMARK(BM_BareImread)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();
BENCHMARK(BM_NativeHostReducedDecodeAndFaces)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();
BENCHMARK(BM_FaceSearchPerPhoto)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)
    ->MeasureProcessCPUTime();
BENCHMARK_MAIN();

// Face detection on a decoded 12-megapixel photo through the native host,
// against OpenCV's bare imread of the same file: the search runs on a reduced
// grey copy, so it costs a fraction of the decode (target: at most 0.5x).
#include <benchmark/benchmark.h>

#include "BenchFaces.h"
#include "BenchPhotos.h"
#include "host/TIVNativeHost.h"

namespace {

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
    ForgetImage(image);
}

}  // namespace

BENCHMARK(BM_BareImread)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NativeHostFaceDetect)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

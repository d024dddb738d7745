// Face detection on a decoded 12-megapixel photo through the native host,
// against OpenCV's bare imread of the same file: the search runs on a reduced
// grey copy, so it costs a fraction of the decode (target: at most 0.5x).
#include <benchmark/benchmark.h>

#include "BenchPhotos.h"
#include "core/TIVCollectionUtility.h"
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
    for (auto _ : state) {
        TIVCollectionUtility* found = host.FaceDetect(image, nullptr, nullptr);
        faces = found ? found->TIVGetCount() : -1;
        if (found) found->TIVRemoveAll();
        delete found;
    }
    state.counters["faces"] = faces;
    image->SetBufferPointer(nullptr);
    delete image;
}

}  // namespace

BENCHMARK(BM_BareImread)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NativeHostFaceDetect)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

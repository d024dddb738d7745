// Decoding a 12-megapixel JPEG through the native host into ARGB8888, against
// OpenCV's bare imread of the same file: the host adds one colour conversion
// straight into its own memory and nothing else (target: at most 1.3x).
#include <benchmark/benchmark.h>

#include "BenchPhotos.h"
#include "host/TIVNativeHost.h"

namespace {

void BM_NativeHostDecodeArgb8888(benchmark::State& state) {
    const std::string& path = TwelveMegapixelJpeg();
    TIVNativeHost host;
    for (auto _ : state) {
        TIVBuffer* image = host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888);
        if (!image) {
            state.SkipWithError("decode failed");
            return;
        }
        image->SetBufferPointer(nullptr);
        delete image;
        host.ReleaseAll();
    }
}

}  // namespace

BENCHMARK(BM_BareImread)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NativeHostDecodeArgb8888)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

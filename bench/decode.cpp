// Decoding a 12-megapixel JPEG through the native host into ARGB8888, against
// OpenCV's bare imread of the same file: the host adds one colour conversion
// straight into its own memory and nothing else (target: at most 1.3x). Also
// the decode a collage of a 1080 x 1920 canvas asks for, reduced by libjpeg.
#include <benchmark/benchmark.h>

#include "BenchPhotos.h"
#include "host/TIVNativeHost.h"

namespace {

// state.range(0) x state.range(1): the canvas the photo is decoded for (0 x 0: none).
void BM_NativeHostDecodeArgb8888(benchmark::State& state) {
    const std::string& path = TwelveMegapixelJpeg();
    TIVNativeHost host;
    host.SetCanvasSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
BENCHMARK(BM_NativeHostDecodeArgb8888)->Args({0, 0})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();

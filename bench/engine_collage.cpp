// The whole collage through the engine's public interface with its photographs
// decoded in advance: from CreateCollage() to answer 2 for six 12-megapixel
// photographs into a 1080 x 1920 canvas, in each pixel format, with and without
// blending, against the native host decoding one of those photographs from
// JPEG. With ARGB8888 and blending the engine must take at most half a decode.
#include <benchmark/benchmark.h>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"

namespace {

constexpr int kMegapixels = 12;

BENCHMARK(BM_NativeHostDecodeOneJpeg12Mp)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EngineCreateSix12MpPhotos(benchmark::State& state) {
    SilenceEngineLog();
    BenchRequest request;
    request.photos = ScaledPhotos(kMegapixels);
    request.format = static_cast<e_TIVBufferPixelFormat>(state.range(0));
    request.blend = state.range(1) != 0;
    TimeCreate(state, request);
}
BENCHMARK(BM_EngineCreateSix12MpPhotos)
    ->ArgNames({"format", "blend"})
    ->ArgsProduct({{TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// How the engine's own time (CreateCollage() to answer 2, photographs decoded
// in advance, faces on, blending on, ARGB8888) grows with the number of
// photographs and the canvas size (3-megapixel photographs), and with the size
// of the photographs (six of them into 1080 x 1920). Collages of more than six
// photographs repeat the six sample photographs in turn. It should grow about
// linearly with the photographs and with the canvas pixels.
#include <benchmark/benchmark.h>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"

namespace {

struct Canvas {
    int width, height;
};
const Canvas kCanvases[] = {{720, 1280}, {1080, 1920}, {2160, 3840}};
const int kPhotoCounts[] = {2, 4, 6, 9, 12, 16};
const int kMegapixels[] = {1, 3, 12, 24};
constexpr int kGridMegapixels = 3;
constexpr int kSweepPhotos = 6;
const Canvas kSweepCanvas = {1080, 1920};

void BM_EngineScaling(benchmark::State& state) {
    SilenceEngineLog();
    BenchRequest request;
    request.photos = Cycled(ScaledPhotos(static_cast<int>(state.range(3))), static_cast<int>(state.range(0)));
    request.width = static_cast<int>(state.range(1));
    request.height = static_cast<int>(state.range(2));
    TimeCreate(state, request);
}

void ScalingRuns(benchmark::internal::Benchmark* b) {
    b->ArgNames({"photos", "width", "height", "mp"});
    for (const Canvas& canvas : kCanvases)
        for (int photos : kPhotoCounts) b->Args({photos, canvas.width, canvas.height, kGridMegapixels});
    for (int megapixels : kMegapixels)
        if (megapixels != kGridMegapixels)
            b->Args({kSweepPhotos, kSweepCanvas.width, kSweepCanvas.height, megapixels});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(BM_EngineScaling)->Apply(ScalingRuns);

}  // namespace

BENCHMARK_MAIN();

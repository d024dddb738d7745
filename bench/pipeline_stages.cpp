// Every stage of the collage pipeline on six 12-megapixel photographs into a
// 1080 x 1920 canvas, in each pixel format: decoding through the native host,
// ranking with faces (photographs decoded in advance, faces as the native host
// found them; and once with the native host doing the real decoding and face
// detection), ROI selection, placement with cell fitting and overlap
// adjustment, and stitching with and without blending. Each iteration runs the
// stages before the measured one untimed on a fresh controller.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"
#include "collage/TIVController.h"
#include "host/TIVNativeHost.h"
#include "model/TIVConfig.h"

namespace {

constexpr int kMegapixels = 12;
// Fixed, because every iteration first runs the earlier stages untimed: left
// to itself the library would run a 0.1 ms stage thousands of times.
constexpr int kStageIterations = 30;

enum Stage { kRanking, kSelection, kPlacement, kStitching };

// One collage's controller driven stage by stage on the benchmark's thread,
// with a canvas of its own.
class StagePipeline {
public:
    explicit StagePipeline(const BenchRequest& request)
        : m_canvas(request.width, request.height, request.format) {
        TIVConfig* config = NewBenchConfig(request);
        config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(&m_canvas));
        m_bReady = m_controller.DoInitCollage(config) == 1;
    }

    // Runs the stages before `stage` untimed, then `stage`: its seconds, or a
    // negative value when any stage fails.
    double Time(Stage stage) {
        if (!m_bReady) return -1.0;
        for (int earlier = kRanking; earlier < stage; ++earlier)
            if (Run(static_cast<Stage>(earlier)) != 1) return -1.0;
        const auto start = std::chrono::steady_clock::now();
        const int result = Run(stage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result == 1 ? seconds : -1.0;
    }

private:
    int Run(Stage stage) {
        switch (stage) {
            case kRanking: return m_controller.DoCreateCollage();
            case kSelection: return m_controller.DoRoiSelection(m_controller.m_pImgAnalysisInfo);
            case kPlacement: return m_controller.DoRoiPlacement(m_controller.m_pImgAnalysisInfo);
            case kStitching: return m_controller.DoRoiStitching(m_controller.m_pImgAnalysisInfo);
        }
        return -1;
    }

    TIVBuffer m_canvas;   // outlives the controller, which never owns it
    TIVController m_controller;
    bool m_bReady = false;
};

BenchRequest SixPhotos(benchmark::State& state) {
    BenchRequest request;
    request.photos = ScaledPhotos(kMegapixels);
    request.format = static_cast<e_TIVBufferPixelFormat>(state.range(0));
    request.blend = state.range(1) != 0;
    return request;
}

void TimeStage(benchmark::State& state, Stage stage, const BenchRequest& request) {
    for (auto _ : state) {
        StagePipeline pipeline(request);
        const double seconds = pipeline.Time(stage);
        if (seconds < 0) return state.SkipWithError("a stage failed");
        state.SetIterationTime(seconds);
    }
}

// The stage on photographs decoded in advance, so that only the engine is timed.
template <Stage stage>
void BM_Stage(benchmark::State& state) {
    SilenceEngineLog();
    const BenchRequest request = SixPhotos(state);
    if (request.photos.empty() || !PreDecoded().Preload(request.photos, request.format))
        return state.SkipWithError("benchmark photos missing");
    TimeStage(state, stage, request);
}

void BM_StageDecodeOneJpeg(benchmark::State& state) {
    TimeNativeDecode(state, static_cast<e_TIVBufferPixelFormat>(state.range(0)));
}

void BM_StageRankingNativeHost(benchmark::State& state) {
    SilenceEngineLog();
    const BenchRequest request = SixPhotos(state);
    if (request.photos.empty()) return state.SkipWithError("benchmark photos missing");
    TIVNativeHost native;
    TIVSetHostServices(&native);
    for (auto _ : state) {
        StagePipeline pipeline(request);
        const double seconds = pipeline.Time(kRanking);
        native.ReleaseAll();
        if (seconds < 0) return state.SkipWithError("ranking failed");
        state.SetIterationTime(seconds);
    }
    TIVSetHostServices(nullptr);
}

const std::vector<int64_t> kFormats = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P};

void Formats(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "blend"})->ArgsProduct({kFormats, {1}})->Unit(benchmark::kMillisecond)->UseManualTime();
}
void StageFormats(benchmark::internal::Benchmark* b) { Formats(b->Iterations(kStageIterations)); }
void StageFormatsAndBlending(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "blend"})->ArgsProduct({kFormats, {0, 1}})->Iterations(kStageIterations);
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_StageDecodeOneJpeg)->Apply(Formats);
BENCHMARK(BM_StageRankingNativeHost)
    ->ArgNames({"format", "blend"})
    ->Args({TIV_PIXEL_FORMAT_ARGB8888, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_TEMPLATE(BM_Stage, kRanking)->Name("BM_StageRanking")->Apply(StageFormats);
BENCHMARK_TEMPLATE(BM_Stage, kSelection)->Name("BM_StageRoiSelection")->Apply(StageFormats);
BENCHMARK_TEMPLATE(BM_Stage, kPlacement)->Name("BM_StagePlacementFittingOverlap")->Apply(StageFormats);
BENCHMARK_TEMPLATE(BM_Stage, kStitching)->Name("BM_StageStitching")->Apply(StageFormatsAndBlending);

}  // namespace

BENCHMARK_MAIN();

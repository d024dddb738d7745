// Writing a 1080 x 1920 collage canvas as the tool saves it (JPEG, quality 95):
// the single libjpeg stream of a BGR copy the writer once made, the striped
// encode on one thread and on every core, and TIVImageWriter::Write of each
// canvas format, file included. The canvas holds the messi sample photo
// enlarged, so it compresses like a collage.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "BenchPhotoSet.h"
#include "core/TIVBuffer.h"
#include "host/codecs/TIVImageWriter.h"
#include "host/codecs/TIVJpegCodec.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kQuality = TIVImageWriter::kDefaultJpegQuality;

const cv::Mat& CanvasBgr() {
    static const cv::Mat bgr = [] {
        cv::Mat photo = cv::imread(SamplePhotos().front()), canvas;
        if (photo.empty()) return cv::Mat(kHeight, kWidth, CV_8UC3, cv::Scalar(90, 120, 150));
        cv::resize(photo, canvas, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_NEAREST);
        return canvas;
    }();
    return bgr;
}

// The canvas in an engine format, in memory it owns.
std::unique_ptr<TIVBuffer> Canvas(e_TIVBufferPixelFormat format) {
    const int codes[] = {cv::COLOR_BGR2BGR565, -1, cv::COLOR_BGR2RGBA, -1, cv::COLOR_BGR2YUV_I420};
    cv::Mat converted;
    cv::cvtColor(CanvasBgr(), converted, codes[format]);
    auto canvas = std::make_unique<TIVBuffer>(kWidth, kHeight, format);
    std::memcpy(canvas->GetBuffer(), converted.data, static_cast<size_t>(canvas->GetBufferSize()));
    return canvas;
}

TIVJpegCodec::Source RgbxSource(const TIVBuffer& canvas) {
    TIVJpegCodec::Source source;
    source.width = kWidth;
    source.height = kHeight;
    source.layout = TIVJpegCodec::Source::Layout::kRgbx;
    unsigned char* pixels = canvas.GetBuffer();
    source.band = [pixels](int first, int, std::vector<unsigned char>&) {
        return pixels + static_cast<size_t>(first) * kWidth * 4;
    };
    return source;
}

// What the writer did before: convert the whole ARGB8888 canvas to BGR, then
// encode it in one stream.
void BM_SingleStreamOfBgrCopy(benchmark::State& state) {
    const auto canvas = Canvas(TIV_PIXEL_FORMAT_ARGB8888);
    std::vector<unsigned char> bytes;
    for (auto _ : state) {
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(kHeight, kWidth, CV_8UC4, canvas->GetBuffer()), bgr, cv::COLOR_RGBA2BGR);
        benchmark::DoNotOptimize(TIVJpegCodec::Encode(bgr, kQuality, bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SingleStreamOfBgrCopy)->Unit(benchmark::kMillisecond);

// The striped encode of the canvas as it lies, on state.range(0) threads (0: every core).
void BM_StripedFromCanvas(benchmark::State& state) {
    const auto canvas = Canvas(TIV_PIXEL_FORMAT_ARGB8888);
    const int threads = state.range(0) ? static_cast<int>(state.range(0))
                                       : static_cast<int>(std::thread::hardware_concurrency());
    std::vector<unsigned char> bytes;
    for (auto _ : state) benchmark::DoNotOptimize(TIVJpegCodec::EncodeStrips(RgbxSource(*canvas), kQuality, threads, bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_StripedFromCanvas)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole write of each canvas format to a JPEG file, as the tool saves.
void BM_WriteJpeg(benchmark::State& state) {
    const auto canvas = Canvas(static_cast<e_TIVBufferPixelFormat>(state.range(0)));
    const std::string path = "/tmp/plexa-bench-write-" + std::to_string(getpid()) + ".jpg";
    for (auto _ : state) benchmark::DoNotOptimize(TIVImageWriter::Write(canvas.get(), path.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteJpeg)
    ->Arg(TIV_PIXEL_FORMAT_RGB565)
    ->Arg(TIV_PIXEL_FORMAT_ARGB8888)
    ->Arg(TIV_PIXEL_FORMAT_YUV420P)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Measurements behind the proposed changes of the native host, made with OpenCV
// directly (the host itself is unchanged):
//  - decoding a JPEG at a reduction its decoder offers (1/2, 1/4) into RGBA,
//    against the full decode the host does now (imread, then one conversion
//    into host memory), on the six 12-megapixel photographs;
//  - loading the face cascade, and the face search with the host's settings,
//    with the Haar cascade the host uses and with the LBP cascade of the same
//    package, on the six sample photographs ("faces": how many each finds), next
//    to the native host's own detector on them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"
#include "core/TIVCollectionUtility.h"
#include "host/TIVNativeHost.h"

namespace {

const char* const kCascades[] = {"/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml",
                                 "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml"};
// The host's search settings (host/faces/TIVFaceDetector.cpp); the long side of the
// search image and the step between window sizes are varied.
constexpr int kMinNeighbours = 5;
constexpr int kMinFaceSide = 24;

int ReadFlags(int reduction) {
    switch (reduction) {
        case 2: return cv::IMREAD_REDUCED_COLOR_2 | cv::IMREAD_IGNORE_ORIENTATION;
        case 4: return cv::IMREAD_REDUCED_COLOR_4 | cv::IMREAD_IGNORE_ORIENTATION;
        default: return cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
    }
}

void BM_DecodeJpegToRgba12Mp(benchmark::State& state) {
    const std::vector<std::string> photos = ScaledPhotos(12);
    if (photos.empty()) return state.SkipWithError("benchmark photos missing");
    const int flags = ReadFlags(static_cast<int>(state.range(0)));
    std::vector<unsigned char> host;
    double pixels = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& photo : photos) {
            const cv::Mat bgr = cv::imread(photo, flags);
            host.resize(bgr.total() * 4);
            cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, host.data());
            cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
            benchmark::DoNotOptimize(host.data());
            pixels += static_cast<double>(bgr.total());
        }
        const std::chrono::duration<double> all = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(all.count() / static_cast<double>(photos.size()));
    }
    state.counters["decoded_MP"] = pixels / 1e6 / static_cast<double>(photos.size() * state.iterations());
}
// Time per photograph.
BENCHMARK(BM_DecodeJpegToRgba12Mp)
    ->ArgName("reduction")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CascadeLoad(benchmark::State& state) {
    for (auto _ : state) {
        cv::CascadeClassifier cascade;
        if (!cascade.load(kCascades[state.range(0)])) return state.SkipWithError("cascade missing");
    }
}
BENCHMARK(BM_CascadeLoad)->ArgName("lbp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FaceSearchSamples(benchmark::State& state) {
    cv::CascadeClassifier cascade;
    if (SamplePhotos().empty() || !cascade.load(kCascades[state.range(0)]))
        return state.SkipWithError("samples or cascade missing");
    std::vector<cv::Mat> images;
    for (const std::string& photo : SamplePhotos()) images.push_back(FaceSearchImage(photo, static_cast<int>(state.range(1))));
    const double step = static_cast<double>(state.range(2)) / 100.0;
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const cv::Mat& image : images) {
            std::vector<cv::Rect> found;
            cascade.detectMultiScale(image, found, step, kMinNeighbours, 0, cv::Size(kMinFaceSide, kMinFaceSide));
            faces += found.size();
        }
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_FaceSearchSamples)
    ->ArgNames({"lbp", "long_side", "step_percent"})
    ->ArgsProduct({{0, 1}, {800, 640}, {120, 130}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_NativeHostFaceDetectSamples(benchmark::State& state) {
    TIVNativeHost host;
    std::vector<TIVBuffer*> images;
    for (const std::string& photo : SamplePhotos())
        if (TIVBuffer* image = host.DecodeFile(photo.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888))
            images.push_back(image);
    if (images.size() != SamplePhotos().size() || images.empty()) return state.SkipWithError("samples missing");
    int faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (TIVBuffer* image : images) {
            TIVCollectionUtility* found = host.FaceDetect(image, nullptr, nullptr);
            faces += found ? found->TIVGetCount() : 0;
            TIVDeleteList(found);
        }
    }
    state.counters["faces"] = faces;
    for (TIVBuffer* image : images) {
        image->SetBufferPointer(nullptr);
        delete image;
    }
}
BENCHMARK(BM_NativeHostFaceDetectSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

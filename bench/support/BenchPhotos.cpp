/*
 * Builds one large test photo and measures how long a plain OpenCV decode of it takes. The sample
 * is enlarged, given noise and written as a JPEG; the resulting path is cached, and the benchmark
 * checks it before entering its timed loop.
 */
#include "BenchPhotos.h"

#include <filesystem>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char kSamplePhoto[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
// 12 megapixels in a camera's 4:3 shape.
const cv::Size kTwelveMegapixels(4000, 3000);
// Standard deviation of the added noise, in 8-bit levels: about a phone
// camera's grain at daylight exposure.
constexpr double kGrain = 4.0;
constexpr int kJpegQuality = 90;

std::string MakeTwelveMegapixelJpeg() {
    const cv::Mat sample = cv::imread(kSamplePhoto);
    if (sample.empty()) return std::string();
    cv::Mat large;
    cv::resize(sample, large, kTwelveMegapixels, 0, 0, cv::INTER_CUBIC);
    // Signed 16-bit, since noise is as often negative as positive and an 8-bit matrix could not
    // hold it.
    cv::Mat grain(large.size(), CV_16SC3);
    // The fixed seed gives the same grain on each run, which keeps timings comparable.
    cv::RNG rng(12345);
    rng.fill(grain, cv::RNG::NORMAL, 0, kGrain);
    cv::Mat grainy;
    large.convertTo(grainy, CV_16SC3);
    grainy += grain;
    // Saturates on the way back to 8 bits: 254 plus 5 becomes 255, not 3.
    grainy.convertTo(large, CV_8UC3);
    const std::string path =
        (std::filesystem::temp_directory_path() / "plexa-bench-12mp.jpg").string();
    return cv::imwrite(path, large, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}) ? path
                                                                              : std::string();
}

}  // namespace

const std::string& TwelveMegapixelJpeg() {
    // A failure is cached too: an empty path stays empty until the process ends.
    static const std::string path = MakeTwelveMegapixelJpeg();
    return path;
}

void BM_BareImread(benchmark::State& state) {
    const std::string& path = TwelveMegapixelJpeg();
    if (path.empty()) {
        state.SkipWithError("sample photo missing");
        return;
    }
    for (auto _ : state) {
        cv::Mat image = cv::imread(path);
        benchmark::DoNotOptimize(image.data);
    }
}

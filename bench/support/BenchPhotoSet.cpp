#include "BenchPhotoSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char kSampleFolder[] = "/usr/share/doc/opencv-doc/examples/data/";
// The demo's photographs (cli/main.cpp), in its order.
const char* const kSampleNames[] = {"messi5.jpg", "basketball1.png", "building.jpg",
                                    "fruits.jpg", "squirrel_cls.jpg", "leuvenA.jpg"};
// Standard deviation of the added grain in 8-bit levels, about a phone
// camera's at daylight: without it an enlarged photo compresses far better
// than a real one and decodes unrealistically fast.
constexpr double kGrain = 4.0;
constexpr int kJpegQuality = 90;

// `original` enlarged to about `megapixels` million pixels, even sides.
cv::Size EnlargedSize(const cv::Size& original, int megapixels) {
    const double scale = std::sqrt(megapixels * 1e6 / (static_cast<double>(original.width) * original.height));
    const int width = static_cast<int>(std::lround(original.width * scale / 2)) * 2;
    const int height = static_cast<int>(std::lround(original.height * scale / 2)) * 2;
    return cv::Size(width, height);
}

cv::Mat WithGrain(const cv::Mat& image, int seed) {
    cv::Mat grain(image.size(), CV_16SC3);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(grain, cv::RNG::NORMAL, 0, kGrain);
    cv::Mat grainy;
    image.convertTo(grainy, CV_16SC3);
    grainy += grain;
    cv::Mat result;
    grainy.convertTo(result, CV_8UC3);
    return result;
}

// Written under a temporary name and renamed when complete, so that an
// interrupted run never leaves a truncated photo to be reused.
bool WriteEnlarged(const std::string& sample, int megapixels, int seed, const std::string& path) {
    const cv::Mat original = cv::imread(sample, cv::IMREAD_COLOR);
    if (original.empty()) return false;
    cv::Mat large;
    cv::resize(original, large, EnlargedSize(original.size(), megapixels), 0, 0, cv::INTER_CUBIC);
    const std::string partial = path + ".part.jpg";
    if (!cv::imwrite(partial, WithGrain(large, seed), {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) return false;
    std::error_code failed;
    std::filesystem::rename(partial, path, failed);
    return !failed;
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

std::vector<std::string> SamplePhotos() {
    std::vector<std::string> paths;
    for (const char* name : kSampleNames) {
        const std::string path = std::string(kSampleFolder) + name;
        if (!std::filesystem::exists(path)) return {};
        paths.push_back(path);
    }
    return paths;
}

std::string BenchPhotoFolder() {
    const char* folder = std::getenv("PLEXA_BENCH_PHOTOS");
    return folder && *folder ? folder : "bench-photos";
}

std::vector<std::string> ScaledPhotos(int megapixels) {
    const std::vector<std::string> samples = SamplePhotos();
    if (samples.empty()) return {};
    std::error_code ignored;
    std::filesystem::create_directories(BenchPhotoFolder(), ignored);
    std::vector<std::string> paths;
    for (size_t k = 0; k < samples.size(); ++k) {
        const std::string name = Stem(kSampleNames[k]) + "-" + std::to_string(megapixels) + "mp.jpg";
        const std::string path = (std::filesystem::path(BenchPhotoFolder()) / name).string();
        if (!std::filesystem::exists(path) &&
            !WriteEnlarged(samples[k], megapixels, static_cast<int>(k) + 1, path))
            return {};
        paths.push_back(path);
    }
    return paths;
}

cv::Mat FaceSearchImage(const std::string& path, int longSide) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);   // grey by OpenCV's conversion, as the host's
    if (bgr.empty()) return bgr;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Mat reduced = grey;
    const double scale = std::min(1.0, static_cast<double>(longSide) / std::max(grey.cols, grey.rows));
    if (scale < 1.0) cv::resize(grey, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::Mat equalised;
    cv::equalizeHist(reduced, equalised);
    return equalised;
}

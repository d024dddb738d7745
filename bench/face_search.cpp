// The native host's own Haar cascade search against OpenCV's objdetect, with
// the host's settings, on one core: the windows of the six sample photographs
// as the host searches them (grey, long side 640, equalised; 20% steps from 24
// pixels, ungrouped), and loading the cascade file. "windows" is what each
// finds: the same number, as the tests show the same windows. Then the host's
// face search as it runs (every other window size over the whole image, the
// others around the windows found there) against the whole search of every
// size, both grouped into faces: "faces" is the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "BenchPhotoSet.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/faces/TIVFaceDetector.h"
#include "host/faces/TIVFaceSearch.h"

namespace {

constexpr double kScaleStep = 1.2;
const cv::Size kSmallest(24, 24);

std::vector<cv::Mat> SearchImages() {
    std::vector<cv::Mat> images;
    for (const std::string& photo : SamplePhotos()) images.push_back(FaceSearchImage(photo, 640));
    return images;
}

// OpenCV on one thread for the benchmark's length, as it was before.
class OneOpenCvThread {
public:
    OneOpenCvThread() : m_nThreads(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~OneOpenCvThread() { cv::setNumThreads(m_nThreads); }

private:
    int m_nThreads;
};

// 0: objdetect's detectMultiScale; 1: the host's search one window at a time;
// 2: eight at a time.
void BM_FaceSearchOneCore(benchmark::State& state) {
    const std::vector<cv::Mat> images = SearchImages();
    cv::CascadeClassifier classifier(TIVFaceDetector::kDefaultCascade);
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    if (images.empty() || classifier.empty() || !cascade) return state.SkipWithError("samples or cascade missing");
    const OneOpenCvThread oneThread;
    const auto evaluation = state.range(0) == 1 ? TIVFaceCascade::Evaluation::kOneAtATime
                                                : TIVFaceCascade::Evaluation::kFastest;
    size_t windows = 0;
    for (auto _ : state) {
        windows = 0;
        for (const cv::Mat& image : images) {
            std::vector<cv::Rect> found;
            if (state.range(0) == 0) {
                classifier.detectMultiScale(image, found, kScaleStep, 0, 0, kSmallest);
            } else {
                const std::vector<float> scales = cascade->Scales(image.size(), kScaleStep, kSmallest);
                cascade->Candidates(image, scales, 0, scales.size(), &found, evaluation);
            }
            windows += found.size();
        }
    }
    state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BM_FaceSearchOneCore)->ArgName("search")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The searches of the six sample photographs, each made from an ARGB8888 copy
// of the photo as a decode hands it over (the search image made beforehand).
std::vector<std::unique_ptr<TIVFaceSearch>> HostSearches() {
    std::vector<std::unique_ptr<TIVFaceSearch>> searches;
    for (const std::string& photo : SamplePhotos()) {
        const cv::Mat bgr = cv::imread(photo);
        if (bgr.empty()) return {};
        TIVBuffer image(bgr.cols, bgr.rows, TIV_PIXEL_FORMAT_ARGB8888);
        cv::cvtColor(bgr, cv::Mat(bgr.rows, bgr.cols, CV_8UC4, image.GetBuffer()), cv::COLOR_BGR2RGBA);
        searches.push_back(std::make_unique<TIVFaceSearch>(image));
    }
    return searches;
}

// 0: the whole search (every size over the whole image); 1: the host's face
// search, in one band as on one core. Both grouped into faces.
void BM_HostFaceSearchOneCore(benchmark::State& state) {
    const std::vector<std::unique_ptr<TIVFaceSearch>> searches = HostSearches();
    const std::unique_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade);
    if (searches.empty() || !cascade) return state.SkipWithError("samples or cascade missing");
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const std::unique_ptr<TIVFaceSearch>& search : searches) {
            std::vector<cv::Rect> windows;
            if (state.range(0) == 0) {
                const std::vector<float> scales = search->Scales(*cascade);
                cascade->Candidates(search->Grey(), scales, 0, scales.size(), &windows);
            } else {
                for (const TIVFaceBand& band : search->Bands(1, *cascade)) search->Search(*cascade, band, &windows);
                search->SearchAround(*cascade, &windows);
            }
            faces += search->Faces(std::move(windows)).size();
        }
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["photos"] = static_cast<double>(searches.size());
}
BENCHMARK(BM_HostFaceSearchOneCore)->ArgName("schedule")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 0: cv::CascadeClassifier::load (FileStorage); 1: TIVFaceCascade::Load.
void BM_FaceCascadeLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (state.range(0) == 0) {
            cv::CascadeClassifier classifier;
            if (!classifier.load(TIVFaceDetector::kDefaultCascade)) return state.SkipWithError("cascade missing");
        } else if (!TIVFaceCascade::Load(TIVFaceDetector::kDefaultCascade)) {
            return state.SkipWithError("cascade missing");
        }
    }
}
BENCHMARK(BM_FaceCascadeLoad)->ArgName("reader")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

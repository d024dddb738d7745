// proto_bench_faces: the CPU time per photo of every prototype face search on
// one thread (run it pinned: taskset -c 3), on the search images of the
// labelled face set (set:0) and of the bench's six sample photos (set:1).
// The search image itself (grey, reduced, equalised) is made beforehand: it
// costs the same for every candidate. "photos" divides the time per iteration.
// Usage: proto_bench_faces SET_DIR [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BenchPhotoSet.h"
#include "ProtoCandidates.h"
#include "ProtoFaceSet.h"

namespace {

std::vector<cv::Mat> SampleSearchImages() {
    std::vector<cv::Mat> images;
    for (const std::string& path : SamplePhotos()) images.push_back(FaceSearchImage(path, 640));
    return images;
}

void Run(benchmark::State& state, const ProtoCandidate& candidate, const std::vector<cv::Mat>& images) {
    if (images.empty()) return state.SkipWithError("photos missing");
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const cv::Mat& image : images) faces += candidate.search(image).size();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["photos"] = static_cast<double>(images.size());
    state.counters["ms_per_photo"] = benchmark::Counter(
        static_cast<double>(images.size()) * 1e-3, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: proto_bench_faces SET_DIR [benchmark options]\n");
        return 2;
    }
    cv::setNumThreads(1);
    std::vector<cv::Mat> labelled;
    for (const ProtoPhoto& photo : ReadFaceSet(argv[1])) labelled.push_back(photo.search);
    static const std::vector<ProtoCandidate> candidates = AllCandidates();
    static const std::vector<std::vector<cv::Mat>> sets = {labelled, SampleSearchImages()};
    for (const ProtoCandidate& candidate : candidates)
        for (size_t s = 0; s < sets.size(); ++s)
            benchmark::RegisterBenchmark(("BM_" + candidate.name + "/set:" + std::to_string(s)).c_str(),
                                         [&candidate, s](benchmark::State& state) { Run(state, candidate, sets[s]); })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->MinTime(1.0);
    argv[1] = argv[0];
    int rest = argc - 1;
    benchmark::Initialize(&rest, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

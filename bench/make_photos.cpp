// Not a benchmark: makes the enlarged benchmark photographs for scripts/bench
// and scripts/compare. `bench_make_photos MP...` writes the six sample
// photographs at each MP megapixels into BenchPhotoFolder() (set
// PLEXA_BENCH_PHOTOS to choose it) and prints "PATH WIDTH HEIGHT" per photograph;
// `bench_make_photos 0` prints the original samples. Exits 1 when a photograph
// cannot be made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "BenchPhotoSet.h"

namespace {

bool PrintSizes(const std::vector<std::string>& photos) {
    for (const std::string& photo : photos) {
        const cv::Mat image = cv::imread(photo, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        if (image.empty()) return false;
        std::printf("%s %d %d\n", photo.c_str(), image.cols, image.rows);
    }
    return !photos.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_make_photos MEGAPIXELS...  (0: the original samples)\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const int megapixels = std::atoi(argv[i]);
        if (!PrintSizes(megapixels > 0 ? ScaledPhotos(megapixels) : SamplePhotos())) {
            std::fprintf(stderr, "bench_make_photos: cannot make the %s-megapixel photographs\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

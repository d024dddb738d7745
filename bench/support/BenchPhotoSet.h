// The photographs the whole-collage benchmarks and scripts/compare share: the
// six sample photographs of the demo, and each of them enlarged to a given
// number of megapixels as a camera-like JPEG. The enlarged files are made on
// first use in one folder and kept there; single-threaded.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

// The six sample photographs of Debian's opencv-doc that `plexa demo` shows,
// three of them with faces; empty when any is missing.
std::vector<std::string> SamplePhotos();

// Where the enlarged photographs live: $PLEXA_BENCH_PHOTOS when set, else the
// folder "bench-photos" in the working folder (scripts/bench runs in build-bench/).
std::string BenchPhotoFolder();

// The six sample photographs, each enlarged (keeping its shape) to about
// `megapixels` million pixels with a camera's grain and saved as JPEG of
// quality 90 in BenchPhotoFolder(); existing files are reused. Empty when a
// sample is missing or a file cannot be written.
std::vector<std::string> ScaledPhotos(int megapixels);

// The image the native host searches faces in, made from the file at `path`:
// grey, its long side reduced to at most `longSide`, equalised.
cv::Mat FaceSearchImage(const std::string& path, int longSide);

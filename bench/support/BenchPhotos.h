// Photo fixtures shared by the benchmarks: a 12-megapixel JPEG made once per
// process from an opencv-doc sample photo, and the bare OpenCV decode of it
// that the host's costs are measured against. Single-threaded use.
#pragma once

#include <string>

#include <benchmark/benchmark.h>

// Path of a 4000 x 3000 JPEG (quality 90) of messi5.jpg enlarged, with mild
// noise so that it compresses like a camera photo; one face. Made in the
// system's temporary folder on first use; empty if the sample is missing.
const std::string& TwelveMegapixelJpeg();

// Baseline: cv::imread of TwelveMegapixelJpeg() with its default flags.
void BM_BareImread(benchmark::State& state);

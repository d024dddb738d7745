// The face searches the prototype compares: each takes the search image (grey,
// equalised, long side 640) and returns its faces in that image's pixels.
// Loaded once; a candidate may be run from one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct ProtoCandidate {
    std::string name;
    std::function<std::vector<cv::Rect>(const cv::Mat& grey)> search;
};

// Every candidate, today's search first; exits with a message when a cascade
// file cannot be loaded.
std::vector<ProtoCandidate> AllCandidates();

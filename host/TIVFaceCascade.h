// One loaded Haar cascade of OpenCV and the raw windows it accepts in a grey
// image, through the face module (TIVFaceModule). The classifier keeps buffers
// of the search under way, so one thread at a time may use an object; several
// objects may search at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "host/TIVFaceModule.h"

class TIVFaceCascade {
public:
    // The cascade in the file at `path`, or null when it or the face module
    // cannot be loaded.
    static std::unique_ptr<TIVFaceCascade> Load(const std::string& path);
    ~TIVFaceCascade();

    TIVFaceCascade(const TIVFaceCascade&) = delete;
    TIVFaceCascade& operator=(const TIVFaceCascade&) = delete;

    // The window the cascade was trained on: the size of its smallest search.
    cv::Size Window() const;

    // Appends to `found` every window of `grey` that passes all stages, for the
    // window sizes from `smallest` to `largest` (both included; an empty
    // `largest` means up to the image) grown by `scaleStep`, ungrouped.
    // Throws std::runtime_error when OpenCV fails.
    void Candidates(const cv::Mat& grey, double scaleStep, cv::Size smallest, cv::Size largest,
                    std::vector<cv::Rect>* found);

    // OpenCV's grouping of `windows` confirmed by `neighbours` others, in
    // place. Throws std::runtime_error when OpenCV fails or the face module
    // cannot be loaded.
    static void Group(std::vector<cv::Rect>& windows, int neighbours, double eps);

private:
    TIVFaceCascade(const TIVFaceModule::Api& api, void* classifier);

    const TIVFaceModule::Api& m_api;
    void* m_pClassifier;
};

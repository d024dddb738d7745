// One loaded Haar cascade of OpenCV and the raw windows it accepts in a grey
// image. The classifier keeps buffers of the search under way, so one thread
// at a time may use an object; several objects may search at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

class TIVFaceCascade {
public:
    // The cascade in the file at `path`, or null when it cannot be loaded.
    static std::unique_ptr<TIVFaceCascade> Load(const std::string& path);

    // The window the cascade was trained on: the size of its smallest search.
    cv::Size Window() const;

    // Appends to `found` every window of `grey` that passes all stages, for the
    // window sizes from `smallest` to `largest` (both included; an empty
    // `largest` means up to the image) grown by `scaleStep`, ungrouped.
    // Throws what OpenCV throws.
    void Candidates(const cv::Mat& grey, double scaleStep, cv::Size smallest, cv::Size largest,
                    std::vector<cv::Rect>* found);

private:
    cv::CascadeClassifier m_classifier;
};

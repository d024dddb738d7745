// A cascade of LBP stumps in OpenCV's cascade file format (opencv-data's
// lbpcascades) and the windows it accepts in a grey image, evaluated in whole
// numbers on an integral image: each feature is a 3 x 3 grid of equal blocks
// whose eight outer sums are compared with the centre's, the 8-bit code
// picking one of the stump's two leaves. Scales and steps as OpenCV's
// detectMultiScale has them. Immutable once loaded; any threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

class ProtoLbpCascade {
public:
    // The cascade in the file at `path`; null when it cannot be read or is no
    // LBP stump cascade.
    static std::unique_ptr<ProtoLbpCascade> Load(const std::string& path);

    cv::Size Window() const { return m_window; }

    // The factors from 1 up by `scaleStep` whose window is at least `smallest`
    // and fits `image`.
    std::vector<float> Scales(cv::Size image, double scaleStep, int smallest) const;

    // Appends every window of `grey` (8-bit, one channel) that passes all
    // stages at each of `scales`, in `grey`'s pixels, ungrouped. Windows of a
    // row step by `step` pixels of the level (0: 2 up to a factor of 2, 1
    // beyond, as OpenCV), a window refused by the first stage skipping the next.
    void Candidates(const cv::Mat& grey, const std::vector<float>& scales, std::vector<cv::Rect>* found,
                    int step = 0) const;

private:
    struct Stump {
        int feature;
        int subset[8];   // bit c set: code c takes the left leaf
        float left;
        float right;
    };
    struct Stage {
        int first;
        int count;
        float threshold;
    };

    ProtoLbpCascade() = default;
    bool Read(const std::string& text);
    void SearchLevel(const cv::Mat& level, float scale, int step, std::vector<cv::Rect>* found) const;

    cv::Size m_window;
    std::vector<Stage> m_stages;
    std::vector<Stump> m_stumps;
    std::vector<cv::Rect> m_features;   // the top left block of each grid
};

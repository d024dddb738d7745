// A cascade of upright Haar stumps in OpenCV's cascade file format, read once,
// and the windows it accepts in a grey image: exactly the windows OpenCV's
// CascadeClassifier::detectMultiScale accepts with the same settings (same
// scaling, same arithmetic, same order of operations), found without its
// per-window overheads. Immutable once loaded: any number of threads may
// search one cascade at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "host/faces/TIVCascadeXml.h"

class TIVFaceCascade {
public:
    // The cascade in the file at `path`; null when the file cannot be read or
    // holds another kind of cascade (LBP features, trees, tilted features) or
    // an inconsistent one.
    static std::unique_ptr<TIVFaceCascade> Load(const std::string& path);

    // The window the cascade was trained on.
    cv::Size Window() const { return m_window; }

    // The scale factors a search of an image of `image` pixels visits, in
    // order: the trained window grown by `scaleStep` from 1, every factor whose
    // window is at least `smallest` and fits the image.
    std::vector<float> Scales(cv::Size image, double scaleStep, cv::Size smallest) const;

    // Appends to `found` every window of `grey` (8-bit, one channel) that
    // passes all stages at the factors scales[first] to scales[first + count - 1]
    // of `scales`, the whole list Scales(grey.size(), ...) gave; ungrouped and
    // clipped to the image. Parts of the list together find exactly what the
    // whole list finds. Throws what OpenCV throws (exhausted memory).
    // `evaluation` chooses how windows are evaluated; both ways give the same
    // windows, kOneAtATime is there to show it.
    enum class Evaluation { kFastest, kOneAtATime };
    void Candidates(const cv::Mat& grey, const std::vector<float>& scales, size_t first, size_t count,
                    std::vector<cv::Rect>* found, Evaluation evaluation = Evaluation::kFastest) const;

    // Appends to `found` those windows Candidates(grey, scales, index, 1, ...)
    // appends that lie in a region of `regions` (rectangles of `grey`), each
    // once (TIVCascadeScale::RunIn): a search of the level at scales[index]
    // around windows found at other levels.
    void CandidatesIn(const cv::Mat& grey, const std::vector<float>& scales, size_t index,
                      const std::vector<cv::Rect>& regions, std::vector<cv::Rect>* found,
                      Evaluation evaluation = Evaluation::kFastest) const;

    // OpenCV's grouping of `windows` (cv::groupRectangles): clusters of
    // similar windows, each kept as its mean when more than `neighbours`
    // windows make it and it does not lie inside a stronger one; in place.
    static void Group(std::vector<cv::Rect>& windows, int neighbours, double eps);

    struct Stump {
        int feature;
        float threshold;
        float left;
        float right;
    };
    struct Stage {
        int first;   // index of its first stump
        int count;
        float threshold;
    };
    struct Feature {
        cv::Rect rects[3];
        float weights[3];   // a zero third weight: a feature of two rectangles
        // The whole-number form, when the first weight is -1, the others this
        // whole number and every weighted sum of grey levels stays under 2^24
        // (else 0): the value is `inner` times the sum of the other
        // rectangles' sums less the first's, exactly the single-precision
        // value (see TIVCascadeScale::Whole). Worked out once here, since it
        // is the same at every scale.
        int inner = 0;
    };

    const std::vector<Stage>& Stages() const { return m_stages; }
    const std::vector<Stump>& Stumps() const { return m_stumps; }
    const std::vector<Feature>& Features() const { return m_features; }

private:
    TIVFaceCascade() = default;
    // How many stripes OpenCV cuts every level's rows into for the search of
    // `grey` at `scales`; 0 when nothing is to be searched.
    int Stripes(const cv::Mat& grey, const std::vector<float>& scales, size_t first) const;
    bool Read(const TIVCascadeXml::Element& root);
    bool ReadStages(const TIVCascadeXml::Element& stages);
    bool ReadFeatures(const TIVCascadeXml::Element& features);

    cv::Size m_window;
    std::vector<Stage> m_stages;
    std::vector<Stump> m_stumps;
    std::vector<Feature> m_features;
};

/*
 * Uses the opening stages of a Haar stump cascade as a quick window filter. For each factor the
 * grey image is shrunk and integrated, and the stumps are flattened into probes whose rectangles
 * are already offsets into that level's integral. Each grid position is normalised by its own
 * contrast and run through the stages until one refuses it. Windows that survive are scaled back
 * to the input image and appended ungrouped.
 */
#include "ProtoHaarProposals.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "host/TIVCascadeWindows.h"

namespace {

struct Probe {
    int corners[3][4];
    float weights[3];
    float threshold;
    float left;
    float right;
};

void Corners(const cv::Rect& r, int step, int corners[4]) {
    corners[0] = r.y * step + r.x;
    corners[1] = r.y * step + r.x + r.width;
    corners[2] = (r.y + r.height) * step + r.x;
    corners[3] = (r.y + r.height) * step + r.x + r.width;
}

template <typename T>
double Sum(const T* p, const int c[4]) {
    return static_cast<double>(p[c[0]]) - p[c[1]] - p[c[2]] + p[c[3]];
}

// The probes of the first stumps (those of `stages` stages) for an integral of `step` values a row.
std::vector<Probe> Probes(const TIVFaceCascade& cascade, int stumps, int step) {
    std::vector<Probe> probes;
    for (int s = 0; s < stumps; ++s) {
        const TIVFaceCascade::Stump& stump = cascade.Stumps()[s];
        const TIVFaceCascade::Feature& feature = cascade.Features()[stump.feature];
        Probe probe = {};
        for (int i = 0; i < 3; ++i) {
            probe.weights[i] = feature.weights[i];
            // An unused rectangle becomes an empty one: its four offsets coincide, so its sum is 0
            // and the second rectangle can be added without testing its weight.
            Corners(feature.weights[i] != 0.f ? feature.rects[i] : cv::Rect(), step, probe.corners[i]);
        }
        probe.threshold = stump.threshold;
        probe.left = stump.left;
        probe.right = stump.right;
        probes.push_back(probe);
    }
    return probes;
}

}  // namespace

void HaarProposals(const TIVFaceCascade& cascade, const cv::Mat& grey, const std::vector<float>& scales, int stages,
                   int step, std::vector<cv::Rect>* found) {
    const std::vector<TIVFaceCascade::Stage>& all = cascade.Stages();
    const int used = std::min(stages, static_cast<int>(all.size()));
    // Stumps lie stage after stage, so the end of the last used stage bounds those needed. With no
    // stages used, every window that is not flat passes.
    const int stumps = used > 0 ? all[used - 1].first + all[used - 1].count : 0;
    const cv::Size window = cascade.Window();
    const cv::Rect normRect(1, 1, window.width - 2, window.height - 2);
    const double normArea = normRect.area();
    cv::Mat level, sums, squares;
    for (const float factor : scales) {
        cv::resize(grey, level, cv::Size(cvRound(grey.cols / factor), cvRound(grey.rows / factor)), 1. / factor,
                   1. / factor, cv::INTER_LINEAR_EXACT);
        cv::integral(level, sums, squares, CV_32S, CV_64F);
        const int sumStep = static_cast<int>(sums.step1()), squareStep = static_cast<int>(squares.step1());
        // The offsets depend on the integral's row length, which changes with the level, so the
        // probes are rebuilt for each factor.
        const std::vector<Probe> probes = Probes(cascade, stumps, sumStep);
        int norm[4], squareNorm[4];
        Corners(normRect, sumStep, norm);
        Corners(normRect, squareStep, squareNorm);
        const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
        // The integral has one row and column more than the level, so the window may lie flush
        // with the edge: 24 level rows and a window of 20 allow y from 0 to 4.
        for (int y = 0; y + window.height < sums.rows; y += step)
            for (int x = 0; x + window.width < sums.cols; x += step) {
                const int* p = sums.ptr<int>(y) + x;
                // The squared area times the variance. With 324 pixels and a standard deviation of
                // 10, n is 1/3240 and Varied receives 0.1. A uniform window gives 0 and must leave
                // before the division.
                const double spread = normArea * Sum(squares.ptr<double>(y) + x, squareNorm) -
                                      Sum(p, norm) * Sum(p, norm);
                if (!(spread > 0.)) continue;
                const float n = static_cast<float>(1. / std::sqrt(spread));
                if (!TIVCascadeWindows::Varied(normArea * n)) continue;
                const Probe* probe = probes.data();
                bool passed = true;
                for (int s = 0; s < used && passed; ++s) {
                    double total = 0;
                    // A stage is summed to its end even when it will fail, which leaves `probe` on
                    // the first stump of the next stage.
                    for (int i = 0; i < all[s].count; ++i, ++probe) {
                        float value = probe->weights[0] * static_cast<float>(Sum(p, probe->corners[0])) +
                                      probe->weights[1] * static_cast<float>(Sum(p, probe->corners[1]));
                        if (probe->weights[2] != 0.f)
                            value += probe->weights[2] * static_cast<float>(Sum(p, probe->corners[2]));
                        total += value * n < probe->threshold ? probe->left : probe->right;
                    }
                    passed = total >= all[s].threshold;
                }
                if (passed) found->emplace_back(cvRound(x * factor), cvRound(y * factor), size.width, size.height);
            }
    }
}

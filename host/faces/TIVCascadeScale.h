// One scale of a face cascade's search (see TIVFaceCascade): the grey image
// resized by the scale's factor and the cascade's stumps as offsets into its
// integral image; then the windows of that scale that pass every stage.
// Made, run and destroyed by one thread; it reads the cascade only.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "host/faces/TIVFaceCascade.h"

class TIVCascadeScale {
public:
    // `stripes`: how many stripes OpenCV cuts the rows of every scale into.
    // Throws what OpenCV throws.
    TIVCascadeScale(const TIVFaceCascade& cascade, const cv::Mat& grey, float scale, int stripes);

    // The step between neighbouring windows at factor `scale`: 2 pixels up to
    // a factor of 2, 1 beyond.
    static int StepAt(float scale) { return scale >= 2 ? 1 : 2; }
    // The window positions across and down of the level at factor `scale` of
    // an image of `image` pixels, for a cascade trained on `window`: the
    // level's integral image less the window, every pixel a position.
    static cv::Size Positions(cv::Size image, cv::Size window, float scale);

    // Appends every window passing all stages, in the image's pixels,
    // unclipped. Rows step by StepAt(scale); on a row, a window the first
    // stage refuses makes the search skip the next one.
    void Run(TIVFaceCascade::Evaluation evaluation, std::vector<cv::Rect>* found) const;

    // Appends those of Run's windows that lie in a region of `regions`
    // (rectangles of the image's pixels), each window once however the
    // regions overlap: the windows wholly inside the region's part of this
    // level, the region divided by the factor and widened outwards to whole
    // pixels and to the step. Exactly Run's windows there, the skips included:
    // whether the first window of a region's row is skipped is worked out from
    // the windows before it.
    void RunIn(TIVFaceCascade::Evaluation evaluation, const std::vector<cv::Rect>& regions,
               std::vector<cv::Rect>* found) const;

    // One stump of the cascade as this scale evaluates it: its rectangles'
    // corners as offsets from a window's top left corner in the integral images.
    struct Probe {
        int corners[3][4];
        float weights[3];   // a zero third weight: two rectangles
        float threshold;
        float left;
        float right;
        // The feature's whole-number form (TIVFaceCascade::Feature::inner, 0
        // when it has none): its value is `inner` times the sum of the other
        // rectangles' sums less the first's.
        int inner = 0;
    };

    // Whether every probe has its whole-number form. It then gives exactly the
    // value the weighted rectangle sums give in single precision: with whole
    // weights and every sum of weighted rectangles under 2^24 in size, each
    // product and partial sum of the float evaluation is a whole number held
    // exactly, the same whole number the integer arithmetic gives.
    bool Whole() const { return m_bWhole; }

private:
    // The windows whose top left corners lie in `areas` (rectangles of this
    // level's positions, their corners on the step's grid), each once.
    void Search(TIVFaceCascade::Evaluation evaluation, const std::vector<cv::Rect>& areas,
                std::vector<cv::Rect>* found) const;
    // The positions of this level whose windows lie in `region` of the image.
    cv::Rect Area(const cv::Rect& region) const;
    // Whether the search of a row from its start skips the window at `x`.
    bool SkippedAt(const int* sums, const unsigned* squares, int x) const;
    // The windows of row `y` from x = begin on the step's grid up to end,
    // evaluated one at a time; `skip`: the first is skipped.
    void SpanOneAtATime(const int* sums, const unsigned* squares, int begin, int end, bool skip, int y,
                        std::vector<cv::Rect>* found) const;

    // 1 when the window whose top left corner is at `sums` in the integral
    // image, and whose normalising rectangle's squares add up to `squareSum`,
    // passes the first `stageCount` stages, -1 when it is flat, otherwise
    // minus the index of the stage that refused it.
    int Evaluate(const int* sums, unsigned squareSum, size_t stageCount) const;
    cv::Rect Found(int x, int y) const;

    const TIVFaceCascade& m_cascade;
    const float m_fScale;
    cv::Mat m_small;   // the image at this scale; its integral is made band by band as the search runs
    int m_nStep = 2;
    cv::Size m_positions;   // window positions across and down
    int m_nRowEnd = 0;      // rows from here on are not searched
    cv::Size m_found;       // a window's size in the image's pixels
    cv::Rect m_normRect;    // the rectangle of a window whose spread normalises features
    int m_norm[4];          // its corners
    double m_fNormArea = 0;
    std::vector<Probe> m_probes;
    bool m_bWhole = false;
};

#include "ProtoCandidates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "ProtoHaarProposals.h"
#include "ProtoLbpCascade.h"
#include "host/TIVFaceCascade.h"

namespace {

const char* const kHaar = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";
const char* const kLbp = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";
const char* const kLbpImproved = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml";

// Today's settings of the host's search.
constexpr double kScaleStep = 1.2;
constexpr int kMinNeighbours = 5;
constexpr double kGroupEps = 0.2;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "proto: %s\n", message.c_str());
    std::exit(1);
}

// The host's smallest face: a 24th of the long side, never under 24 pixels.
int SmallestFace(cv::Size image) { return std::max(24, std::max(image.width, image.height) / 24); }

bool Before(const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
}

std::vector<cv::Rect> Grouped(std::vector<cv::Rect> windows, int neighbours) {
    std::sort(windows.begin(), windows.end(), Before);
    TIVFaceCascade::Group(windows, neighbours, kGroupEps);
    return windows;
}

std::shared_ptr<TIVFaceCascade> HostCascade(const char* path) {
    std::shared_ptr<TIVFaceCascade> cascade = TIVFaceCascade::Load(path);
    if (!cascade) Fail(std::string("cannot load ") + path);
    return cascade;
}

std::shared_ptr<cv::CascadeClassifier> OpenCvCascade(const char* path) {
    auto classifier = std::make_shared<cv::CascadeClassifier>(path);
    if (classifier->empty()) Fail(std::string("cannot load ") + path);
    return classifier;
}

// The host's search as it runs today, on one thread.
ProtoCandidate HaarToday() {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {"haar-today", [cascade](const cv::Mat& grey) {
                const int smallest = SmallestFace(grey.size());
                const std::vector<float> scales = cascade->Scales(grey.size(), kScaleStep, {smallest, smallest});
                std::vector<cv::Rect> windows;
                cascade->Candidates(grey, scales, 0, scales.size(), &windows);
                return Grouped(windows, kMinNeighbours);
            }};
}

// OpenCV's own detectMultiScale of the cascade at `path`, with today's scale
// step and smallest face and `neighbours` as its grouping threshold.
ProtoCandidate OpenCv(const std::string& name, const char* path, int neighbours) {
    const std::shared_ptr<cv::CascadeClassifier> classifier = OpenCvCascade(path);
    return {name, [classifier, neighbours](const cv::Mat& grey) {
                const int smallest = SmallestFace(grey.size());
                std::vector<cv::Rect> faces;
                classifier->detectMultiScale(grey, faces, kScaleStep, neighbours, 0, cv::Size(smallest, smallest));
                return faces;
            }};
}

std::shared_ptr<ProtoLbpCascade> LbpCascade(const char* path) {
    std::shared_ptr<ProtoLbpCascade> cascade = ProtoLbpCascade::Load(path);
    if (!cascade) Fail(std::string("cannot load ") + path);
    return cascade;
}

// `windows` found in an image `factor` times the search image's size, in the
// search image's pixels.
std::vector<cv::Rect> Enlarged(const std::vector<cv::Rect>& windows, double factor) {
    std::vector<cv::Rect> out;
    for (const cv::Rect& r : windows)
        out.emplace_back(cvRound(r.x * factor), cvRound(r.y * factor), cvRound(r.width * factor),
                         cvRound(r.height * factor));
    return out;
}

// The search image with its long side at `longSide` (as it is when not larger).
cv::Mat Reduced(const cv::Mat& grey, int longSide, double* factor) {
    const int side = std::max(grey.cols, grey.rows);
    if (side <= longSide) {
        *factor = 1;
        return grey;
    }
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), static_cast<double>(longSide) / side, static_cast<double>(longSide) / side,
               cv::INTER_AREA);
    *factor = static_cast<double>(grey.cols) / small.cols;
    return small;
}

// A cheaper schedule of today's Haar search: the search image reduced to
// `longSide`, `scaleStep` between window sizes, the smallest face a
// `perMinFace`th of the long side (of the reduced image, never under the
// trained window), `neighbours` to confirm a face.
struct HaarSchedule {
    int longSide;
    double scaleStep;
    int perMinFace;
    int neighbours;
};

ProtoCandidate Haar(const std::string& name, HaarSchedule schedule) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, schedule](const cv::Mat& grey) {
                double factor = 1;
                const cv::Mat small = Reduced(grey, schedule.longSide, &factor);
                const int smallest = std::max(cascade->Window().width,
                                              std::max(small.cols, small.rows) / schedule.perMinFace);
                const std::vector<float> scales =
                    cascade->Scales(small.size(), schedule.scaleStep, {smallest, smallest});
                std::vector<cv::Rect> windows;
                cascade->Candidates(small, scales, 0, scales.size(), &windows);
                return Enlarged(Grouped(windows, schedule.neighbours), factor);
            }};
}

// Today's factors from a window of `smallest` up.
std::vector<float> TodaysFactors(const TIVFaceCascade& cascade, const cv::Mat& grey, int smallest) {
    return cascade.Scales(grey.size(), kScaleStep, {smallest, smallest});
}

// Ungrouped windows of `cascade` in `grey` at `factors`, every level searched
// at a step of 2 of its own pixels: a factor f of 2 or more is searched as f / 2^k in the image halved k times
// (the host steps by 1 from a factor of 2 on, four times the windows).
std::vector<cv::Rect> HaarEveryStepTwo(const TIVFaceCascade& cascade, const cv::Mat& grey,
                                       const std::vector<float>& factors, float stepTwoBelow = 1e9f) {
    std::vector<cv::Rect> all;
    std::vector<cv::Mat> octaves = {grey};
    for (const float factor : factors) {
        size_t k = 0;
        while (factor < stepTwoBelow && factor / static_cast<float>(1 << k) >= 2.f) ++k;
        while (octaves.size() <= k) {
            cv::Mat half;
            cv::resize(octaves.back(), half, cv::Size((octaves.back().cols + 1) / 2, (octaves.back().rows + 1) / 2), 0,
                       0, cv::INTER_AREA);
            octaves.push_back(half);
        }
        const std::vector<float> level = {factor / static_cast<float>(1 << k)};
        std::vector<cv::Rect> windows;
        cascade.Candidates(octaves[k], level, 0, 1, &windows);
        const std::vector<cv::Rect> back = Enlarged(windows, static_cast<double>(grey.cols) / octaves[k].cols);
        all.insert(all.end(), back.begin(), back.end());
    }
    return all;
}

ProtoCandidate HaarStepTwo(const std::string& name, int perMinFace, int neighbours) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, perMinFace, neighbours](const cv::Mat& grey) {
                const int smallest = std::max(24, std::max(grey.cols, grey.rows) / perMinFace);
                return Grouped(HaarEveryStepTwo(*cascade, grey, TodaysFactors(*cascade, grey, smallest)), neighbours);
            }};
}

// Today's factors from a `perMinFace`th of the long side up; those under
// `stepTwoBelow` at a step of 2 level pixels (the half image's levels), the
// rest as today; grouped as today, or with `confirm` the windows are only
// proposals for today's search around them.
ProtoCandidate HaarMixed(const std::string& name, int perMinFace, float stepTwoBelow, bool confirm,
                         int clusterSize = 1);

// The regions today's search confirms faces in: each proposal widened by
// kMargin of its size on every side, within the image, overlapping regions
// joined (a window is then searched once).
constexpr double kMargin = 0.6;
std::vector<cv::Rect> Regions(const std::vector<cv::Rect>& proposals, cv::Size image) {
    std::vector<cv::Rect> regions;
    for (const cv::Rect& p : proposals) {
        const int m = cvRound(p.width * kMargin);
        cv::Rect region = cv::Rect(p.x - m, p.y - m, p.width + 2 * m, p.height + 2 * m) & cv::Rect(cv::Point(), image);
        // Join every region it meets, again until it meets none.
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t j = 0; j < regions.size(); ++j)
                if ((regions[j] & region).area() > 0) {
                    region |= regions[j];
                    regions.erase(regions.begin() + static_cast<long>(j));
                    joined = true;
                    break;
                }
        }
        regions.push_back(region);
    }
    return regions;
}

// Today's search (its factors, levels, steps, grouping) run only in the
// regions around `proposals`, at the factors whose window lies within
// kSizeRange of some proposal's size in that region. Each level is made from
// the whole image as today's search makes it, and only the region's part of
// it searched, at factor 1 (a step of 2) from an even corner; at the factors
// searched with a step of 1 the part is searched four times, from each corner
// one pixel apart. The windows are then today's windows of the region (a few
// more where a skip after a refused window falls differently).
constexpr double kSizeRange = 1.5;
std::vector<cv::Rect> RegionWindows(const TIVFaceCascade& cascade, const cv::Mat& grey,
                                    const std::vector<cv::Rect>& proposals, const std::vector<float>& today) {
    const std::vector<cv::Rect> regions = Regions(proposals, grey.size());
    const cv::Size window = cascade.Window();
    const std::vector<float> one = {1.f};
    std::vector<cv::Rect> windows;
    cv::Mat level;
    for (const float factor : today) {
        const double size = window.width * factor;
        std::vector<cv::Rect> used;
        for (const cv::Rect& region : regions)
            if (std::any_of(proposals.begin(), proposals.end(), [&](const cv::Rect& p) {
                    return (p & region) == p && size <= p.width * kSizeRange && size * kSizeRange >= p.width;
                }))
                used.push_back(region);
        if (used.empty()) continue;
        cv::resize(grey, level, cv::Size(cvRound(grey.cols / factor), cvRound(grey.rows / factor)), 1. / factor,
                   1. / factor, cv::INTER_LINEAR_EXACT);
        const int step = factor >= 2 ? 1 : 2;
        const cv::Size found(cvRound(window.width * factor), cvRound(window.height * factor));
        for (const cv::Rect& region : used) {
            const int x0 = static_cast<int>(region.x / factor) / 2 * 2, y0 = static_cast<int>(region.y / factor) / 2 * 2;
            const int x1 = cvCeil(region.br().x / factor), y1 = cvCeil(region.br().y / factor);
            for (int dy = 0; dy < 3 - step; ++dy)
                for (int dx = 0; dx < 3 - step; ++dx) {
                    const cv::Rect part =
                        cv::Rect(cv::Point(x0 + dx, y0 + dy), cv::Point(x1, y1)) & cv::Rect(cv::Point(), level.size());
                    if (part.width < window.width || part.height < window.height) continue;
                    std::vector<cv::Rect> hits;
                    cascade.Candidates(level(part), one, 0, 1, &hits);
                    for (const cv::Rect& r : hits)
                        windows.push_back(cv::Rect(cvRound((r.x + part.x) * factor), cvRound((r.y + part.y) * factor),
                                                   found.width, found.height) &
                                          cv::Rect(cv::Point(), grey.size()));
                }
        }
    }
    return windows;
}

std::vector<cv::Rect> ConfirmedByHaar(const TIVFaceCascade& cascade, const cv::Mat& grey,
                                      const std::vector<cv::Rect>& proposals) {
    const int smallest = SmallestFace(grey.size());
    return Grouped(RegionWindows(cascade, grey, proposals, cascade.Scales(grey.size(), kScaleStep, {smallest, smallest})),
                   kMinNeighbours);
}

// Today's search (from a `perMinFace`th of the long side) at every `every`th
// factor from the `phase`th on over the whole image, the other factors only
// around the windows found there; all windows grouped as today. A face whose windows reach some
// searched factor keeps every window today's search gives it.
// With `thin`, the searched factors from 2 on are searched at a step of 2
// (HaarEveryStepTwo) and their windows are proposals only: those factors are
// searched again around them, as the others are.
ProtoCandidate Interleaved(const std::string& name, int perMinFace, size_t every, size_t phase, bool thin) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, perMinFace, every, phase, thin](const cv::Mat& grey) {
                const int smallest = std::max(24, std::max(grey.cols, grey.rows) / perMinFace);
                const std::vector<float> scales = cascade->Scales(grey.size(), kScaleStep, {smallest, smallest});
                std::vector<cv::Rect> windows, proposals;
                std::vector<float> others, thinned;
                for (size_t i = 0; i < scales.size(); ++i) {
                    if (i % every != phase) others.push_back(scales[i]);
                    else if (thin && scales[i] >= 2.f) thinned.push_back(scales[i]);
                    else cascade->Candidates(grey, scales, i, 1, &windows);
                }
                proposals = HaarEveryStepTwo(*cascade, grey, thinned);
                proposals.insert(proposals.end(), windows.begin(), windows.end());
                others.insert(others.end(), thinned.begin(), thinned.end());
                std::sort(others.begin(), others.end());
                const std::vector<cv::Rect> more = RegionWindows(*cascade, grey, proposals, others);
                windows.insert(windows.end(), more.begin(), more.end());
                return Grouped(windows, kMinNeighbours);
            }};
}

// Proposals by the step-two search grouped at `proposalNeighbours` (0: every
// window), confirmed by today's search around them.
ProtoCandidate StepTwoThenHaar(const std::string& name, int perMinFace, int proposalNeighbours) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, perMinFace, proposalNeighbours](const cv::Mat& grey) {
                const int smallest = std::max(24, std::max(grey.cols, grey.rows) / perMinFace);
                std::vector<cv::Rect> proposals = HaarEveryStepTwo(*cascade, grey, TodaysFactors(*cascade, grey, smallest));
                if (proposalNeighbours > 0) proposals = Grouped(proposals, proposalNeighbours);
                return ConfirmedByHaar(*cascade, grey, proposals);
            }};
}

// Today's own windows as proposals: what confirming in regions alone loses.
ProtoCandidate TodayThenHaar() {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {"today-p0+haar", [cascade](const cv::Mat& grey) {
                const int smallest = SmallestFace(grey.size());
                const std::vector<float> scales = cascade->Scales(grey.size(), kScaleStep, {smallest, smallest});
                std::vector<cv::Rect> windows;
                cascade->Candidates(grey, scales, 0, scales.size(), &windows);
                return ConfirmedByHaar(*cascade, grey, windows);
            }};
}

// Proposals by our LBP evaluator at a step of `step` level pixels, grouped at
// `proposalNeighbours` (0: every window), confirmed by today's search around them.
ProtoCandidate LbpThenHaar(const std::string& name, int step, int proposalNeighbours) {
    const std::shared_ptr<ProtoLbpCascade> lbp = LbpCascade(kLbp);
    const std::shared_ptr<TIVFaceCascade> haar = HostCascade(kHaar);
    return {name, [lbp, haar, step, proposalNeighbours](const cv::Mat& grey) {
                std::vector<cv::Rect> proposals;
                lbp->Candidates(grey, lbp->Scales(grey.size(), kScaleStep, SmallestFace(grey.size())), &proposals, step);
                if (proposalNeighbours > 0) proposals = Grouped(proposals, proposalNeighbours);
                return ConfirmedByHaar(*haar, grey, proposals);
            }};
}

// Proposals by the first `stages` stages of today's cascade at today's factors
// on a grid of `step` level pixels, confirmed by today's search around them.
ProtoCandidate StagesThenHaar(const std::string& name, int stages, int step) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, stages, step](const cv::Mat& grey) {
                const int smallest = SmallestFace(grey.size());
                std::vector<cv::Rect> proposals;
                HaarProposals(*cascade, grey, cascade->Scales(grey.size(), kScaleStep, {smallest, smallest}), stages,
                              step, &proposals);
                return ConfirmedByHaar(*cascade, grey, proposals);
            }};
}

// The windows of `windows` whose cluster (as grouping makes them) holds at
// least `size` windows. The likeness is the host's grouping's, which keeps
// it private.
std::vector<cv::Rect> InClusters(const std::vector<cv::Rect>& windows, int size) {
    if (size <= 1) return windows;
    std::vector<int> labels;
    const int classes = cv::partition(windows, labels, [](const cv::Rect& a, const cv::Rect& b) {
        const double delta = kGroupEps * (std::min(a.width, b.width) + std::min(a.height, b.height)) * 0.5;
        return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta &&
               std::abs(a.br().x - b.br().x) <= delta && std::abs(a.br().y - b.br().y) <= delta;
    });
    std::vector<int> members(classes, 0);
    for (const int label : labels) ++members[label];
    std::vector<cv::Rect> kept;
    for (size_t i = 0; i < windows.size(); ++i)
        if (members[labels[i]] >= size) kept.push_back(windows[i]);
    return kept;
}

ProtoCandidate HaarMixed(const std::string& name, int perMinFace, float stepTwoBelow, bool confirm,
                         int clusterSize) {
    const std::shared_ptr<TIVFaceCascade> cascade = HostCascade(kHaar);
    return {name, [cascade, perMinFace, stepTwoBelow, confirm, clusterSize](const cv::Mat& grey) {
                const int smallest = std::max(24, std::max(grey.cols, grey.rows) / perMinFace);
                const std::vector<cv::Rect> windows = HaarEveryStepTwo(*cascade, grey, TodaysFactors(*cascade, grey, smallest), stepTwoBelow);
                return confirm ? ConfirmedByHaar(*cascade, grey, InClusters(windows, clusterSize))
                               : Grouped(windows, kMinNeighbours);
            }};
}

// Our own LBP evaluator with today's scale step and smallest face.
ProtoCandidate Lbp(const std::string& name, const char* path, int neighbours) {
    const std::shared_ptr<ProtoLbpCascade> cascade = LbpCascade(path);
    return {name, [cascade, neighbours](const cv::Mat& grey) {
                std::vector<cv::Rect> windows;
                cascade->Candidates(grey, cascade->Scales(grey.size(), kScaleStep, SmallestFace(grey.size())), &windows);
                return Grouped(windows, neighbours);
            }};
}

}  // namespace

std::vector<ProtoCandidate> AllCandidates() {
    std::vector<ProtoCandidate> all = {HaarToday(), OpenCv("ocv-haar", kHaar, kMinNeighbours)};
    for (const int neighbours : {2, 3, 5}) {
        all.push_back(OpenCv("ocv-lbp-n" + std::to_string(neighbours), kLbp, neighbours));
        all.push_back(OpenCv("ocv-lbp-improved-n" + std::to_string(neighbours), kLbpImproved, neighbours));
    }
    for (const int neighbours : {2, 3}) all.push_back(Lbp("lbp-n" + std::to_string(neighbours), kLbp, neighbours));
    all.push_back(Haar("haar-480-n5", {480, 1.2, 24, 5}));
    all.push_back(Haar("haar-480-n4", {480, 1.2, 24, 4}));
    all.push_back(Haar("haar-480-n3", {480, 1.2, 24, 3}));
    all.push_back(Haar("haar-step1.3-n3", {640, 1.3, 24, 3}));
    all.push_back(Haar("haar-step1.3-n4", {640, 1.3, 24, 4}));
    all.push_back(Haar("haar-400-n3", {400, 1.2, 24, 3}));
    all.push_back(Haar("haar-min16-n5", {640, 1.2, 16, 5}));
    all.push_back(Haar("haar-min18-n5", {640, 1.2, 18, 5}));
    all.push_back(Haar("haar-min20-n5", {640, 1.2, 20, 5}));
    all.push_back(Haar("haar-min16-step1.3-n3", {640, 1.3, 16, 3}));
    for (const int neighbours : {2, 3, 4, 5}) {
        all.push_back(HaarStepTwo("haar-step2-n" + std::to_string(neighbours), 24, neighbours));
        all.push_back(HaarStepTwo("haar-min16-step2-n" + std::to_string(neighbours), 16, neighbours));
    }
    for (const int neighbours : {0, 1, 2}) {
        all.push_back(StepTwoThenHaar("step2-p" + std::to_string(neighbours) + "+haar", 24, neighbours));
        all.push_back(StepTwoThenHaar("min16-step2-p" + std::to_string(neighbours) + "+haar", 16, neighbours));
    }
    all.push_back(TodayThenHaar());
    for (const int step : {2, 3, 4})
        for (const int neighbours : {0, 1})
            all.push_back(LbpThenHaar("lbp-s" + std::to_string(step) + "-p" + std::to_string(neighbours) + "+haar",
                                      step, neighbours));
    for (const int step : {3, 4, 6})
        for (const int stages : {4, 7, 10})
            all.push_back(StagesThenHaar("haar" + std::to_string(stages) + "-s" + std::to_string(step) + "+haar",
                                         stages, step));
    for (const int per : {16, 20, 24})
        for (const float below : {2.5f, 3.0f, 4.0f})
            for (const bool confirm : {false, true})
                all.push_back(HaarMixed("min" + std::to_string(per) + "-step2-under" + std::to_string(below).substr(0, 3) +
                                            (confirm ? "+haar" : ""),
                                        per, below, confirm));
    for (const int per : {16, 24})
        for (const int cluster : {2, 3})
            all.push_back(HaarMixed("min" + std::to_string(per) + "-step2-c" + std::to_string(cluster) + "+haar", per,
                                    1e9f, true, cluster));
    for (const int per : {16, 20, 24})
        for (const size_t every : {2, 3})
            for (size_t phase = 0; phase < every; ++phase)
                for (const bool thin : {false, true})
                    all.push_back(Interleaved("every" + std::to_string(every) + "." + std::to_string(phase) +
                                                  (thin ? "-thin" : "") + "-min" + std::to_string(per) + "+haar",
                                              per, every, phase, thin));
    return all;
}

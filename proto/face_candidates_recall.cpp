// proto_face_recall: recall and false positives of every prototype face search
// on the labelled face set, one line per candidate, then (with --verbose) the
// missed faces and false positives of each, in search-image pixels.
// Usage: proto_face_recall SET_DIR [--only NAME] [--verbose]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ProtoCandidates.h"
#include "ProtoFaceSet.h"

namespace {

// Two 100 x 100 boxes shifted sideways by 40 overlap by 6000 / 14000 = 0.43 and match; shifted by
// 45 they reach only 5500 / 14500 = 0.38 and do not.
constexpr double kIou = 0.4;   // as scripts/face-recall matches

void PrintBoxes(const char* what, const std::string& photo, const std::vector<cv::Rect2d>& boxes) {
    for (const cv::Rect2d& b : boxes)
        std::printf("    %s %s %.0f,%.0f,%.0f,%.0f\n", what, photo.c_str(), b.x, b.y, b.width, b.height);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: proto_face_recall SET_DIR [--only NAME] [--verbose]\n");
        return 2;
    }
    std::string only;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        // Takes the following argument as the name. An --only at the very end has none and is
        // ignored, as is any unknown option.
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
    }
    cv::setNumThreads(1);
    const std::vector<ProtoPhoto> photos = ReadFaceSet(argv[1]);
    std::printf("%-34s %8s %8s %8s %8s %6s\n", "candidate", "labelled", "detected", "matched", "recall", "false+");
    for (const ProtoCandidate& candidate : AllCandidates()) {
        // The name must match exactly; one that fits no candidate leaves just the heading.
        if (!only.empty() && candidate.name != only) continue;
        ProtoScore total;
        std::vector<std::string> lines;
        for (const ProtoPhoto& photo : photos) {
            std::vector<cv::Rect2d> missed;
            std::vector<cv::Rect> falsePositives;
            const ProtoScore score = ScoreFaces(photo, candidate.search(photo.search), kIou, &missed, &falsePositives);
            // Counts are pooled over the photos, so each face weighs the same: 1 of 1 and 3 of 9
            // give 4 / 10 = 40%, not the mean of the two rates.
            total.labelled += score.labelled;
            total.detected += score.detected;
            total.matched += score.matched;
            // Boxes are printed as each photo is scored, so they stand above their candidate's
            // summary line.
            if (verbose) {
                PrintBoxes("missed", photo.name, missed);
                PrintBoxes("false+", photo.name, std::vector<cv::Rect2d>(falsePositives.begin(), falsePositives.end()));
            }
        }
        std::printf("%-34s %8d %8d %8d %7.1f%% %6d\n", candidate.name.c_str(), total.labelled, total.detected,
                    total.matched, 100.0 * total.matched / total.labelled, total.FalsePositives());
    }
    return 0;
}

#include "cli/PlexaProgress.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TIVLoggerUtility.h"

namespace {

std::atomic<int> gVerbosity{0};
std::atomic<bool> gQuiet{false};

// The controller's stage timing lines and the names the tool shows for them.
struct Stage {
    const char* line;
    const char* name;
};
const Stage kStages[] = {
    {"CoreMsg:Time Profiling: Ranking = ", "decoding and ranking"},
    {"CoreMsg:Time Profiling: ROI Selection = ", "regions of interest"},
    {"CoreMsg:Time Profiling: Placement = ", "layout"},
    {"CoreMsg:Time Profiling: Stitching = ", "stitching"},
};

void ReportStage(const char* line) {
    for (const Stage& stage : kStages) {
        const size_t length = std::strlen(stage.line);
        if (std::strncmp(line, stage.line, length) == 0) {
            std::fprintf(stderr, "plexa: %-21s %9.1f ms\n", stage.name, std::atof(line + length));
            return;
        }
    }
}

void Route(int, const char* tag, const char* line) {
    if (!gQuiet) ReportStage(line);
    const int verbosity = gVerbosity;
    const bool exception = std::strncmp(line, "CoreException:", 14) == 0;
    if (verbosity >= 2 || (verbosity == 1 && exception)) std::fprintf(stderr, "%s: %s\n", tag, line);
}

}  // namespace

void PlexaProgress::Install(int verbosity, bool quiet) {
    gVerbosity = verbosity;
    gQuiet = quiet;
    TIVSetLogSink(Route);
}

void PlexaProgress::Uninstall() { TIVSetLogSink(nullptr); }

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
    const char* name = nullptr;
    double ms = 0;
    if (PlexaStageLine(line, name, ms)) std::fprintf(stderr, "plexa: %-21s %9.1f ms\n", name, ms);
}

void Route(int, const char* tag, const char* line) {
    if (!gQuiet) ReportStage(line);
    const int verbosity = gVerbosity;
    const bool exception = std::strncmp(line, "CoreException:", 14) == 0;
    if (verbosity >= 2 || (verbosity == 1 && exception)) std::fprintf(stderr, "%s: %s\n", tag, line);
}

}  // namespace

bool PlexaStageLine(const char* line, const char*& name, double& ms) {
    for (const Stage& stage : kStages) {
        const size_t length = std::strlen(stage.line);
        if (std::strncmp(line, stage.line, length) == 0) {
            name = stage.name;
            ms = std::atof(line + length);
            return true;
        }
    }
    return false;
}

void PlexaProgress::Install(int verbosity, bool quiet) {
    gVerbosity = verbosity;
    gQuiet = quiet;
    TIVSetLogSink(Route);
}

void PlexaProgress::Uninstall() { TIVSetLogSink(nullptr); }

/*
 * Filters the engine's log lines into what the tool prints on standard error. Install stores the
 * verbosity and the quiet flag, then makes Route the log sink. Route hands each line to
 * EngineFailure, then to the stage and damage reporters unless quiet, and last echoes it raw if
 * the verbosity allows. PlexaStageLine does the stage matching and works without the sink too.
 */
#include "cli/PlexaProgress.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "cli/EngineFailure.h"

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

// One warning line per damaged photo the decoder names, however often it is decoded.
void ReportDamage(const char* line) {
    static const char kDamaged[] = "CoreException:NativeHost: photo ";
    static const char kEnd[] = " is damaged or cut short";
    if (std::strncmp(line, kDamaged, sizeof kDamaged - 1) != 0) return;
    const char* end = std::strstr(line, kEnd);
    if (!end) return;
    // The text between the two markers is the path: "CoreException:NativeHost: photo /a/b.jpg is
    // damaged or cut short" gives /a/b.jpg. sizeof counts the closing NUL, hence the - 1.
    const std::string path(line + sizeof kDamaged - 1, end);
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert reports false for a path already in the set, so a photo decoded twice warns once per
    // process.
    if (reported.insert(path).second)
        std::fprintf(stderr, "plexa: warning: photo '%s' is damaged or cut short: its missing part is grey\n",
                     path.c_str());
}

void Route(int, const char* tag, const char* line) {
    EngineFailure::Note(line);
    if (!gQuiet) {
        ReportStage(line);
        ReportDamage(line);
    }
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
            // The prefix ends where the number starts, so "CoreMsg:Time Profiling: Placement =
            // 12.5" gives 12.5. Without a match, name and ms stay untouched.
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

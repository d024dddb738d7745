// plexa_soak: many collages made, edited, saved, loaded and ended in one
// process through the native host, with seeded random photos, canvas sizes,
// pixel formats and switches. Passes (exit 0) when every answer was one its
// call may get, resident memory after the last collage is within the allowed
// growth of its value after the first 50, and every collage left no thread and
// no file descriptor behind.
//
//   plexa_soak [--collages N] [--edits N] [--seed S] [--photos DIR] [--work DIR]
//              [--rss-limit PERCENT]     negative: report the growth without judging it
//              [--allocator fixed|default] [--trace N]   figures every N collages
//
// Memory is judged with glibc's mmap threshold fixed at its initial 128 KiB
// ("fixed", the default). Left to adjust itself ("default"), the threshold
// rises to the size of the largest photo buffer freed, after which such buffers
// come from the arenas of the engine's worker threads, and each arena keeps up
// to 64 MiB of freed memory resident: resident memory then climbs towards that
// bound while the memory in use stays flat, which would hide a real leak's growth.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ProcessFigures.h"
#include "SoakCollage.h"
#include "core/TIVLoggerUtility.h"
#include "host/TIVNativeHost.h"
#include "pixel/TIVHostServices.h"

namespace {

struct SoakOptions {
    int collages = 500;
    int edits = 10;
    unsigned seed = 1;
    std::string photos = "/usr/share/doc/opencv-doc/examples/data";
    std::string work = "/tmp";
    double rssLimitPercent = 10.0;
    bool fixedThreshold = true;
    int trace = 0;
};

// The collage after which the reference memory figure is taken.
constexpr int kReferenceCollage = 50;
// glibc's initial mmap threshold, kept for the whole run with "fixed".
constexpr int kMmapThresholdBytes = 128 * 1024;
// How long an ended collage's worker threads may take to finish.
constexpr int kThreadEndPolls = 10000;
constexpr unsigned kThreadEndPollUs = 1000;

void DropLine(int, const char*, const char*) {}

bool ParseOptions(int argc, char** argv, SoakOptions& options) {
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string name = argv[k], value = argv[k + 1];
        if (name == "--collages") options.collages = std::atoi(value.c_str());
        else if (name == "--edits") options.edits = std::atoi(value.c_str());
        else if (name == "--seed") options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (name == "--photos") options.photos = value;
        else if (name == "--work") options.work = value;
        else if (name == "--rss-limit") options.rssLimitPercent = std::atof(value.c_str());
        else if (name == "--trace") options.trace = std::atoi(value.c_str());
        else if (name == "--allocator" && (value == "fixed" || value == "default"))
            options.fixedThreshold = value == "fixed";
        else return false;
    }
    return argc % 2 == 1 && options.collages >= 1 && options.edits >= 0 && options.trace >= 0;
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The JPEG and PNG photos of `folder`, sorted so that a seed picks the same ones everywhere.
std::vector<std::string> PhotosIn(const std::string& folder) {
    std::vector<std::string> photos;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return photos;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (EndsWith(name, ".jpg") || EndsWith(name, ".png")) photos.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(photos.begin(), photos.end());
    return photos;
}

// Threads still running beyond `baseline` once an ended collage's workers had time to finish.
int ThreadsLeft(int baseline) {
    for (int poll = 0; poll < kThreadEndPolls; ++poll) {
        if (ProcessFigures::Now().threads <= baseline) return 0;
        usleep(kThreadEndPollUs);
    }
    return ProcessFigures::Now().threads - baseline;
}

// A sanitizer's allocator reports nothing in use, so no heap figure is shown then.
void PrintFigures(const std::string& when, const ProcessFigures& figures) {
    std::printf("%s: resident %ld kB", when.c_str(), figures.residentKb);
    if (figures.heapInUseKb > 0) std::printf(", heap in use %ld kB", figures.heapInUseKb);
    std::printf(", threads %d, file descriptors %d\n", figures.threads, figures.descriptors);
}

void PrintAnswers(const SoakTally& tally) {
    std::printf("answers (code x times):\n");
    for (const auto& operation : tally.answers) {
        std::printf("  %-8s", operation.first.c_str());
        for (const auto& code : operation.second) std::printf("  %d x %d", code.first, code.second);
        std::printf("\n");
    }
    for (const std::string& fault : tally.faults) std::printf("unexpected: %s\n", fault.c_str());
}

double GrowthPercent(long from, long to) { return 100.0 * static_cast<double>(to - from) / static_cast<double>(from); }

}  // namespace

int main(int argc, char** argv) {
    SoakOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: plexa_soak [--collages N] [--edits N] [--seed S] [--photos DIR] [--work DIR] "
                     "[--rss-limit PERCENT] [--allocator fixed|default] [--trace N]\n");
        return 2;
    }
    const std::vector<std::string> photos = PhotosIn(options.photos);
    if (photos.empty()) {
        std::fprintf(stderr, "plexa_soak: no JPEG or PNG photos in %s\n", options.photos.c_str());
        return 2;
    }
    if (options.fixedThreshold) mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    TIVSetLogSink(DropLine);
    // OpenCV's own worker pool would outlive every collage and hide the
    // engine's threads in the count.
    cv::setNumThreads(0);
    TIVNativeHost host;
    TIVSetHostServices(&host);

    const ProcessFigures start = ProcessFigures::Now();
    const int referenceCollage = std::min(kReferenceCollage, options.collages);
    std::mt19937 random(options.seed);
    SoakTally tally;
    ProcessFigures reference = start;
    int threadLeaks = 0, descriptorLeaks = 0;
    for (int k = 1; k <= options.collages; ++k) {
        SoakCollage(random, photos, options.work, tally).Live(k, options.edits);
        host.ReleaseAll();
        threadLeaks += ThreadsLeft(start.threads) > 0;
        const ProcessFigures now = ProcessFigures::Now();
        descriptorLeaks += now.descriptors != start.descriptors;
        if (k == referenceCollage) reference = now;
        if (options.trace > 0 && k % options.trace == 0) PrintFigures("after " + std::to_string(k), now);
    }
    const ProcessFigures end = ProcessFigures::Now();
    TIVSetHostServices(nullptr);

    std::printf("plexa_soak: seed %u, %d collages of %d edits, %zu photos, %s mmap threshold\n", options.seed,
                options.collages, options.edits, photos.size(), options.fixedThreshold ? "fixed" : "self-adjusting");
    PrintFigures("at the start", start);
    PrintFigures("after " + std::to_string(referenceCollage), reference);
    PrintFigures("after " + std::to_string(options.collages), end);
    const double growth = GrowthPercent(reference.residentKb, end.residentKb);
    std::printf("growth after %d: resident %.1f %%", referenceCollage, growth);
    if (reference.heapInUseKb > 0)
        std::printf(", heap in use %.1f %%", GrowthPercent(reference.heapInUseKb, end.heapInUseKb));
    std::printf("\n");
    std::printf("collages that left a thread: %d, a file descriptor: %d\n", threadLeaks, descriptorLeaks);
    PrintAnswers(tally);

    const bool memoryHeld = options.rssLimitPercent < 0 || growth <= options.rssLimitPercent;
    const bool pass = memoryHeld && tally.faults.empty() && threadLeaks == 0 && descriptorLeaks == 0;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

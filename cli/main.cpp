// plexa: makes photo collages from the command line and edits saved ones.
// Exit codes: 0 done, 1 the work failed (a photo, the output, the engine),
// 2 the command line was wrong. Nothing is left half-written.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CollageInfoPrinter.h"
#include "cli/CollageJson.h"
#include "cli/CollageRun.h"
#include "cli/PlexaOptions.h"
#include "cli/PlexaProgress.h"
#include "cli/StudioLauncher.h"

namespace {

const char* const kSamplePhotoDir = "/usr/share/doc/opencv-doc/examples/data";
// Real photographs of the sample set, three of them with faces the cascade finds.
const char* const kDemoPhotos[] = {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg",
                                   "squirrel_cls.jpg", "leuvenA.jpg"};

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "plexa: %s\n", message.c_str());
    return code;
}

// A photo the engine can be asked to decode: an existing, readable, regular file.
bool CheckPhoto(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = "photo '" + path + "' does not exist";
        return false;
    }
    if (!S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0) {
        error = "photo '" + path + "' cannot be read";
        return false;
    }
    return true;
}

bool CheckPhotos(const std::vector<std::string>& photos, std::string& error) {
    for (const std::string& photo : photos)
        if (!CheckPhoto(photo, error)) return false;
    return true;
}

int Create(const PlexaOptions& options) {
    std::string error;
    if (!CheckPhotos(options.photos, error)) return Fail(1, error);
    CollageRun run;
    if (!run.Create(options, error) || !run.Save(options.output, error)) return Fail(1, error);
    if (options.json) std::fputs(CollageJson(options, run).c_str(), stdout);
    if (!options.quiet) std::fprintf(stderr, "plexa: wrote %s\n", options.output.c_str());
    return 0;
}

int Demo(PlexaOptions options) {
    for (const char* name : kDemoPhotos) options.photos.push_back(std::string(kSamplePhotoDir) + "/" + name);
    options.count = static_cast<int>(options.photos.size());
    std::string error;
    if (!CheckPhotos(options.photos, error))
        return Fail(1, error + " (the demo needs Debian's opencv-doc: run scripts/setup)");
    return Create(options);
}

int Info(const PlexaOptions& options) {
    std::string out, error;
    if (!DescribeCollage(options.file, options.json, out, error)) return Fail(1, error);
    std::fputs(out.c_str(), stdout);
    return 0;
}

// Loads a saved collage, decodes its photos again, applies one edit and writes
// the new collage over FILE (or to -o OUT). FILE is untouched on any failure.
int Edit(const PlexaOptions& options) {
    std::string error;
    std::vector<std::string> stored;
    if (!StoredPhotos(options.file, stored, error)) return Fail(1, error);
    if (!CheckPhotos(stored, error))
        return Fail(1, error + ": it moved or vanished since the collage was made ('" + options.file + "' is unchanged)");
    if (!CheckPhotos(options.photos, error)) return Fail(1, error);
    const std::string output = options.output.empty() ? options.file : options.output;
    CollageRun run;
    if (!run.Load(options.file, error) || !run.Edit(options, error) || !run.Save(output, error))
        return Fail(1, error);
    if (!options.quiet) std::fprintf(stderr, "plexa: wrote %s\n", output.c_str());
    return 0;
}

// The allocator policy of the tool, whose threads make and free buffers of
// megabytes in turn (decoded photos, scaled cells, the canvas, search levels):
// - Every arena keeps 16 MiB free at its top instead of giving it back at each
//   free. With glibc's default each thread grows its heap again with mprotect
//   and faults the pages in afresh, and those address-space changes stall every
//   other thread's page faults (stitching took 18 instead of 8 ms; the six
//   sample photos without faces 66 instead of 48 ms).
// - Two arenas instead of eight per core: each arena's top pad and freed
//   blocks stay resident, and with one per worker six 12 MP photos peaked at
//   172 MB instead of 139; one arena alone makes the threads wait for its lock.
void SetAllocatorPolicy() {
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_ARENA_MAX, 2);
}

}  // namespace

int main(int argc, char** argv) {
    SetAllocatorPolicy();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "serve") return LaunchStudio({args.begin() + 1, args.end()});
    PlexaOptions options;
    std::string error;
    if (!ParsePlexaCommandLine(args, options, error)) {
        std::fprintf(stderr, "plexa: %s\n%s", error.c_str(), PlexaUsage());
        return 2;
    }
    if (options.command == "help") {
        std::fputs(PlexaUsage(), stdout);
        return 0;
    }
    // Engine lines are routed from the first engine call on; info shows no progress.
    PlexaProgress::Install(options.verbosity, options.quiet || options.command == "info");
    if (options.command == "create") return Create(options);
    if (options.command == "demo") return Demo(options);
    if (options.command == "info") return Info(options);
    return Edit(options);
}

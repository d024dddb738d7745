// plexa: makes photo collages from the command line and edits saved ones.
// Exit codes: 0 done, 1 the work failed (a photo, the output, the engine),
// 2 the command line was wrong. Nothing is left half-written.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CollageInfoPrinter.h"
#include "cli/CollageJson.h"
#include "cli/CollageRun.h"
#include "cli/EditLock.h"
#include "cli/FileIdentity.h"
#include "cli/PlexaOptions.h"
#include "cli/PlexaProgress.h"
#include "cli/StudioLauncher.h"
#include "cli/TemporaryFile.h"
#include "host/TIVNativeHost.h"

namespace {

const char* const kSamplePhotoDir = "/usr/share/doc/opencv-doc/examples/data";
// Real photographs of the sample set, three of them with faces the cascade finds.
const char* const kDemoPhotos[] = {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg",
                                   "squirrel_cls.jpg", "leuvenA.jpg"};

// Where the tool's own messages go: standard error, or with -q a copy of it
// kept while standard error itself is silenced, so that only the error line
// is seen, whatever the libraries the tool uses print.
std::FILE* gMessages = stderr;

void SilenceAllButErrors() {
    const int kept = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE* messages = kept >= 0 ? fdopen(kept, "w") : nullptr;
    if (messages && null >= 0 && dup2(null, STDERR_FILENO) >= 0) gMessages = messages;
    if (null >= 0) close(null);
}

int Fail(int code, const std::string& message) {
    std::fprintf(gMessages, "plexa: %s\n", message.c_str());
    return code;
}

bool CheckPhotos(const std::vector<std::string>& photos, std::string& error) {
    for (const std::string& photo : photos)
        if (!FileIdentity::CheckReadable("photo", photo, error)) return false;
    return true;
}

// True when `output` is one of `photos`; `error` then says so.
bool OverwritesPhoto(const std::string& output, const std::vector<std::string>& photos, std::string& error) {
    for (const std::string& photo : photos) {
        if (!FileIdentity::Same(output, photo)) continue;
        error = "the output '" + output + "' is the photo '" + photo + "': give another output name";
        return true;
    }
    return false;
}

// The photos as the collage stores them: absolute, so it can be edited from any folder.
std::vector<std::string> AbsolutePhotos(const std::vector<std::string>& photos) {
    std::vector<std::string> absolute;
    for (const std::string& photo : photos) absolute.push_back(FileIdentity::Absolute(photo));
    return absolute;
}

int Create(PlexaOptions options) {
    std::string error;
    if (!CheckPhotos(options.photos, error)) return Fail(1, error);
    if (OverwritesPhoto(options.output, options.photos, error)) return Fail(1, error);
    if (!FileIdentity::CheckWritable(FileIdentity::Resolved(options.output), error)) return Fail(1, error);
    options.photos = AbsolutePhotos(options.photos);
    CollageRun run;
    if (!run.Create(options, error) || !run.Save(options.output, error)) return Fail(1, error);
    if (options.json) std::fputs(CollageJson(options, run).c_str(), stdout);
    if (!options.quiet) std::fprintf(gMessages, "plexa: wrote %s\n", options.output.c_str());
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
    if (!FileIdentity::CheckReadable("collage", options.file, error) ||
        !DescribeCollage(options.file, options.json, out, error))
        return Fail(1, error);
    std::fputs(out.c_str(), stdout);
    return 0;
}

// True when every position the edit names is one of the `shown` photos.
bool CheckPositions(const PlexaOptions& options, int shown, std::string& error) {
    for (int i = 0; i < options.positions; ++i) {
        if (options.numbers[i] < shown) continue;
        error = options.command + ": there is no photo at position " + std::to_string(options.numbers[i]) + " of '" +
                options.file + "': it shows " + std::to_string(shown) + " photos (positions 0 to " +
                std::to_string(shown - 1) + ")";
        return false;
    }
    return true;
}

// The checks of an edit's files before any work: the output must be writable
// and no photo of the collage; the new photo readable and not the collage.
bool CheckEditFiles(const PlexaOptions& options, const std::string& output, const std::vector<std::string>& stored,
                    std::string& error) {
    if (!CheckPhotos(stored, error)) {
        error += ": it moved or vanished since the collage was made ('" + options.file + "' is unchanged)";
        return false;
    }
    if (!CheckPhotos(options.photos, error)) return false;
    for (const std::string& photo : options.photos) {
        if (!FileIdentity::Same(photo, options.file)) continue;
        error = "the photo '" + photo + "' is the collage itself: a collage cannot show itself";
        return false;
    }
    std::vector<std::string> photos = stored;
    photos.insert(photos.end(), options.photos.begin(), options.photos.end());
    return !OverwritesPhoto(output, photos, error) && FileIdentity::CheckWritable(FileIdentity::Resolved(output), error);
}

// Loads a saved collage, decodes its photos again, applies one edit and writes
// the new collage over FILE (or to -o OUT). FILE is untouched on any failure.
// FILE stays locked from the first read to the last write, so that edits of
// one file at once are carried out one after another.
int Edit(PlexaOptions options) {
    std::string error;
    EditLock lock;
    if (!lock.Acquire(options.file, error)) return Fail(1, error);
    std::vector<std::string> stored;
    if (!StoredPhotos(options.file, stored, error)) return Fail(1, error);
    const std::string output = options.output.empty() ? options.file : options.output;
    if (!CheckPositions(options, static_cast<int>(stored.size()), error) ||
        !CheckEditFiles(options, output, stored, error))
        return Fail(1, error);
    options.photos = AbsolutePhotos(options.photos);
    CollageRun run;
    if (!run.Load(options.file, error) || !run.Edit(options, error) || !run.Save(output, error))
        return Fail(1, error);
    if (!options.quiet) std::fprintf(gMessages, "plexa: wrote %s\n", output.c_str());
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
    TIVNativeHost::RunLibrariesOnCallingThreads();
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
    if (options.quiet) SilenceAllButErrors();
    // Engine lines are routed from the first engine call on; info shows no progress.
    PlexaProgress::Install(options.verbosity, options.quiet || options.command == "info");
    TemporaryFile::WatchSignals();
    if (options.command == "create") return Create(options);
    if (options.command == "demo") return Demo(options);
    if (options.command == "info") return Info(options);
    return Edit(options);
}

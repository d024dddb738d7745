/*
 * Puts wrappers for the file-opening calls in front of the C library's and keeps one watch that
 * they all share. A wrapper looks up the next definition of its own name on its first call, then
 * goes through a helper that counts the call, forwards it and, after a successful first open, runs
 * the watch's action. A PathOpens object sets the shared state when built and clears it when
 * destroyed.
 */
#include "PathOpens.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// Guards the three variables below. It is released before the real open and before the action run,
// as either may take time or open files itself.
std::mutex gMutex;
std::string gPath;
int gCount = 0;
std::function<void()> gAfterFirstOpen;

// Counts an open of `path`; true when it is the watched path's first.
bool Counted(const char* path) {
    std::lock_guard<std::mutex> lock(gMutex);
    // An empty gPath means no watch. Paths are compared as text, so another spelling of the same
    // file is not counted, and openat's folder plays no part.
    if (gPath.empty() || !path || gPath != path) return false;
    return ++gCount == 1;
}

// Runs the action of the watch once the first open of its path succeeded.
void AfterOpen(bool first, bool succeeded) {
    if (!first || !succeeded) return;
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Taking the action out leaves the global empty, so it runs at most once. It also lets the
        // action run unlocked: an open inside it comes back to Counted, which would deadlock on a
        // mutex still held here.
        action.swap(gAfterFirstOpen);
    }
    if (action) action();
}

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT skips this program's own definition; finding the wrapper again would make it call
    // itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument, present only when the flags create a file.
mode_t ModeOf(int flags, va_list args) {
    // O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared; a plain non-zero test
    // would read a missing argument when a folder is opened.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);

// Counting comes before the call, so failed opens count too. After a failure AfterOpen returns at
// once, leaving errno as the real call set it.
int OpenThrough(OpenFunction next, const char* path, int flags, mode_t mode) {
    const bool first = Counted(path);
    const int fd = next(path, flags, mode);
    AfterOpen(first, fd >= 0);
    return fd;
}

int OpenAtThrough(OpenAtFunction next, int folder, const char* path, int flags, mode_t mode) {
    const bool first = Counted(path);
    const int fd = next(folder, path, flags, mode);
    AfterOpen(first, fd >= 0);
    return fd;
}

FILE* FopenThrough(FopenFunction next, const char* path, const char* mode) {
    const bool first = Counted(path);
    FILE* file = next(path, mode);
    AfterOpen(first, file != nullptr);
    return file;
}

}  // namespace

// Each wrapper under both of its names: the 64-bit forms are what code built
// for large files calls.
#define PLEXA_WRAP_OPEN(name)                                        \
    extern "C" int name(const char* path, int flags, ...) {          \
        va_list args;                                                \
        va_start(args, flags);                                       \
        const mode_t mode = ModeOf(flags, args);                     \
        va_end(args);                                                \
        static const OpenFunction next = Next<OpenFunction>(#name);  \
        return OpenThrough(next, path, flags, mode);                 \
    }
#define PLEXA_WRAP_OPENAT(name)                                              \
    extern "C" int name(int folder, const char* path, int flags, ...) {      \
        va_list args;                                                        \
        va_start(args, flags);                                               \
        const mode_t mode = ModeOf(flags, args);                             \
        va_end(args);                                                        \
        static const OpenAtFunction next = Next<OpenAtFunction>(#name);      \
        return OpenAtThrough(next, folder, path, flags, mode);               \
    }
#define PLEXA_WRAP_FOPEN(name)                                       \
    extern "C" FILE* name(const char* path, const char* mode) {      \
        static const FopenFunction next = Next<FopenFunction>(#name); \
        return FopenThrough(next, path, mode);                       \
    }

PLEXA_WRAP_OPEN(open)
PLEXA_WRAP_OPEN(open64)
PLEXA_WRAP_OPENAT(openat)
PLEXA_WRAP_OPENAT(openat64)
PLEXA_WRAP_FOPEN(fopen)
PLEXA_WRAP_FOPEN(fopen64)

PathOpens::PathOpens(const std::string& path, std::function<void()> afterFirstOpen) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPath = path;
    gCount = 0;
    gAfterFirstOpen = std::move(afterFirstOpen);
}

PathOpens::~PathOpens() {
    std::lock_guard<std::mutex> lock(gMutex);
    gPath.clear();
    gAfterFirstOpen = nullptr;
}

int PathOpens::Count() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCount;
}

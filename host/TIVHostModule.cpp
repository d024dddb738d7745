/*
 * Opens a shared library from the first candidate path that loads and looks up one symbol in it.
 * The handle is never closed, so the address returned stays valid.
 */
#include "host/TIVHostModule.h"

#include <climits>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "core/TIVLoggerUtility.h"

namespace {

// Absolute paths rather than the run path, which sanitizer runtimes that
// intercept dlopen do not honour.
std::vector<std::string> Candidates(const char* fileName) {
    std::vector<std::string> paths;
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    const std::string self = length > 0 ? std::string(program, static_cast<size_t>(length)) : "";
    // A program at /opt/app/bin/tool gives /opt/app/bin/../lib/. If the link cannot be read, self
    // is empty and the build directory alone is tried.
    if (self.find('/') != std::string::npos)
        paths.push_back(self.substr(0, self.find_last_of('/')) + "/../lib/" + fileName);
    paths.push_back(std::string(PLEXA_BUILD_LIBRARY_DIR) + "/" + fileName);
    return paths;
}

void* Open(const char* fileName) {
    for (const std::string& path : Candidates(fileName))
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    return nullptr;
}

}  // namespace

void* TIVHostModule::Entry(const char* fileName, const char* entry) {
    void* module = Open(fileName);
    void* address = module ? dlsym(module, entry) : nullptr;
    if (!address) {
        // dlerror tells of the latest failure, so after several candidates the log names the last
        // one.
        const char* reason = dlerror();
        TIVDebugMsgException("NativeHost: cannot load %s: %s", fileName, reason ? reason : "no entry point");
    }
    return address;
}

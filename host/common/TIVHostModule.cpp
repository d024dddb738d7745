#include "host/common/TIVHostModule.h"

#include <climits>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "core/TIVLoggerUtility.h"

namespace {

// The folder of the program or shared library this code is linked into, with
// a trailing '/'; empty when it cannot be told.
std::string OwnFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return "";
    std::string self = info.dli_fname;
    if (self.find('/') == std::string::npos) {
        // A program started through PATH is named without its folder.
        char program[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        self = length > 0 ? std::string(program, static_cast<size_t>(length)) : "";
    }
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? "" : self.substr(0, slash + 1);
}

// Absolute paths rather than the run path, which sanitizer runtimes that
// intercept dlopen do not honour: plexa/ beside an installed library, the
// modules' folder as seen from an installed program, and lib/ beside the
// folder of a program or library of the build tree.
std::vector<std::string> Candidates(const char* fileName) {
    const std::string folder = OwnFolder();
    if (folder.empty()) return {};
    return {folder + "plexa/" + fileName, folder + PLEXA_MODULES_FROM_PROGRAMS + "/" + fileName,
            folder + "../lib/" + fileName};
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
        const char* reason = dlerror();
        TIVDebugMsgException("NativeHost: cannot load %s: %s", fileName, reason ? reason : "no entry point");
    }
    return address;
}

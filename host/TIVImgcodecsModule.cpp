#include "host/TIVImgcodecsModule.h"

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "core/TIVLoggerUtility.h"

const char* const TIVImgcodecsModule::kFileName = "libplexa_imgcodecs.so";
const char* const TIVImgcodecsModule::kEntryName = "PlexaImgcodecsRead";

namespace {

// Where the module may be, by absolute path: lib/ beside the program's bin/
// (an installed or copied tree), then lib/ of the build that made the
// program. Absolute paths rather than the run path, which sanitizer runtimes
// that intercept dlopen do not honour.
std::vector<std::string> Candidates() {
    std::vector<std::string> paths;
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    const std::string self = length > 0 ? std::string(program, static_cast<size_t>(length)) : "";
    if (self.find('/') != std::string::npos)
        paths.push_back(self.substr(0, self.find_last_of('/')) + "/../lib/" + TIVImgcodecsModule::kFileName);
    paths.push_back(std::string(PLEXA_BUILD_LIBRARY_DIR) + "/" + TIVImgcodecsModule::kFileName);
    return paths;
}

void* OpenModule() {
    for (const std::string& path : Candidates())
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    return nullptr;
}

// The module is never unloaded: OpenCV and the libraries under it keep
// threads and process-wide state that do not survive being unmapped.
TIVImgcodecsModule::Entry LoadEntry() {
    void* module = OpenModule();
    void* entry = module ? dlsym(module, TIVImgcodecsModule::kEntryName) : nullptr;
    if (!entry) {
        const char* reason = dlerror();
        TIVDebugMsgException("NativeHost: cannot load %s: %s", TIVImgcodecsModule::kFileName,
                             reason ? reason : "no entry point");
        return nullptr;
    }
    return reinterpret_cast<TIVImgcodecsModule::Entry>(entry);
}

TIVImgcodecsModule::Entry LoadedEntry() {
    static std::once_flag loaded;
    static TIVImgcodecsModule::Entry entry = nullptr;
    std::call_once(loaded, [] { entry = LoadEntry(); });
    return entry;
}

}  // namespace

cv::Mat TIVImgcodecsModule::Read(const char* path) {
    const Entry entry = path ? LoadedEntry() : nullptr;
    cv::Mat bgr;
    if (entry && !entry(path, &bgr)) bgr.release();
    return bgr;
}

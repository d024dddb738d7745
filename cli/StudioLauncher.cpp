/*
 * Finds the studio beside the running executable and replaces this process with it. The argument
 * pointers refer into `words`, so that vector must stay unchanged until execv.
 */
#include "cli/StudioLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The folder this program was started from, with its trailing slash ("" when unknown).
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "";
    // readlink writes no terminating NUL, so the length bounds the string.
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.find_last_of('/') + 1);
}

}  // namespace

int LaunchStudio(const std::vector<std::string>& args) {
    const std::string studio = OwnFolder() + "plexa-studio";
    std::vector<std::string> words = {studio};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    execv(studio.c_str(), argv.data());
    // Reached only when execv failed, since on success it does not return.
    std::fprintf(stderr, "plexa: cannot start the studio '%s': %s\n", studio.c_str(), std::strerror(errno));
    return 1;
}

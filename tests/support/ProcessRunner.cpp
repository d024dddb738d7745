/*
 * Spawns a program with its output streams sent to two temporary files, waits for it, then reads
 * the files back and deletes them. The wait has to come before the reading, or the output could be
 * cut short.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TempFile(const char* stem) {
    char name[] = "/tmp/plexa-run-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    // The file made by mkstemp stays behind, empty, under the name without the stem; RunProcess
    // removes both.
    return std::string(name) + stem;
}
}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
    ProcessResult result;
    const std::string outPath = TempFile(".out"), errPath = TempFile(".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers borrow from program and args, which outlive the spawn; the list must end with a
    // null.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit through a signal has no exit status and gives -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    for (const std::string& path : {outPath, errPath}) {
        std::remove(path.c_str());
        // Cuts the four characters of ".out" or ".err" to get the mkstemp name, so a stem of
        // another length needs a change here.
        std::remove(path.substr(0, path.size() - 4).c_str());
    }
    return result;
}

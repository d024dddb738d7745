#include "cli/TemporaryFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char kMarker[] = ".plexa-";
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path a signal removes: written before `gArmed` is set, read only while it is.
char gPending[PATH_MAX];
volatile std::sig_atomic_t gArmed = 0;

// Runs once per signal (the action resets itself); the signal raised again is
// delivered when the handler returns and ends the process as it would have.
extern "C" void RemovePendingAndEnd(int signal) {
    if (gArmed) unlink(gPending);
    raise(signal);
}

void InstallRemovalOnce() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (int signal : kSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemovePendingAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The process id in a temporary name ".NAME.plexa-PID[.EXT]"; 0 for any other name.
pid_t WriterOf(const std::string& name) {
    const size_t marker = name.rfind(kMarker);
    if (name.empty() || name[0] != '.' || marker == std::string::npos || marker == 0) return 0;
    const size_t digits = marker + sizeof kMarker - 1;
    size_t end = digits;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == digits || end - digits > 9) return 0;
    if (end < name.size() && (name[end] != '.' || name.find('.', end + 1) != std::string::npos)) return 0;
    return static_cast<pid_t>(std::stol(name.substr(digits, end - digits)));
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TemporaryFile::TemporaryFile(std::string path) : m_path(std::move(path)) {
    InstallRemovalOnce();
    gArmed = 0;
    if (m_path.size() < sizeof gPending) {
        std::memcpy(gPending, m_path.c_str(), m_path.size() + 1);
        gArmed = 1;
    }
}

TemporaryFile::~TemporaryFile() {
    gArmed = 0;
    if (!m_bKept) std::remove(m_path.c_str());
}

void TemporaryFile::Kept() {
    gArmed = 0;
    m_bKept = true;
}

std::string TemporaryFile::NameBeside(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(folder.size());
    const size_t dot = base.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : base.substr(dot);
    return folder + "." + base + kMarker + std::to_string(getpid()) + extension;
}

void TemporaryFile::RemoveAbandoned(const std::string& target) {
    const std::string folder = FolderOf(target);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t writer = WriterOf(name);
        struct stat info;
        const std::string path = folder + name;
        if (writer > 0 && writer != getpid() && ProcessGone(writer) && lstat(path.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            unlink(path.c_str());
    }
    closedir(dir);
}

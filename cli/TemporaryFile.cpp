#include "cli/TemporaryFile.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

const char kMarker[] = ".plexa-";
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file a signal removes, if any. The watcher reads it under
// gLock, which a save also holds from the file's creation to its rename: the
// engine appends to the file by its name, which would make it again after a
// removal in between.
std::recursive_mutex gLock;
std::string gPending;
bool gArmed = false;

// The three signals, but those the process was started ignoring (nohup): they stay ignored.
sigset_t WatchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kSignals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&signals, signal);
    }
    return signals;
}

// Every other thread blocks the watched signals, so each one comes here: the
// pending file is removed, then the signal is raised again with its default
// action and ends the process as it would have. gLock stays held to the end.
void Watch(sigset_t signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    gLock.lock();
    if (gArmed) unlink(gPending.c_str());
    std::signal(signal, SIG_DFL);
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal);
    pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
    raise(signal);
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

void TemporaryFile::WatchSignals() {
    const sigset_t signals = WatchedSignals();
    if (sigisemptyset(&signals) || pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
        std::thread(Watch, signals).detach();
    } catch (const std::system_error&) {
        // No watcher: the signals keep their default action, leaving a file for the next save to remove.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

TemporaryFile::TemporaryFile(std::string path) : m_path(std::move(path)) {
    const std::lock_guard<std::recursive_mutex> hold(gLock);
    gPending = m_path;
    gArmed = true;
}

TemporaryFile::~TemporaryFile() {
    const std::lock_guard<std::recursive_mutex> hold(gLock);
    gArmed = false;
    if (!m_bKept) std::remove(m_path.c_str());
}

void TemporaryFile::Kept() {
    const std::lock_guard<std::recursive_mutex> hold(gLock);
    gArmed = false;
    m_bKept = true;
}

TemporaryFile::Finishing::Finishing() { gLock.lock(); }

TemporaryFile::Finishing::~Finishing() { gLock.unlock(); }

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

#include "cli/EditLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/FileIdentity.h"

namespace {

// True when `path` still names the file open as `fd`.
bool StillNames(const std::string& path, int fd) {
    struct stat named, held;
    return stat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace

EditLock::~EditLock() { Release(); }

void EditLock::Release() {
    if (m_fd >= 0) close(m_fd);   // closing the last descriptor drops the lock
    m_fd = -1;
}

bool EditLock::Acquire(const std::string& path, std::string& error) {
    Release();
    for (;;) {
        if (!FileIdentity::OpenReadable("collage", path, m_fd, error)) return false;
        int locked;
        do {
            locked = flock(m_fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            error = "cannot lock '" + path + "' for editing";
            Release();
            return false;
        }
        if (StillNames(path, m_fd)) return true;
        Release();   // an edit before this one replaced the file: lock its successor
    }
}

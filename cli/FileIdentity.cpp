/*
 * Answers questions about paths by asking the system at the moment of the call, keeping nothing
 * between calls. Failures a user should see come back as false with a finished sentence in
 * `error`, while the path conversions fall back on the path as given.
 */
#include "cli/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "core/TIVRegularFile.h"

bool FileIdentity::CheckReadable(const std::string& what, const std::string& path, std::string& error) {
    int fd = -1;
    if (!OpenReadable(what, path, fd, error)) return false;
    // Opening was the test itself; the descriptor has to be closed here or each check would leak
    // one.
    close(fd);
    return true;
}

bool FileIdentity::OpenReadable(const std::string& what, const std::string& path, int& fd, std::string& error) {
    const TIVRegularFile::Result opened = TIVRegularFile::Open(path.c_str(), O_RDONLY, &fd);
    if (opened == TIVRegularFile::kOpened) return true;
    const std::string named = what + " '" + path + "'";
    // The file's kind is tested before errno, which describes a failed system call and so tells a
    // missing file from an unreadable one.
    if (opened == TIVRegularFile::kNotRegular) error = named + " is not a regular file";
    else if (errno == ENOENT) error = named + " does not exist";
    else error = named + " cannot be read";
    return false;
}

bool FileIdentity::CheckWritable(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return true;   // made afresh
    if (!S_ISREG(info.st_mode)) {
        error = "cannot write '" + path + "': it is not a regular file";
        return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
        error = "cannot write '" + path + "': permission denied";
        return false;
    }
    return true;
}

// stat follows symbolic links, so a link and its target count as the same file. If either path is
// missing the answer is false.
bool FileIdentity::Same(const std::string& first, const std::string& second) {
    struct stat a, b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string FileIdentity::Resolved(const std::string& path) {
    // realpath needs a caller's buffer of at least PATH_MAX bytes.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string FileIdentity::Absolute(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    // Normalising works on the text alone: "/a/link/../b" becomes "/a/b" without looking where
    // "link" leads.
    return failed ? path : absolute.lexically_normal().string();
}

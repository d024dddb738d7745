/*
 * Opens first and checks afterwards with fstat on the descriptor, so the verdict holds for the
 * very object the caller gets, whatever the path names by then.
 */
#include "core/TIVRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

TIVRegularFile::Result TIVRegularFile::Open(const char* path, int flags, int* fd) {
    *fd = -1;
    if (!path) return kCannotOpen;
    const int opened = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return kCannotOpen;
    struct stat info;
    // O_NONBLOCK has already kept the open from waiting, so a FIFO can be turned away here.
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(opened);
        return kNotRegular;
    }
    // F_SETFL replaces the status flags as a set, so they are read first to keep others such as
    // O_APPEND.
    const int status = fcntl(opened, F_GETFL);
    if (status < 0 || fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(opened);
        return kCannotOpen;
    }
    *fd = opened;
    return kOpened;
}

int TIVRegularFile::FlagsOfMode(const char* mode) {
    if (!mode) return -1;
    // The plus may stand anywhere: "r+b" and "rb+" both give O_RDWR.
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': return plus ? O_RDWR : O_RDONLY;
        case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default: return -1;
    }
}

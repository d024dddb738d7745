// The exclusive lock an edit holds on its collage file for its whole
// read-modify-write, so that two edits of one file at once both land, one
// after the other, instead of the later write dropping the earlier edit.
// An edit replaces the file by renaming a new one over it, so a waiting edit
// that gets the lock of the old file takes the new one's instead.
// One owner; released by the destructor.
#pragma once

#include <string>

class EditLock {
public:
    EditLock() = default;
    ~EditLock();

    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    // Waits for the lock of the regular file `path`; false with `error` when
    // `path` is not a regular file that can be opened.
    bool Acquire(const std::string& path, std::string& error);

private:
    void Release();

    int m_fd = -1;
};

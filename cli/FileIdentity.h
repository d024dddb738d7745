// What the tool knows about the files it is given: whether a path names a
// readable regular file (checked without blocking on a FIFO), whether two
// paths name one file (by device and inode, whatever their spelling), where a
// path leads through its symbolic links, and a path's absolute, normalised form.
// Stateless; any thread.
#pragma once

#include <string>

class FileIdentity {
public:
    // True when `path` is a regular file the tool can read; otherwise false with
    // a one-line `error` that names `what` and the path ("photo 'x.jpg' is not
    // a regular file").
    static bool CheckReadable(const std::string& what, const std::string& path, std::string& error);
    // The same, leaving the file open for reading as `fd` (the caller's) on success.
    static bool OpenReadable(const std::string& what, const std::string& path, int& fd, std::string& error);

    // True when `path` may be written as an output: it does not exist yet, or it
    // is a regular file the user may write. Otherwise false with `error`.
    static bool CheckWritable(const std::string& path, std::string& error);

    // True when both paths exist and name the same file.
    static bool Same(const std::string& first, const std::string& second);

    // The file `path` leads to through its symbolic links (so writing it writes
    // the target); `path` itself when it does not exist yet.
    static std::string Resolved(const std::string& path);

    // `path` made absolute against the current folder, with "." and ".."
    // steps and repeated slashes taken out; symbolic links are kept.
    static std::string Absolute(const std::string& path);
};

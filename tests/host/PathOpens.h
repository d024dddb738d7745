// The opens of one file path made anywhere in this test program, for checks
// that a photo's path is opened once however many readers look at the file.
// This program replaces open, openat and fopen (and their 64-bit forms) with
// wrappers that forward to the system's (or the sanitizer's) own ones and
// count the calls naming the watched path. One watch at a time.
#pragma once

#include <functional>
#include <string>

class PathOpens {
public:
    // Watches `path` until destroyed; `afterFirstOpen`, when given, runs right
    // after the first open of it succeeds, before the opener reads a byte.
    explicit PathOpens(const std::string& path, std::function<void()> afterFirstOpen = {});
    ~PathOpens();
    PathOpens(const PathOpens&) = delete;
    PathOpens& operator=(const PathOpens&) = delete;

    // The opens of the path so far, failed ones included.
    int Count() const;
};

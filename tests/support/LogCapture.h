// Captures the engine's log lines for the lifetime of the object, so a test can
// assert on the exact text of a line. One capture at a time per process; lines
// from any thread are collected under a lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct LoggedLine {
    int priority;
    std::string tag;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedLine> Lines() const;
    // True when some captured line equals `text` exactly.
    bool Contains(const std::string& text) const;
    // True when some captured line contains `fragment`.
    bool ContainsFragment(const std::string& fragment) const;
};

/*
 * Gathers log lines in one process-wide list, because the sink is a plain function with no object
 * to write to. Readers get copies taken under the lock.
 */
#include "LogCapture.h"

#include "core/TIVLoggerUtility.h"

namespace {
std::mutex gMutex;
std::vector<LoggedLine> gLines;

void Collect(int priority, const char* tag, const char* line) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back({priority, tag, line});
}

void DropLine(int, const char*, const char*) {}
}  // namespace

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    // Drops lines of an earlier capture before the new sink can add any.
    gLines.clear();
    TIVSetLogSink(Collect);
}

// Later lines are discarded, so the list stops growing.
LogCapture::~LogCapture() { TIVSetLogSink(DropLine); }

std::vector<LoggedLine> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

bool LogCapture::Contains(const std::string& text) const {
    for (const LoggedLine& line : Lines())
        if (line.text == text) return true;
    return false;
}

bool LogCapture::ContainsFragment(const std::string& fragment) const {
    for (const LoggedLine& line : Lines())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

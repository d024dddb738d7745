/*
 * Polls a log capture until it holds enough leak reports or the polls run out.
 */
#include "WorkerEnd.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

const std::string kReport = "CoreMsg:MemoryLeakReport total leak";
// 30000 polls with 1000 microseconds between them wait at least 30 seconds.
constexpr int kPolls = 30000;
constexpr unsigned kPollMicroseconds = 1000;

int Reports(const LogCapture& log) {
    int count = 0;
    // Matches the start of the line only, so text after it may vary.
    for (const LoggedLine& line : log.Lines()) count += line.text.compare(0, kReport.size(), kReport) == 0;
    return count;
}

}  // namespace

bool WaitForEndedWorkers(const LogCapture& log, int count) {
    for (int poll = 0; poll < kPolls; ++poll) {
        if (Reports(log) >= count) return true;
        usleep(kPollMicroseconds);
    }
    return false;
}

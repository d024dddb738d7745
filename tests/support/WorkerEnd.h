// Waits for engine workers that delete themselves to finish. Such a worker's
// thread cannot be joined; the allocation report is the last line it logs, so
// once a capture holds that line the thread no longer touches anything shared.
#pragma once

class LogCapture;

// True once `log` holds `count` worker reports; false when they do not come
// within a bound far above any worker's tear-down.
bool WaitForEndedWorkers(const LogCapture& log, int count = 1);

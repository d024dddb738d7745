// `plexa serve` runs the studio program installed beside the tool
// (plexa-studio), in place of the tool's own process. The studio links the
// HTTP library and its TLS and compression libraries; keeping them out of
// `plexa` keeps every other command's start-up as it was.
#pragma once

#include <string>
#include <vector>

// Replaces this process by the studio program with `args` (what followed
// "serve"); returns only when that fails, with the exit code after an error line.
int LaunchStudio(const std::vector<std::string>& args);

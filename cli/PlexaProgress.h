// Routes the engine's log lines while the tool runs: one progress line per
// pipeline stage with its time and one warning per damaged photo (unless
// quiet), the engine's exception lines with -v and every line with -vv, all on
// standard error; every line is also noted for EngineFailure. Process-wide.
#pragma once

class PlexaProgress {
public:
    // Installs the routing as the engine's log sink.
    static void Install(int verbosity, bool quiet);
    // Restores the engine's default sink.
    static void Uninstall();
};

// Whether the engine's log `line` reports a finished pipeline stage; then the
// stage's `name` as the tool shows it and its time in `ms`.
bool PlexaStageLine(const char* line, const char*& name, double& ms);

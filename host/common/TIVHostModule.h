// Finding and loading one of the native host's own modules: shared objects that
// carry a heavy library (libheif, OpenCV's imgcodecs) so that a program
// loads it only when it first needs it. Stateless; any thread.
#pragma once

class TIVHostModule {
public:
    // The address of `entry` in the module `fileName`, looked for relative to
    // the program or shared library the native host is linked into: where the
    // installed tree keeps its modules, or lib/ of the build tree; null, with
    // the reason logged, when none loads or the entry is missing. Modules are never unloaded: the
    // libraries under them keep threads and process-wide state that would not
    // survive being unmapped.
    static void* Entry(const char* fileName, const char* entry);
};

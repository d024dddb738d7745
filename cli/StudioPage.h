// The studio page's files (web/), built into the tool so that the page works
// offline and needs nothing installed beside it.
#pragma once

#include <cstddef>
#include <string>

struct StudioPageFile {
    const char* name;   // relative to web/, e.g. "studio.js"
    const char* bytes;
    size_t size;
    const char* type;   // the Content-Type it is served with
};

// The file served at `/path` ("" is index.html); null when there is none.
const StudioPageFile* FindStudioPageFile(const std::string& path);

// The files as built (generated from web/ at build time).
extern const StudioPageFile kStudioPageFiles[];
extern const size_t kStudioPageFileCount;

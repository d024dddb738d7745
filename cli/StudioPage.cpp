/*
 * Scans the built-in table for an exact name and returns a pointer into it.
 */
#include "cli/StudioPage.h"

const StudioPageFile* FindStudioPageFile(const std::string& path) {
    const std::string name = path.empty() ? "index.html" : path;
    for (size_t i = 0; i < kStudioPageFileCount; ++i)
        if (name == kStudioPageFiles[i].name) return &kStudioPageFiles[i];
    return nullptr;
}

/*
 * Takes one reading of the process from glibc and /proc/self. A /proc figure that cannot be read
 * stays -1, so a caller can tell it from zero.
 */
#include "ProcessFigures.h"

#include <dirent.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace {

// Entries of a /proc folder other than "." and ".."; -1 when it cannot be read.
int EntriesOf(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    closedir(dir);
    return count;
}

long ResidentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

}  // namespace

ProcessFigures ProcessFigures::Now() {
    ProcessFigures figures;
    figures.residentKb = ResidentKb();
    const struct mallinfo2 heap = mallinfo2();
    // uordblks covers the blocks in use inside the arenas and hblkhd those mapped on their own, so
    // buffers that malloc maps directly count only through the second.
    figures.heapInUseKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    figures.threads = EntriesOf("/proc/self/task");
    const int descriptors = EntriesOf("/proc/self/fd");
    figures.descriptors = descriptors < 0 ? -1 : descriptors - 1;   // the open folder itself
    return figures;
}

// What the soak run watches of its own process: resident memory, live threads
// and open file descriptors, read from /proc/self. Plain values; any thread.
#pragma once

struct ProcessFigures {
    long residentKb = -1;    // VmRSS; -1 when unreadable
    long heapInUseKb = -1;   // handed out by malloc and not yet freed
    int threads = -1;       // entries of /proc/self/task
    int descriptors = -1;   // entries of /proc/self/fd, the reading's own excluded

    static ProcessFigures Now();
};

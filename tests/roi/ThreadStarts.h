// Thread creation on demand failing, and the process's thread count, for the
// tests of the ROI-extraction pool. This test program replaces
// pthread_create with a wrapper that forwards to the system's (or the
// sanitizer's) own one until told to refuse.
#pragma once

// Lets `successes` more threads start, then refuses every start with EAGAIN
// until called again; -1 (the default) never refuses.
void RefuseThreadStartsAfter(int successes);

// Threads of this process now, from /proc/self/status.
int ThreadCount();
// The same once the process has started and joined a thread of its own: a
// sanitizer runtime starts its helper thread with the process's first thread,
// which would otherwise show up as a thread left behind. Waits for that joined
// thread to leave the count too.
int SettledThreadCount();
// The thread count once joined threads have left: under qemu-user a joined
// thread is still counted for a moment, until the emulator's own thread under
// it ends. Waits up to two seconds for the count to fall to `expected`; the
// last count seen.
int ThreadCountSettlingAt(int expected);

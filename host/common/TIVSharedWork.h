// Independent jobs shared out to threads: each thread, the caller's included,
// takes the next job from a shared counter until none is left. Stateless; any
// thread.
#pragma once

#include <cstddef>
#include <functional>

class TIVSharedWork {
public:
    // The cores this process may run on, at least 1.
    static int Cores();

    // Runs job(0, t) to job(count - 1, t), each once, on up to `threads`
    // threads, this one included, and returns when all are done; t (0 to
    // threads - 1) tells which thread runs the job, for state of its own. A
    // helper thread that cannot start leaves its jobs to the others. `job` must
    // not throw.
    static void Run(size_t count, int threads, const std::function<void(size_t job, int thread)>& job);
};

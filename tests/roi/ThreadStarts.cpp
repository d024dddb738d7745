/*
 * Counts a budget of thread starts down inside a replacement pthread_create and reads the
 * process's thread count from the kernel. Each start first takes from the shared atomic counter,
 * then is forwarded to the next pthread_create or fails with EAGAIN. SettledThreadCount starts a
 * thread by the same path, so it needs a permitted start.
 */
#include "ThreadStarts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<int> gStartsLeft(-1);

typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction NextCreate() {
    // RTLD_NEXT looks past this program's own pthread_create; calling that one by name would
    // recurse without end.
    static const CreateFunction next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

// One refusal or one permitted start, atomically.
bool TakeStart() {
    int left = gStartsLeft.load();
    // A failed exchange reloads left and a successful one keeps the old value: from 1 it stores 0
    // and returns true, and the next call refuses.
    while (left > 0 && !gStartsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*),
                              void* arg) noexcept {
    if (!TakeStart()) return EAGAIN;
    return NextCreate()(thread, attr, body, arg);
}

void RefuseThreadStartsAfter(int successes) { gStartsLeft = successes; }

int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Threads:") {
            int count = 0;
            status >> count;
            return count;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

int SettledThreadCount() {
    std::thread([] {}).join();
    // The joined thread may still be counted (under qemu-user for a while):
    // the count is settled once it has not fallen for five reads in a row.
    int count = ThreadCount();
    // A higher reading counts as steady and does not raise count.
    for (int steady = 0, wait = 0; steady < 5 && wait < 200; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = ThreadCount();
        steady = now < count ? 0 : steady + 1;
        count = now < count ? now : count;
    }
    return count;
}

int ThreadCountSettlingAt(int expected) {
    int count = ThreadCount();
    for (int wait = 0; wait < 200 && count > expected; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}

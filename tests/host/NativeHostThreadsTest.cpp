#include <dirent.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "host/TIVNativeHost.h"

namespace {

int ThreadsOfThisProcess() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// The conversions and scalings the host asks of OpenCV, on a 12-megapixel
// photo, which OpenCV would otherwise share out to a pool of its own threads.
void ConvertAndScaleA12MegapixelPhoto() {
    cv::Mat photo(3000, 4000, CV_8UC3, cv::Scalar(40, 120, 200));
    cv::Mat grey, smaller;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, smaller, {1333, 1000}, 0, 0, cv::INTER_LINEAR);
    cv::resize(photo, smaller, {2000, 1500}, 0, 0, cv::INTER_AREA);
}

}  // namespace

// Run in a fresh process, so that no earlier test has started a pool. The
// exit code is the number of threads the calls added: sanitizer runtimes and
// emulators keep threads of their own, so the count is taken before and after.
TEST(NativeHostThreads, OpenCvWorkStaysOnTheCallingThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TIVNativeHost::RunLibrariesOnCallingThreads();
            const int before = ThreadsOfThisProcess();
            ConvertAndScaleA12MegapixelPhoto();
            std::_Exit(ThreadsOfThisProcess() - before);
        },
        ::testing::ExitedWithCode(0), "");
}

// GoogleTest entry point of every test program. Engine log lines are dropped
// unless PLEXA_TEST_LOG is set, so failures stay readable.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/TIVLoggerUtility.h"

namespace {
void DropLine(int, const char*, const char*) {}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("PLEXA_TEST_LOG")) TIVSetLogSink(DropLine);
    return RUN_ALL_TESTS();
}

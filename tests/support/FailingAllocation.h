// Lets a test make one of the engine's non-throwing allocations fail: the next
// `new (std::nothrow)` of exactly `size` bytes, on any thread, returns null.
// Throwing allocations are unaffected. Linking this helper replaces the
// program's non-throwing operator new.
#pragma once

#include <cstddef>

void FailNextNothrowAllocationOfSize(std::size_t size);

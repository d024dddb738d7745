// The identity of an image's pixels: width, height, format and the 64-bit XXH3
// hash of the bytes they take, so that a result computed from some pixels can
// be found again from equal pixels wherever they live. Kept in memory only,
// never stored. A plain value; any thread.
#pragma once

#include <cstdint>

#include "core/TIVBuffer.h"

// True when `image` has a size, one of the formats of TIVBufferByteSize and at
// least the bytes that size and format take: only then may its pixels be read.
bool TIVHoldsItsPixels(const TIVBuffer& image);

struct TIVPixelKey {
    int width = 0;
    int height = 0;
    int format = TIV_PIXEL_FORMAT_NONE;
    uint64_t hash = 0;

    // The key of `image`'s pixels; false (key untouched) when it does not hold them.
    static bool Of(const TIVBuffer& image, TIVPixelKey* key);

    bool operator<(const TIVPixelKey& other) const;
};

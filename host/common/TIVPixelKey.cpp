/*
 * Checks that a buffer holds the bytes its size and format call for, then condenses them into a
 * key usable in ordered containers.
 */
#include "host/common/TIVPixelKey.h"

#include <cstddef>
#include <tuple>

#include <xxhash.h>

bool TIVHoldsItsPixels(const TIVBuffer& image) {
    const int needed = TIVBufferByteSize(image.GetBufferWidth(), image.GetBufferHeight(),
                                         image.GetBufferPixelFormat());
    return image.GetBuffer() && image.GetBufferWidth() > 0 && image.GetBufferHeight() > 0 &&
           needed > 0 && image.GetBufferSize() >= needed;
}

bool TIVPixelKey::Of(const TIVBuffer& image, TIVPixelKey* key) {
    if (!TIVHoldsItsPixels(image)) return false;
    key->width = image.GetBufferWidth();
    key->height = image.GetBufferHeight();
    key->format = image.GetBufferPixelFormat();
    // Hashes only the bytes needed, so spare ones at the buffer's end leave the key unchanged.
    key->hash = XXH3_64bits(image.GetBuffer(),
                            static_cast<size_t>(TIVBufferByteSize(key->width, key->height, image.GetBufferPixelFormat())));
    return true;
}

// Keys tie when size, format and hash all match; the pixels themselves are not compared.
bool TIVPixelKey::operator<(const TIVPixelKey& other) const {
    return std::tie(width, height, format, hash) <
           std::tie(other.width, other.height, other.format, other.hash);
}

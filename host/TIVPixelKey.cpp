#include "host/TIVPixelKey.h"

#include <cstddef>
#include <cstring>
#include <tuple>

namespace {

// The primes and the round of xxHash64: every input bit reaches every bit of
// its lane, so images that differ anywhere get different keys but by chance.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
// Four independent lanes keep the multipliers busy: the hash runs at memory speed.
constexpr int kLanes = 4;

uint64_t RotateLeft(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

uint64_t Round(uint64_t lane, uint64_t word) { return RotateLeft(lane + word * kPrime2, 31) * kPrime1; }

uint64_t Word(const unsigned char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Spreads every bit of `value` over all 64 (the finaliser of MurmurHash3).
uint64_t Avalanche(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDULL;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ULL;
    return value ^ (value >> 33);
}

uint64_t Hash(const unsigned char* bytes, size_t size) {
    uint64_t lanes[kLanes] = {kPrime1, kPrime2, kPrime3, kPrime1 ^ kPrime2};
    const size_t block = kLanes * sizeof(uint64_t);
    size_t at = 0;
    for (; at + block <= size; at += block)
        for (int lane = 0; lane < kLanes; ++lane)
            lanes[lane] = Round(lanes[lane], Word(bytes + at + lane * sizeof(uint64_t)));
    uint64_t hash = size * kPrime3;
    for (uint64_t lane : lanes) hash = Round(hash, lane);
    for (; at < size; ++at) hash = Round(hash, bytes[at]);
    return Avalanche(hash);
}

}  // namespace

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
    key->hash = Hash(image.GetBuffer(), static_cast<size_t>(TIVBufferByteSize(
                                            key->width, key->height, image.GetBufferPixelFormat())));
    return true;
}

bool TIVPixelKey::operator<(const TIVPixelKey& other) const {
    return std::tie(width, height, format, hash) <
           std::tie(other.width, other.height, other.format, other.hash);
}

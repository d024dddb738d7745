// The shape of one input of the collage-info fuzz target, shared with the seed
// maker so that seeds and fuzzed inputs read alike: the first byte chooses the
// shape, the other bytes are the file's content. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CollageInfoFuzzInput {
    // First bytes of the seeds: the content alone, or the content followed by
    // an exact 16-byte trailer.
    static constexpr uint8_t kPlain = 0;
    static constexpr uint8_t kWithTrailer = 1 | (2 << 5);

    // Even first byte: the content is the whole file. Odd: a maker trailer
    // follows the content; bits 1-4 add to its 16 bytes, bits 5-7 make the
    // length it states 2 less up to 5 more than its size.
    static std::string FileBytes(const uint8_t* data, size_t size) {
        if (size == 0) return std::string();
        std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
        const uint8_t shape = data[0];
        if ((shape & 1) == 0) return bytes;
        const size_t trailerSize = 16 + ((shape >> 1) & 0x0f);
        const unsigned stated = static_cast<unsigned>(trailerSize) + (shape >> 5) - 2;
        std::string trailer(trailerSize, 't');
        for (size_t i = 0; i < 4; ++i)
            trailer[trailerSize - 16 + i] = static_cast<char>(stated >> (8 * i));
        trailer.replace(trailerSize - 7, 7, "Quorvex");
        return bytes + trailer;
    }
};

// Feeds arbitrary bytes, as the content of a photo file, to the reader of the
// rotation and mirroring boxes of HEIF photos. Whatever the bytes, the reader
// must neither crash nor overrun, and its answer must be an EXIF Orientation
// value (1-8) or 0 for none. Only the box reader runs: libheif and libexif are
// not this project's code, and the reader alone decides what the boxes say.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/codecs/TIVHeifDecoder.h"
#include "host/codecs/TIVPhotoFile.h"

namespace {

std::string gPhotoPath;

// The reader takes an open photo file: each input becomes one file, in memory when the
// system offers it.
std::string PhotoPath() {
    const char* folder = std::getenv("PLEXA_FUZZ_SCRATCH");
    if (!folder) folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/plexa_fuzz_heif_" + std::to_string(getpid());
}

void RemovePhoto() { std::remove(gPhotoPath.c_str()); }

void WritePhoto(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(gPhotoPath.c_str(), "wb");
    if (!file) std::abort();
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPhotoPath = PhotoPath();
    std::atexit(RemovePhoto);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WritePhoto(data, size);
    TIVPhotoFile photo(gPhotoPath.c_str());
    const int tag = TIVHeifDecoder::TransformationTag(photo);
    if (tag < 0 || tag > 8) __builtin_trap();
    return 0;
}

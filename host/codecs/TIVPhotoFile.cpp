/*
 * Opens a photo once, keeps its first bytes and rewinds the one stream for each reader. A failed
 * open leaves that stream null, which the later calls check.
 */
#include "host/codecs/TIVPhotoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "core/TIVRegularFile.h"

TIVPhotoFile::TIVPhotoFile(const char* path) : path_(path) {
    int fd = -1;
    const TIVRegularFile::Result opened = TIVRegularFile::Open(path, O_RDONLY, &fd);
    notRegular_ = opened == TIVRegularFile::kNotRegular;
    if (opened != TIVRegularFile::kOpened) return;
    file_ = fdopen(fd, "rb");
    if (!file_) {
        // fdopen owns the descriptor only on success, so here it must still be closed.
        close(fd);
        return;
    }
    headSize_ = std::fread(head_, 1, kHeadBytes, file_);
}

TIVPhotoFile::~TIVPhotoFile() {
    if (file_) std::fclose(file_);
}

std::FILE* TIVPhotoFile::FromStart() {
    if (!file_ || fseeko(file_, 0, SEEK_SET) != 0) return nullptr;
    // The seek resets end-of-file but not an error left by an earlier reader.
    std::clearerr(file_);
    return file_;
}

bool TIVPhotoFile::ReadAll(size_t limit, std::vector<unsigned char>& bytes) {
    bytes.clear();
    struct stat info;
    std::FILE* file = FromStart();
    if (!file || fstat(fileno(file), &info) != 0 || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > limit)
        return false;
    try {
        bytes.resize(static_cast<size_t>(info.st_size));
    } catch (const std::exception&) {
        return false;
    }
    // An empty file succeeds with no bytes; one truncated after fstat fails.
    return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A photo file opened once for every reader that looks at it: refused unless
// it is a regular file (see TIVRegularFile: a FIFO or a device is never waited
// on), its first bytes read once so that the reader can be chosen from them,
// and one stream that each reader in turn takes from the first byte. Reading
// the open file, never the path again, means every reader sees the same file
// even when the path is replaced meanwhile. Owns the file; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

class TIVPhotoFile {
public:
    // Enough of a file's start for the signature of every format we recognise.
    static constexpr size_t kHeadBytes = 16;

    // Opens `path` (null opens nothing); the path is kept only to name the
    // photo in log lines and must outlive this object.
    explicit TIVPhotoFile(const char* path);
    ~TIVPhotoFile();
    TIVPhotoFile(const TIVPhotoFile&) = delete;
    TIVPhotoFile& operator=(const TIVPhotoFile&) = delete;

    // True when the path opened as a regular file.
    bool Opened() const { return file_ != nullptr; }
    // True when it opened but is not a regular file (a FIFO, a folder, a device).
    bool NotRegular() const { return notRegular_; }
    const char* Path() const { return path_; }

    // The file's first bytes: kHeadBytes, fewer for a shorter file, none when
    // it did not open.
    const unsigned char* Head() const { return head_; }
    size_t HeadSize() const { return headSize_; }

    // The stream at the file's first byte, error state cleared; null when the
    // file did not open. It stays this object's: a reader never closes it.
    std::FILE* FromStart();

    // The whole file in `bytes`; false when it did not open, is larger than
    // `limit` bytes, cannot be read or memory is exhausted.
    bool ReadAll(size_t limit, std::vector<unsigned char>& bytes);

private:
    const char* path_;
    std::FILE* file_ = nullptr;
    bool notRegular_ = false;
    unsigned char head_[kHeadBytes] = {};
    size_t headSize_ = 0;
};

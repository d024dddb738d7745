/*
 * Wraps one stdio stream: a path becomes a descriptor through TIVRegularFile, then the stream in
 * m_pFile, and typed values pass as bytes through WriteRaw or ReadRaw, which succeed only when the
 * full count moves. The static helpers work on a local object, whose destructor closes the file on
 * every return path.
 */
#include "core/TIVIOUtility.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "core/TIVRegularFile.h"

namespace {
// Process-wide counter that numbers the debugging dumps.
int gDumpCounter = 0;

// The typed writers and readers store values little-endian whatever the host order.
void ToLittleEndian(uint32_t value, unsigned char bytes[4]) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t FromLittleEndian(const unsigned char bytes[4]) {
    uint32_t value = 0;
    // Widening to unsigned before the shift keeps a byte of 0x80 or more from landing in the sign
    // bit of an int.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}
}  // namespace

TIVIOUtility::TIVIOUtility() : m_pFile(nullptr) {}

TIVIOUtility::~TIVIOUtility() {
    if (m_pFile) std::fclose(m_pFile);
}

int TIVIOUtility::TIVFileOpen(const char* path, const char* mode) {
    // An object that already holds a stream refuses another, so TIVFileClose must come before a
    // second open.
    if (m_pFile || !path || !mode) return -2;
    const int flags = TIVRegularFile::FlagsOfMode(mode);
    int fd = -1;
    if (flags < 0 || TIVRegularFile::Open(path, flags, &fd) != TIVRegularFile::kOpened) return -2;
    m_pFile = fdopen(fd, mode);
    // Once fdopen succeeds the stream owns the descriptor and fclose releases both; after a
    // failure it still has to be closed here.
    if (!m_pFile) close(fd);
    return m_pFile ? 1 : -2;
}

int TIVIOUtility::TIVFileClose() {
    if (!m_pFile) return -2;
    std::fclose(m_pFile);
    // Cleared so the destructor does not close the stream twice and the object can open another
    // file.
    m_pFile = nullptr;
    return 1;
}

int TIVIOUtility::TIVFileSeek(long offset, int whence) {
    if (!m_pFile || whence < 0 || whence > 2) return -2;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return std::fseek(m_pFile, offset, kWhence[whence]) == 0 ? 1 : -2;
}

long TIVIOUtility::TIVFileTell() { return m_pFile ? std::ftell(m_pFile) : -1; }

int TIVIOUtility::TIVFileWrite(const void* buf, int n) {
    if (!buf || n < 1) return -1;
    if (!m_pFile) return -2;
    return WriteRaw(buf, static_cast<size_t>(n));
}

int TIVIOUtility::TIVFileRead(void*, int) { return -2; }

int TIVIOUtility::WriteRaw(const void* bytes, size_t n) {
    if (!m_pFile) return -2;
    // With an item size of 1 the result is a byte count, so a partial write yields -2 although
    // some bytes may already be out.
    return std::fwrite(bytes, 1, n, m_pFile) == n ? 1 : -2;
}

int TIVIOUtility::ReadRaw(void* bytes, size_t n) {
    if (!m_pFile) return -2;
    return std::fread(bytes, 1, n, m_pFile) == n ? 1 : -2;
}

int TIVIOUtility::TIVFilePrintf(int value) {
    unsigned char bytes[4];
    ToLittleEndian(static_cast<uint32_t>(value), bytes);
    return WriteRaw(bytes, 4);
}

int TIVIOUtility::TIVFilePrintf(float value) {
    uint32_t bits;
    // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000, written as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, 4);
    unsigned char bytes[4];
    ToLittleEndian(bits, bytes);
    return WriteRaw(bytes, 4);
}

int TIVIOUtility::TIVFilePrintf(bool value) {
    const unsigned char byte = value ? 1 : 0;
    return WriteRaw(&byte, 1);
}

int TIVIOUtility::TIVFilePrintf(char value) { return WriteRaw(&value, 1); }

int TIVIOUtility::TIVFilePrintfString(const char* text) {
    if (!text) return -2;
    const size_t length = std::strlen(text);
    // Neither a length nor a terminator is written, so the reader must know where the text ends;
    // empty text succeeds even without an open file.
    return length == 0 ? 1 : WriteRaw(text, length);
}

int TIVIOUtility::TIVFileScanf(int* value) {
    unsigned char bytes[4];
    if (!value || ReadRaw(bytes, 4) != 1) return -2;
    *value = static_cast<int>(FromLittleEndian(bytes));
    return 1;
}

int TIVIOUtility::TIVFileScanf(float* value) {
    unsigned char bytes[4];
    if (!value || ReadRaw(bytes, 4) != 1) return -2;
    const uint32_t bits = FromLittleEndian(bytes);
    std::memcpy(value, &bits, 4);
    return 1;
}

int TIVIOUtility::TIVFileScanf(bool* value) {
    unsigned char byte;
    if (!value || ReadRaw(&byte, 1) != 1) return -2;
    *value = byte != 0;
    return 1;
}

int TIVIOUtility::TIVFileScanf(char* value) {
    if (!value) return -2;
    return ReadRaw(value, 1);
}

int TIVIOUtility::TIVFileScanfString(char* buf, int n) {
    if (!m_pFile || !buf || n < 1) return -2;
    // Stops after a newline, which is kept, or after n - 1 characters, and terminates the text.
    return std::fgets(buf, n, m_pFile) ? 1 : -2;
}

int TIVIOUtility::TIVDumpImages(const unsigned char* bytes, int width, int height) {
    if (!bytes || width < 1 || height < 1) return -1;
    char path[256];
    std::snprintf(path, sizeof path, "/data/data/vemo.Kalido/Roi_Data_%d_w_%d_h_%d.raw",
                  gDumpCounter, width, height);
    // Advances before the open, so a failed dump still uses up its number.
    ++gDumpCounter;
    TIVIOUtility file;
    if (file.TIVFileOpen(path, "wb") != 1) return -2;
    return file.WriteRaw(bytes, static_cast<size_t>(width) * static_cast<size_t>(height));
}

unsigned char* TIVIOUtility::TIVReadInputFileContent(const char* path, long* size) {
    TIVIOUtility file;
    if (file.TIVFileOpen(path, "rb") != 1) return nullptr;
    if (file.TIVFileSeek(0, 2) != 1) return nullptr;
    // The position at the end is the file size; the seek back to 0 must precede the read.
    const long length = file.TIVFileTell();
    if (length < 0 || file.TIVFileSeek(0, 0) != 1) return nullptr;
    // The extra bytes also give an empty file a real block, distinct from the null of a failure;
    // the caller frees it with delete[].
    unsigned char* content = new (std::nothrow) unsigned char[static_cast<size_t>(length) + 2];
    if (!content) return nullptr;
    if (length > 0 && file.ReadRaw(content, static_cast<size_t>(length)) != 1) {
        delete[] content;
        return nullptr;
    }
    if (size) *size = length;
    return content;
}

// One open file with raw little-endian typed readers and writers. The typed
// operations move the bytes of a value, no text formatting: they define the byte
// layout of the collage-info block. Owns its FILE*; closes it on destruction.
// One thread at a time.
#pragma once

#include <cstdio>

#include "core/Obj.h"

class TIVIOUtility : public Obj {
public:
    TIVIOUtility();
    ~TIVIOUtility() override;

    TIVIOUtility(const TIVIOUtility&) = delete;
    TIVIOUtility& operator=(const TIVIOUtility&) = delete;

    // 1 when `path` was opened with the fopen `mode`; -2 otherwise, and at once
    // for anything but a regular file (a FIFO, a folder, a device), which is
    // never waited on or read.
    int TIVFileOpen(const char* path, const char* mode);
    int TIVFileClose();
    int TIVFileSeek(long offset, int whence);
    long TIVFileTell();
    int TIVFileWrite(const void* buf, int n);
    int TIVFileRead(void* buf, int n);   // always -2: reading goes through the typed readers

    int TIVFilePrintf(int value);
    int TIVFilePrintf(float value);
    int TIVFilePrintf(bool value);
    int TIVFilePrintf(char value);
    int TIVFilePrintfString(const char* text);

    int TIVFileScanf(int* value);
    int TIVFileScanf(float* value);
    int TIVFileScanf(bool* value);
    int TIVFileScanf(char* value);
    int TIVFileScanfString(char* buf, int n);

    // Writes width x height grey bytes to a numbered raw file (debugging aid).
    static int TIVDumpImages(const unsigned char* bytes, int width, int height);
    // The whole file in a new[] block of its size plus 2 bytes (not terminated),
    // or null when it cannot be read. `size` (optional) receives the file size.
    static unsigned char* TIVReadInputFileContent(const char* path, long* size = nullptr);

private:
    int WriteRaw(const void* bytes, size_t n);
    int ReadRaw(void* bytes, size_t n);

    FILE* m_pFile;
};

// The engine's image: pixel bytes with width, height, byte size, pixel format
// and the host's key. Buffers the engine makes own their bytes (released with
// delete[]); buffers over host memory are attached with SetBufferPointer and
// must be detached (SetBufferPointer(nullptr)) before deletion. Not locked.
#pragma once

#include "core/Obj.h"

enum e_TIVBufferPixelFormat {
    TIV_PIXEL_FORMAT_NONE = -1,
    TIV_PIXEL_FORMAT_RGB565 = 0,
    TIV_PIXEL_FORMAT_RGB888 = 1,
    TIV_PIXEL_FORMAT_ARGB8888 = 2,
    TIV_PIXEL_FORMAT_GREY8 = 3,
    TIV_PIXEL_FORMAT_YUV420P = 4,
    TIV_PIXEL_FORMAT_MAX = 5,
};

// Bytes that width x height pixels take in `format`, or -1 for a format
// outside RGB565..YUV420P. YUV420P rounds (w*h*3)/2 down.
int TIVBufferByteSize(int width, int height, e_TIVBufferPixelFormat format);

class TIVBuffer : public Obj {
public:
    TIVBuffer();
    explicit TIVBuffer(int size);   // no data: used to wrap host memory of a known size
    TIVBuffer(int width, int height, e_TIVBufferPixelFormat format);
    ~TIVBuffer() override;

    TIVBuffer(const TIVBuffer&) = delete;
    TIVBuffer& operator=(const TIVBuffer&) = delete;

    int SetBuffer(const void* src);
    int SetBufferWithValue(int value);
    void SetBufferPointer(void* p);
    int SetBufferWidth(int width);
    int SetBufferHeight(int height);
    int SetBufferSize(int size);
    int SetBufferPixelFormat(e_TIVBufferPixelFormat format);
    void SetKey(int key);

    unsigned char* GetBuffer() const { return m_pBuffer; }
    int GetBufferWidth() const { return m_nWidth; }
    int GetBufferHeight() const { return m_nHeight; }
    int GetBufferSize() const { return m_nSize; }
    e_TIVBufferPixelFormat GetBufferPixelFormat() const { return m_ePixelFormat; }
    int GetKey() const { return m_nKey; }

private:
    int PrepareStorage();

    unsigned char* m_pBuffer;
    int m_nWidth;
    int m_nHeight;
    int m_nSize;
    e_TIVBufferPixelFormat m_ePixelFormat;
    int m_nKey;
};

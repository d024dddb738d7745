/*
 * Keeps pixel bytes together with the geometry, format and size that describe them. The setters
 * only record values and leave a field unchanged when they refuse input; SetBuffer and
 * SetBufferWithValue then have PrepareStorage settle the size and replace the bytes before filling
 * them. A size once set wins over the geometry, so later changes of width, height or format do not
 * recompute it.
 */
#include "core/TIVBuffer.h"

#include <cstring>
#include <new>

int TIVBufferByteSize(int width, int height, e_TIVBufferPixelFormat format) {
    // Widened before multiplying: 30000 x 30000 in ARGB8888 comes to 3,600,000,000 bytes, which
    // must reach the limit check below intact to give -1.
    const long long pixels = static_cast<long long>(width) * height;
    long long bytes;
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565: bytes = pixels * 2; break;
        case TIV_PIXEL_FORMAT_RGB888: bytes = pixels * 3; break;
        case TIV_PIXEL_FORMAT_ARGB8888: bytes = pixels * 4; break;
        case TIV_PIXEL_FORMAT_GREY8: bytes = pixels; break;
        case TIV_PIXEL_FORMAT_YUV420P: bytes = pixels * 3 / 2; break;
        default: return -1;
    }
    // A size that does not fit the 32-bit size field is no size at all.
    return bytes > 0x7fffffffLL ? -1 : static_cast<int>(bytes);
}

TIVBuffer::TIVBuffer()
    : m_pBuffer(nullptr), m_nWidth(-1), m_nHeight(-1), m_nSize(-1),
      m_ePixelFormat(TIV_PIXEL_FORMAT_NONE), m_nKey(0) {}

TIVBuffer::TIVBuffer(int size) : TIVBuffer() { m_nSize = size; }

TIVBuffer::TIVBuffer(int width, int height, e_TIVBufferPixelFormat format) : TIVBuffer() {
    m_nWidth = width;
    m_nHeight = height;
    m_ePixelFormat = format;
    const int size = width > 0 && height > 0 ? TIVBufferByteSize(width, height, format) : -1;
    if (size > 0) {
        m_nSize = size;
        // A failed allocation leaves a null pointer beside a positive size, so GetBuffer is the
        // test for success.
        m_pBuffer = new (std::nothrow) unsigned char[size];
    }
}

TIVBuffer::~TIVBuffer() { delete[] m_pBuffer; }

// Sizing shared by the copy-in and the fill: a positive size decides; otherwise
// it is derived from geometry and format. Releases the old bytes and allocates.
int TIVBuffer::PrepareStorage() {
    if (m_nSize < 1) {
        if (m_nWidth < 1 || m_nHeight < 1) return -2;
        const int size = TIVBufferByteSize(m_nWidth, m_nHeight, m_ePixelFormat);
        if (size < 1) return -2;
        m_nSize = size;
    }
    // The old bytes go first, so host memory must be detached by now, and the source given to
    // SetBuffer must not lie inside them.
    delete[] m_pBuffer;
    m_pBuffer = new (std::nothrow) unsigned char[m_nSize];
    return m_pBuffer ? 1 : -2;
}

int TIVBuffer::SetBuffer(const void* src) {
    if (!src) return -1;
    const int status = PrepareStorage();
    if (status != 1) return status;
    std::memcpy(m_pBuffer, src, static_cast<size_t>(m_nSize));
    return 1;
}

int TIVBuffer::SetBufferWithValue(int value) {
    const int status = PrepareStorage();
    if (status != 1) return status;
    std::memset(m_pBuffer, value & 0xFF, static_cast<size_t>(m_nSize));
    return 1;
}

// Neither releases the previous bytes nor adjusts the size; the caller has to deal with both.
void TIVBuffer::SetBufferPointer(void* p) { m_pBuffer = static_cast<unsigned char*>(p); }

int TIVBuffer::SetBufferWidth(int width) {
    if (width < 1) return -1;
    m_nWidth = width;
    return 1;
}

int TIVBuffer::SetBufferHeight(int height) {
    if (height < 1) return -1;
    m_nHeight = height;
    return 1;
}

int TIVBuffer::SetBufferSize(int size) {
    if (size < 1) return -1;
    m_nSize = size;
    return 1;
}

int TIVBuffer::SetBufferPixelFormat(e_TIVBufferPixelFormat format) {
    if (format < TIV_PIXEL_FORMAT_RGB565 || format > TIV_PIXEL_FORMAT_YUV420P) return -1;
    m_ePixelFormat = format;
    return 1;
}

void TIVBuffer::SetKey(int key) { m_nKey = key; }

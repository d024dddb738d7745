/*
 * Fills image buffers with their own indices and reads them back by pixel or by byte, both through
 * memcpy in native byte order.
 */
#include "PixelFixtures.h"

#include <cstring>

std::unique_ptr<TIVBuffer> NumberedImage(int width, int height, e_TIVBufferPixelFormat format) {
    auto image = std::make_unique<TIVBuffer>(width, height, format);
    unsigned char* bytes = image->GetBuffer();
    // An image without pixel memory is returned unfilled.
    if (!bytes) return image;
    const int units = width * height;
    if (format == TIV_PIXEL_FORMAT_RGB565) {
        for (int k = 0; k < units; ++k) {
            // Wraps past 65535, so unit 65536 holds 0 again.
            const uint16_t unit = static_cast<uint16_t>(k);
            std::memcpy(bytes + 2 * k, &unit, 2);
        }
    } else if (format == TIV_PIXEL_FORMAT_ARGB8888) {
        for (int k = 0; k < units; ++k) {
            const uint32_t unit = static_cast<uint32_t>(k);
            std::memcpy(bytes + 4 * k, &unit, 4);
        }
    } else {
        // Goes by the buffer's size, not width times height, so further planes are numbered too.
        for (int k = 0; k < image->GetBufferSize(); ++k) bytes[k] = static_cast<unsigned char>(k);
    }
    return image;
}

uint32_t UnitAt(const TIVBuffer& image, int x, int y) {
    // Assumes rows without padding: in an image 4 wide, pixel (1, 2) is unit 9, which is bytes 18
    // and 19 in RGB565.
    const long index = static_cast<long>(y) * image.GetBufferWidth() + x;
    if (image.GetBufferPixelFormat() == TIV_PIXEL_FORMAT_ARGB8888) {
        uint32_t unit;
        std::memcpy(&unit, image.GetBuffer() + 4 * index, 4);
        return unit;
    }
    uint16_t unit;
    std::memcpy(&unit, image.GetBuffer() + 2 * index, 2);
    return unit;
}

int ByteAt(const TIVBuffer& image, long offset) { return image.GetBuffer()[offset]; }

// Small engine images of known content for pixel tests: every unit (RGB565,
// ARGB8888) or byte (other formats) holds its own index, so a test can tell
// which source pixel landed where. The caller owns the returned buffers.
#pragma once

#include <cstdint>
#include <memory>

#include "core/TIVBuffer.h"

// width x height in `format`; unit k holds k (mod 2^16 for RGB565), byte k of
// other formats holds k mod 256. Buffers of at most 256 bytes number every
// byte uniquely.
std::unique_ptr<TIVBuffer> NumberedImage(int width, int height, e_TIVBufferPixelFormat format);

// The 16-bit (RGB565) or 32-bit (ARGB8888) unit at pixel (x, y).
uint32_t UnitAt(const TIVBuffer& image, int x, int y);
// Byte `offset` of the pixels.
int ByteAt(const TIVBuffer& image, long offset);

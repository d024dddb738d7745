// Skin-colour test of a face box: more than a tenth of its pixels must have
// normalised red and green shares inside a fixed skin window.
#include "roi/TIVROISelector.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/TIVBuffer.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVImageInfoUnit.h"

namespace {

// Channels are ints rather than bytes because ReadYUV420P returns values scaled by 1000, which can
// also be negative.
struct Rgb {
    int r;
    int g;
    int b;
};

// Reads the colour of pixel (x, y) from an image `width` x `height` pixels.
typedef Rgb (*PixelReader)(const unsigned char* pixels, int width, int height, int x, int y);

// The bytes are taken as red, green, blue in memory order, and the fourth is ignored. Widening y
// to size_t before the multiplication keeps the offset from overflowing int on large images.
Rgb ReadARGB8888(const unsigned char* pixels, int width, int, int x, int y) {
    const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
}

Rgb ReadRGB565(const unsigned char* pixels, int width, int, int x, int y) {
    uint16_t v;
    // memcpy reads the 16-bit value without requiring the byte pointer to be aligned for it.
    std::memcpy(&v, pixels + (static_cast<size_t>(y) * width + x) * 2, sizeof v);
    // Five-bit red and blue are multiplied by 8 and six-bit green by 4, which puts all three on
    // nearly the same scale; otherwise green would weigh double in the shares. White, 0xFFFF,
    // becomes 248, 252, 248.
    return {8 * (v >> 11), 4 * ((v >> 5) & 63), 8 * (v & 31)};
}

// BT.601 conversion kept scaled by 1000 and unclamped: only the channel
// shares matter, and those survive the scaling exactly.
Rgb ReadYUV420P(const unsigned char* pixels, int width, int height, int x, int y) {
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const size_t chromaPlane = static_cast<size_t>(width / 2) * (height / 2);
    const size_t chroma = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
    const int luma = pixels[static_cast<size_t>(y) * width + x];
    const int u = pixels[lumaSize + chroma] - 128;
    const int v = pixels[lumaSize + chromaPlane + chroma] - 128;
    // Luma 150 with stored chroma 108 and 153 gives u = -20 and v = 25, hence 185075, 139030 and
    // 114600. IsSkin turns these into a red share of 42 and a green share of 31, which passes.
    return {1000 * luma + 1403 * v, 1000 * luma - 344 * u - 714 * v, 1000 * luma + 1770 * u};
}

bool IsSkin(const Rgb& c) {
    const int sum = c.r + c.g + c.b;
    // Black has a sum of zero, and unclamped YUV values can add up to less than zero; neither has
    // usable shares.
    if (sum <= 0) return false;
    const int redShare = 100 * c.r / sum;
    const int greenShare = 100 * c.g / sum;
    // Shares are whole percentages, rounded down for non-negative channels. The last condition
    // asks green to exceed half of what red leaves, so roughly more green than blue. For 200, 140,
    // 110 the shares are 44 and 31, and 31 is above (100 - 44) / 2 = 28, so the pixel counts as
    // skin.
    return redShare >= 40 && redShare <= 60 && greenShare > 21 && greenShare < 34 &&
           greenShare < redShare && greenShare > (100 - redShare) / 2;
}

// The decoded pixels when the buffer really holds the whole image in `format`;
// null otherwise, so that a short buffer is never read past its end.
const unsigned char* ImagePixels(const TIVImageInfoUnit* image, e_TIVBufferPixelFormat format) {
    const TIVBuffer* buffer = image ? image->m_pImgBuffer : nullptr;
    if (!buffer || !buffer->GetBuffer() || image->m_nImgWidth < 1 || image->m_nImgHeight < 1)
        return nullptr;
    const int needed = TIVBufferByteSize(image->m_nImgWidth, image->m_nImgHeight, format);
    return buffer->GetBufferSize() >= needed ? buffer->GetBuffer() : nullptr;
}

int CountSkin(const char* name, TIVImageInfoUnit* image, TIVImgWindowDimension rect,
              e_TIVBufferPixelFormat format, PixelReader read) {
    const unsigned char* pixels = ImagePixels(image, format);
    if (!pixels) return 0;
    const int width = image->m_nImgWidth;
    const int height = image->m_nImgHeight;
    // The box is clipped to the image, so the ratio covers only the visible part: x_pos -10 with
    // width 50 leaves columns 0 to 39.
    const int left = std::max(rect.x_pos, 0);
    const int top = std::max(rect.y_pos, 0);
    const int right = std::min(rect.x_pos + rect.width, width);
    const int bottom = std::min(rect.y_pos + rect.height, height);
    if (right <= left || bottom <= top) return 0;

    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (IsSkin(read(pixels, width, height, x, y))) ++count;

    const int area = (right - left) * (bottom - top);
    TIVDebugMsgFlow("%s pixel Count = %d ratio = %f [%d %d] %s", name, count,
                    count * 100.0 / area, right - left, bottom - top, image->m_pFilePath);
    // Rounding the tenth down does not change the outcome for a whole count: an area of 25 needs 3
    // pixels, since 2 is not above 25 / 10 = 2.
    return count > area / 10 ? 1 : 0;
}

// Whether pixel (x, y) of an image `width` x `height` pixels carries no colour.
bool PixelColourless(const unsigned char* pixels, int width, int height, int x, int y,
                     e_TIVBufferPixelFormat format) {
    switch (format) {
        case TIV_PIXEL_FORMAT_ARGB8888: {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            return p[0] == p[1] && p[1] == p[2];
        }
        case TIV_PIXEL_FORMAT_RGB565: {
            uint16_t v;
            std::memcpy(&v, pixels + (static_cast<size_t>(y) * width + x) * 2, sizeof v);
            const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            // Green has one bit more than red and blue, so it is compared with twice red, give or
            // take one. With red and blue at 15, green may be 29, 30 or 31.
            return r == b && std::abs(2 * r - g) <= 1;
        }
        case TIV_PIXEL_FORMAT_YUV420P: {
            const size_t lumaSize = static_cast<size_t>(width) * height;
            const size_t chromaPlane = static_cast<size_t>(width / 2) * (height / 2);
            const size_t chroma = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
            // Neutral chroma is 128, and a deviation of one step is tolerated in each plane; luma
            // plays no part.
            return std::abs(pixels[lumaSize + chroma] - 128) <= 1 &&
                   std::abs(pixels[lumaSize + chromaPlane + chroma] - 128) <= 1;
        }
        default:
            return false;
    }
}

}  // namespace

// Stops at the first coloured pixel. False is also the answer for an unusable image, a box outside
// it or a format PixelColourless does not handle, so false alone does not prove that colour was
// found.
bool TIVROISelector::TIVIsColourlessBox(TIVImageInfoUnit* image, TIVImgWindowDimension rect,
                                        e_TIVBufferPixelFormat format) {
    const unsigned char* pixels = ImagePixels(image, format);
    if (!pixels) return false;
    const int width = image->m_nImgWidth, height = image->m_nImgHeight;
    const int left = std::max(rect.x_pos, 0), top = std::max(rect.y_pos, 0);
    const int right = std::min(rect.x_pos + rect.width, width);
    const int bottom = std::min(rect.y_pos + rect.height, height);
    if (right <= left || bottom <= top) return false;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!PixelColourless(pixels, width, height, x, y, format)) return false;
    return true;
}

int TIVROISelector::TIVIsSkinColorPresentARGB(TIVImageInfoUnit* image, TIVImgWindowDimension rect) {
    // Format and reader must be changed together: the format decides how many bytes ImagePixels
    // demands, and the reader relies on that check when it indexes the buffer.
    return CountSkin("TIVIsSkinColorPresent", image, rect, TIV_PIXEL_FORMAT_ARGB8888, ReadARGB8888);
}

int TIVROISelector::TIVIsSkinColorPresentRGB565(TIVImageInfoUnit* image, TIVImgWindowDimension rect) {
    return CountSkin("TIVIsSkinColorPresentRGB565", image, rect, TIV_PIXEL_FORMAT_RGB565, ReadRGB565);
}

int TIVROISelector::TIVIsSkinColorPresentYUV(TIVImageInfoUnit* image, TIVImgWindowDimension rect) {
    return CountSkin("TIVIsSkinColorPresentYUV", image, rect, TIV_PIXEL_FORMAT_YUV420P, ReadYUV420P);
}

// The content key of an image's pixels: equal pixels give equal keys, any
// other size, format or byte another key, and an image short of bytes none.
#include <gtest/gtest.h>

#include "host/common/TIVPixelKey.h"

namespace {

bool SameKey(const TIVPixelKey& a, const TIVPixelKey& b) { return !(a < b) && !(b < a); }

TIVPixelKey KeyOf(const TIVBuffer& image) {
    TIVPixelKey key;
    EXPECT_TRUE(TIVPixelKey::Of(image, &key));
    return key;
}

// Bytes counting up from 0.
void Fill(TIVBuffer& image) {
    for (int i = 0; i < image.GetBufferSize(); ++i)
        image.GetBuffer()[i] = static_cast<unsigned char>(i);
}

}  // namespace

TEST(PixelKey, EqualPixelsAloneGiveEqualKeys) {
    TIVBuffer image(37, 5, TIV_PIXEL_FORMAT_ARGB8888);
    TIVBuffer copy(37, 5, TIV_PIXEL_FORMAT_ARGB8888);
    Fill(image);
    Fill(copy);
    const TIVPixelKey key = KeyOf(image);
    EXPECT_TRUE(SameKey(KeyOf(copy), key));

    for (int at : {0, 1, 100, 739}) {   // the first, a middle and the last byte
        copy.GetBuffer()[at] ^= 0x80;
        EXPECT_FALSE(SameKey(KeyOf(copy), key)) << "byte " << at;
        copy.GetBuffer()[at] ^= 0x80;
    }
    TIVBuffer turned(5, 37, TIV_PIXEL_FORMAT_ARGB8888);
    Fill(turned);
    EXPECT_FALSE(SameKey(KeyOf(turned), key));
    TIVBuffer wider(74, 5, TIV_PIXEL_FORMAT_RGB565);   // the same bytes as RGB565
    Fill(wider);
    EXPECT_FALSE(SameKey(KeyOf(wider), key));
}

TEST(PixelKey, AnImageWithoutAllItsBytesHasNoKey) {
    TIVPixelKey key;
    TIVBuffer none(16);
    none.SetBufferWidth(2);
    none.SetBufferHeight(2);
    none.SetBufferPixelFormat(TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_FALSE(TIVPixelKey::Of(none, &key));   // no pixels
    TIVBuffer shortOfBytes(4, 4, TIV_PIXEL_FORMAT_RGB565);
    shortOfBytes.SetBufferSize(31);
    EXPECT_FALSE(TIVPixelKey::Of(shortOfBytes, &key));
}

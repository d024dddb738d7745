// The largest image the native host decodes, and the allocation of a decoded
// image under that limit: a file declaring an absurd size (a few bytes can
// claim 65500 x 65500) is refused before memory is taken for it. Any thread.
#pragma once

#include <opencv2/core.hpp>

class TIVDecodeLimits {
public:
    // OpenCV's own default ceiling for a decoded image: 2^30 pixels.
    static constexpr long long kMaxPixels = 1LL << 30;

    // True for an image of 1..kMaxPixels pixels.
    static bool Allows(int width, int height);

    // An 8-bit BGR image of `width` x `height` in `bgr`; false, `bgr` empty,
    // for a size Allows refuses or when memory is exhausted.
    static bool Allocate(int width, int height, cv::Mat& bgr);
};

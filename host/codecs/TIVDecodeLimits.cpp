/*
 * Checks the pixel count before OpenCV allocates, and turns a failed allocation into an empty
 * image.
 */
#include "host/codecs/TIVDecodeLimits.h"

#include <exception>

bool TIVDecodeLimits::Allows(int width, int height) {
    // Widened before multiplying, as 65500 x 65500 overflows an int.
    return width >= 1 && height >= 1 && static_cast<long long>(width) * height <= kMaxPixels;
}

bool TIVDecodeLimits::Allocate(int width, int height, cv::Mat& bgr) {
    bgr.release();
    if (!Allows(width, height)) return false;
    try {
        bgr.create(height, width, CV_8UC3);
    } catch (const std::exception&) {
        bgr.release();
    }
    return !bgr.empty();
}

// The entry point of libplexa_imgcodecs.so, the module through which the
// native host reads the photo formats it has no reader of its own for.
#include <cstddef>
#include <exception>
#include <type_traits>

#include <opencv2/imgcodecs.hpp>

#include "host/codecs/TIVImgcodecsModule.h"

extern "C" __attribute__((visibility("default"))) bool PlexaImgcodecsRead(const unsigned char* bytes, size_t size,
                                                                          cv::Mat* bgr) {
    bgr->release();
    if (size == 0) return false;   // imdecode asserts on an empty buffer
    try {
        const cv::Mat file(1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(bytes));
        *bgr = cv::imdecode(file, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const std::exception&) {
        bgr->release();   // a damaged file or exhausted memory inside the reader
    }
    return !bgr->empty();
}

// The host calls this through TIVImgcodecsModule::Entry: the two must agree.
static_assert(std::is_same<decltype(&PlexaImgcodecsRead), TIVImgcodecsModule::Entry>::value,
              "entry point and its declared type differ");

/*
 * Passes a photo's whole bytes to a decoder function looked up in a separately loaded module, and
 * returns the image that function fills in.
 */
#include "host/codecs/TIVImgcodecsModule.h"

#include <climits>
#include <mutex>
#include <vector>

#include "host/codecs/TIVPhotoFile.h"
#include "host/common/TIVHostModule.h"

const char* const TIVImgcodecsModule::kFileName = "libplexa_imgcodecs.so";
const char* const TIVImgcodecsModule::kEntryName = "PlexaImgcodecsRead";

namespace {

TIVImgcodecsModule::Entry LoadedEntry() {
    static std::once_flag loaded;
    static TIVImgcodecsModule::Entry entry = nullptr;
    // A null result is kept too, so later photos come back empty without another lookup.
    std::call_once(loaded, [] {
        entry = reinterpret_cast<TIVImgcodecsModule::Entry>(
            TIVHostModule::Entry(TIVImgcodecsModule::kFileName, TIVImgcodecsModule::kEntryName));
    });
    return entry;
}

}  // namespace

cv::Mat TIVImgcodecsModule::Read(TIVPhotoFile& photo) {
    // Testing the photo first keeps an unopened one from loading the module.
    const Entry entry = photo.Opened() ? LoadedEntry() : nullptr;
    std::vector<unsigned char> bytes;
    cv::Mat bgr;
    // imgcodecs decodes from one run of memory, which OpenCV addresses with an int.
    if (entry && photo.ReadAll(static_cast<size_t>(INT_MAX), bytes) && !entry(bytes.data(), bytes.size(), &bgr))
        bgr.release();
    // Empty unless the entry reported success: a refused image is released above.
    return bgr;
}

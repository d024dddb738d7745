#include "host/codecs/TIVImgcodecsModule.h"

#include <mutex>

#include "host/common/TIVHostModule.h"

const char* const TIVImgcodecsModule::kFileName = "libplexa_imgcodecs.so";
const char* const TIVImgcodecsModule::kEntryName = "PlexaImgcodecsRead";

namespace {

TIVImgcodecsModule::Entry LoadedEntry() {
    static std::once_flag loaded;
    static TIVImgcodecsModule::Entry entry = nullptr;
    std::call_once(loaded, [] {
        entry = reinterpret_cast<TIVImgcodecsModule::Entry>(
            TIVHostModule::Entry(TIVImgcodecsModule::kFileName, TIVImgcodecsModule::kEntryName));
    });
    return entry;
}

}  // namespace

cv::Mat TIVImgcodecsModule::Read(const char* path) {
    const Entry entry = path ? LoadedEntry() : nullptr;
    cv::Mat bgr;
    if (entry && !entry(path, &bgr)) bgr.release();
    return bgr;
}

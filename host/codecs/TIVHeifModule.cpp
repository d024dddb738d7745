/*
 * Resolves the module's entry point on first use and keeps the table it returns.
 */
#include "host/codecs/TIVHeifModule.h"

#include <mutex>

#include "host/common/TIVHostModule.h"

const char* const TIVHeifModule::kFileName = "libplexa_heif.so";
const char* const TIVHeifModule::kEntryName = "PlexaHeifModule";

const TIVHeifModule::Api* TIVHeifModule::Loaded() {
    static std::once_flag loaded;
    static const Api* api = nullptr;
    // Concurrent first callers wait here; a null result is kept too, so later calls do not retry.
    std::call_once(loaded, [] {
        const auto entry = reinterpret_cast<Entry>(TIVHostModule::Entry(kFileName, kEntryName));
        api = entry ? entry() : nullptr;
    });
    return api;
}

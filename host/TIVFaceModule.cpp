/*
 * Gets the function table from the face module's entry point; concurrent first callers wait for
 * one load, and a null from a failed load is never retried.
 */
#include "host/TIVFaceModule.h"

#include <mutex>

#include "host/TIVHostModule.h"

const char* const TIVFaceModule::kFileName = "libplexa_faces.so";
const char* const TIVFaceModule::kEntryName = "PlexaFaceModule";

const TIVFaceModule::Api* TIVFaceModule::Loaded() {
    static std::once_flag loaded;
    static const Api* api = nullptr;
    std::call_once(loaded, [] {
        const auto entry = reinterpret_cast<Entry>(TIVHostModule::Entry(kFileName, kEntryName));
        api = entry ? entry() : nullptr;
    });
    return api;
}

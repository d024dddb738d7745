#include "pixel/TIVHostServices.h"

#include <atomic>

namespace {
// Installed by one thread while engine threads may be reading it.
std::atomic<TIVHostServices*> gHostServices{nullptr};
}  // namespace

void TIVSetHostServices(TIVHostServices* services) { gHostServices.store(services); }

TIVHostServices* TIVGetHostServices() { return gHostServices.load(); }

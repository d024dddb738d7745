// plexa-studio: the program `plexa serve` runs (see StudioLauncher.h).
#include <string>
#include <vector>

#include "cli/StudioServer.h"
#include "host/TIVNativeHost.h"

int main(int argc, char** argv) {
    TIVNativeHost::RunLibrariesOnCallingThreads();
    return RunStudio(std::vector<std::string>(argv + 1, argv + argc));
}

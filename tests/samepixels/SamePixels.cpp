// plexa_same_pixels RAW_DIR OUT_DIR: makes a 640 x 480 ARGB8888 collage of the
// raw photos of RAW_DIR (as plexa_raw_photos writes them, taken in name order)
// through the fake host, ROI search and face-free ranking included, and writes
// the canvas bytes to OUT_DIR/canvas.argb and the collage's records to
// OUT_DIR/records.bin (which name OUT_DIR too). Builds for different processors
// must write the same files. Engine log lines are dropped.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "FakeHost.h"
#include "core/TIVLoggerUtility.h"

namespace {

std::vector<std::string> RawFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".raw") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Serves `path` from the raw file; false when it is not one.
bool AddRaw(FakeHost& host, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    int width = 0, height = 0;
    if (!(in >> width >> height) || in.get() != '\n' || width <= 0 || height <= 0) return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (static_cast<long long>(bytes.size()) != 4LL * width * height) return false;
    host.AddRawImage(path, TIV_PIXEL_FORMAT_ARGB8888, width, height, std::move(bytes));
    return true;
}

bool WriteCanvas(const TIVBuffer& canvas, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(canvas.GetBuffer()), canvas.GetBufferSize());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plexa_same_pixels RAW_DIR OUT_DIR\n");
        return 2;
    }
    const std::string rawDir = argv[1], outDir = argv[2];
    TIVSetLogSink([](int, const char*, const char*) {});
    FakeHost host;
    std::vector<std::string> paths;
    for (const std::string& name : RawFiles(rawDir)) {
        paths.push_back(rawDir + "/" + name);
        if (!AddRaw(host, paths.back())) {
            std::fprintf(stderr, "plexa_same_pixels: %s is not a raw photo\n", paths.back().c_str());
            return 1;
        }
    }
    if (paths.size() < 2) {
        std::fprintf(stderr, "plexa_same_pixels: fewer than two raw photos in %s\n", rawDir.c_str());
        return 1;
    }
    CollageFixture collage{CollageRequest(paths)};
    const std::string records = outDir + "/records.bin";
    std::ofstream(records, std::ios::binary | std::ios::trunc);
    if (collage.Create() != 1 || !WriteCanvas(collage.Canvas(), outDir + "/canvas.argb") ||
        collage.Controller().DoSaveRoiInfo(collage.Model(), records.c_str()) != 1) {
        std::fprintf(stderr, "plexa_same_pixels: the collage failed\n");
        return 1;
    }
    return 0;
}

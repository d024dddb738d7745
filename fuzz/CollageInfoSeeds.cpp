// plexa_fuzz_seeds OUTDIR PHOTO...: makes the seed corpus of the collage-info
// fuzz target from real collages. For collages of 2 photos (grid) and 6
// (face-aware layout; as many as there are) it runs the engine's pipeline on the photos with the desktop
// host, saves the collage-info block, and writes it as seeds: alone, behind
// the first bytes of a photo, and followed by a maker trailer. Exits 0 when at
// least one collage was saved.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collage/TIVController.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "fuzz/CollageInfoFuzz.h"
#include "host/TIVNativeHost.h"
#include "model/TIVConfig.h"

namespace {

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 480;
// Bytes of a photo kept in front of a block: enough to look like an image file
// without slowing every fuzzed input down.
constexpr size_t kPictureBytes = 256;

void ExceptionsOnly(int, const char*, const char* line) {
    if (std::string(line).rfind("CoreException:", 0) == 0) std::fprintf(stderr, "%s\n", line);
}

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// Every other photo is turned a quarter, so saved angles vary; collages of more
// than two photos are laid out in the face-aware mode, so that their blocks
// carry the layout field.
TIVConfig* NewConfig(const std::vector<std::string>& photos, TIVBuffer* canvas) {
    TIVConfig* config = new TIVConfig();
    const int count = static_cast<int>(photos.size());
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, count);
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, count);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, kCanvasWidth);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, kCanvasHeight);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, 1);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, TIV_PIXEL_FORMAT_ARGB8888);
    config->SetConfig(TIV_CONFIG_LAYOUT_MODE, count > 2 ? TIV_LAYOUT_FACES : TIV_LAYOUT_GRID);
    TIVCollectionUtility* files = NewList();
    TIVCollectionUtility* angles = NewList();
    for (int k = 0; k < count; ++k) {
        files->TIVInsertItem(TIVString::Copy(photos[static_cast<size_t>(k)].c_str()));
        angles->TIVInsertItem(new TivInteger(k % 2 == 0 ? 0 : 90));
    }
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(files));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(canvas));
    return config;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteSeed(const std::string& path, uint8_t shape, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(shape));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Runs the pipeline on `photos` and saves its block into `blockPath`; true on
// success. A failed stitching is only reported: the block describes the
// placed model, which stitching does not change.
bool SaveCollage(const std::vector<std::string>& photos, const std::string& blockPath) {
    TIVBuffer canvas(kCanvasWidth, kCanvasHeight, TIV_PIXEL_FORMAT_ARGB8888);
    TIVController controller;
    if (controller.DoInitCollage(NewConfig(photos, &canvas)) != 1 ||
        controller.DoCreateCollage() != 1)
        return false;
    TIVImageAnalysisInfo* model = controller.m_pImgAnalysisInfo;
    if (controller.DoRoiSelection(model) != 1 || controller.DoRoiPlacement(model) != 1)
        return false;
    if (controller.DoRoiStitching(model) != 1)
        std::fprintf(stderr, "stitching failed; saving anyway\n");
    std::remove(blockPath.c_str());
    return controller.DoSaveRoiInfo(model, blockPath.c_str()) == 1;
}

void WriteSeeds(const std::string& folder, const std::string& name, const std::string& block,
                const std::string& photo) {
    WriteSeed(folder + "/" + name + "_plain", CollageInfoFuzzInput::kPlain, block);
    WriteSeed(folder + "/" + name + "_trailer", CollageInfoFuzzInput::kWithTrailer, block);
    WriteSeed(folder + "/" + name + "_picture", CollageInfoFuzzInput::kPlain,
              ReadFile(photo).substr(0, kPictureBytes) + block);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR PHOTO PHOTO...\n", argv[0]);
        return 2;
    }
    TIVSetLogSink(ExceptionsOnly);
    const std::string folder = argv[1];
    const std::vector<std::string> photos(argv + 2, argv + argc);
    TIVNativeHost host;
    TIVSetHostServices(&host);
    int saved = 0;
    for (size_t count : {size_t(2), size_t(6)}) {
        if (count > photos.size()) break;
        const std::vector<std::string> chosen(photos.begin(),
                                              photos.begin() + static_cast<long>(count));
        const std::string name = "collage" + std::to_string(count);
        const std::string blockPath = folder + "/." + name + ".block";
        if (SaveCollage(chosen, blockPath)) {
            WriteSeeds(folder, name, ReadFile(blockPath), chosen[0]);
            ++saved;
        } else {
            std::fprintf(stderr, "%s: the %zu-photo collage could not be made\n", argv[0], count);
        }
        std::remove(blockPath.c_str());
        host.ReleaseAll();
    }
    TIVSetHostServices(nullptr);
    std::printf("%d collages saved as seeds in %s\n", saved, folder.c_str());
    return saved > 0 ? 0 : 1;
}

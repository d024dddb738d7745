// Feeds arbitrary bytes to the collage-info loader as the content of a file,
// with and without a maker trailer behind them. Whatever the bytes, the load
// must neither crash nor overrun; a block it accepts must describe a
// consistent model, and writing that model again must give a block that loads.
#include "fuzz/CollageInfoFuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "collage/TIVCollageInfoReader.h"
#include "collage/TIVCollageInfoWriter.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

namespace {

std::string gInputPath;
std::string gRewritePath;

void DropLine(int, const char*, const char*) {}

// Scratch files in memory when the system offers it: every input is one file.
std::string ScratchPath(const char* name) {
    const char* folder = std::getenv("PLEXA_FUZZ_SCRATCH");
    if (!folder) folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/plexa_fuzz_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) std::abort();
}

void RemoveScratch() {
    std::remove(gInputPath.c_str());
    std::remove(gRewritePath.c_str());
}

void Require(bool fact) {
    if (!fact) __builtin_trap();
}

int Count(TIVCollectionUtility* list) { return list ? list->TIVGetCount() : -1; }

// Every loaded image has its cell and its snapshot.
void RequireConsistent(TIVImageAnalysisInfo* model) {
    const int images = Count(model->m_pImgInfoList);
    Require(images >= 0 && Count(model->m_pCellList) == images &&
            Count(model->m_pRoiComponentList) == images);
}

void RequireRewritable(TIVImageAnalysisInfo* model, TIVConfig* config) {
    std::remove(gRewritePath.c_str());
    if (TIVCollageInfoWriter::TIVAppendBlock(model, config, gRewritePath.c_str()) != 1) return;
    TIVCollageInfoReader again;
    Require(again.TIVLoad(gRewritePath.c_str()) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TIVSetLogSink(DropLine);  // the loader logs every value it reads
    gInputPath = ScratchPath("input");
    gRewritePath = ScratchPath("rewrite");
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFile(gInputPath, CollageInfoFuzzInput::FileBytes(data, size));
    TIVCollageInfoReader reader;
    if (reader.TIVLoad(gInputPath.c_str()) != 1) return 0;
    std::unique_ptr<TIVConfig> config(reader.TakeConfig());
    TIVImageAnalysisInfo* model = reader.TakeModel();
    Require(config && model);
    RequireConsistent(model);
    RequireRewritable(model, config.get());
    TIVCollageInfoReader::TIVDeleteModel(model);
    return 0;
}

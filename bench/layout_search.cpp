// The face-aware layout's search for 9 photos (mixed shapes, six with faces)
// on one core, on portrait, landscape and square canvases: every candidate
// built, paired and scored with the engine's own assignment and fitting. It
// must take at most 5 ms. The grid's placement of the same photos is timed
// beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "layout/TIVFaceAwareLayout.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"

namespace {

constexpr int kPhotos = 9;

// Trace lines would otherwise be timed with the work.
void DropLine(int, const char*, const char*) {}

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

TIVImgWindowDimension* NewRect(int x, int y, int width, int height) {
    return new TIVImgWindowDimension(TIVMakeRect(x, y, width, height));
}

// Photo k: 4000 x 3000, 3000 x 4000 or 3000 x 3000 in turn; all but every
// third one with a face in its upper half; the ROI around the face, or the
// whole photo.
TIVImageInfoUnit* Photo(int k) {
    static const int kSizes[3][2] = {{4000, 3000}, {3000, 4000}, {3000, 3000}};
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_nImgWidth = kSizes[k % 3][0];
    image->m_nImgHeight = kSizes[k % 3][1];
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    const bool face = k % 3 != 2;
    const int faceSide = image->m_nImgHeight / 6;
    const int faceX = image->m_nImgWidth / 3 + (k * 97) % (image->m_nImgWidth / 3);
    const int faceY = image->m_nImgHeight / 5;
    image->m_pFinalROIDimension = face ? NewRect(faceX - faceSide, faceY - faceSide / 2, 3 * faceSide, 4 * faceSide)
                                       : NewRect(0, 0, image->m_nImgWidth, image->m_nImgHeight);
    image->m_fRoiAspectRatio =
        static_cast<float>(image->m_pFinalROIDimension->width) / image->m_pFinalROIDimension->height;
    if (face) {
        image->m_pRankerInfo->m_nFaceScore = 1;
        image->m_pRankerInfo->m_pFixedFaceList = NewList();
        image->m_pRankerInfo->m_pFixedFaceList->TIVInsertItem(NewRect(faceX, faceY, faceSide, faceSide));
        image->m_pRankerInfo->m_pFaceList = NewList();
        image->m_pRankerInfo->m_pFaceList->TIVInsertItem(
            NewRect(faceSide, faceSide / 2, faceSide, faceSide));
    }
    return image;
}

struct Collage {
    Collage(int width, int height) : config(new TIVConfig()) {
        config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, kPhotos);
        config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, width);
        config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, height);
        config->SetConfig(TIV_CONFIG_LAYOUT_MODE, TIV_LAYOUT_FACES);
        info.m_pImgInfoList = NewList();
        info.m_pCellList = NewList();
        for (int k = 0; k < kPhotos; ++k) info.m_pImgInfoList->TIVInsertItem(Photo(k));
        info.m_nLandscapeCount = 3;
        info.m_nPortraitCount = 3;
        info.m_nSquareCount = 3;
    }
    ~Collage() {
        TIVDeleteList(info.m_pImgInfoList);
        TIVDeleteList(info.m_pCellList);
    }
    std::unique_ptr<TIVConfig> config;
    TIVImageAnalysisInfo info;
};

void BM_FaceAwareSearchNinePhotos(benchmark::State& state) {
    TIVSetLogSink(DropLine);
    Collage collage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const TIVFaceAwareLayout::Choice choice = TIVFaceAwareLayout(collage.config.get()).TIVChoose(&collage.info);
        benchmark::DoNotOptimize(choice.cellOfPhoto.data());
    }
    state.counters["score"] = TIVFaceAwareLayout(collage.config.get()).TIVChoose(&collage.info).score;
    TIVSetLogSink(nullptr);
}

void BM_GridPlacementNinePhotos(benchmark::State& state) {
    TIVSetLogSink(DropLine);
    Collage collage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    collage.config->SetConfig(TIV_CONFIG_LAYOUT_MODE, TIV_LAYOUT_GRID);
    for (auto _ : state) {
        collage.info.m_nLandscapeCount = 3;
        collage.info.m_nPortraitCount = 3;
        collage.info.m_pCellList->TIVRemoveAll();
        benchmark::DoNotOptimize(TIVROIPlacement(collage.config.get()).TIVRoiPlacementDoProcess(&collage.info));
    }
    TIVSetLogSink(nullptr);
}

}  // namespace

BENCHMARK(BM_FaceAwareSearchNinePhotos)
    ->Args({1080, 1920})->Args({1920, 1080})->Args({1080, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPlacementNinePhotos)
    ->Args({1080, 1920})->Args({1920, 1080})->Args({1080, 1080})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Each edit of a finished collage of six 12-megapixel photographs (decoded in
// advance) in a 1080 x 1920 ARGB8888 canvas with blending: from posting the
// edit to its answer, against the native host decoding one of those
// photographs from JPEG. A swap, pan or zoom must take at most 0.3 x a decode.
// Edits alternate in direction (or are undone untimed) so that every iteration
// starts from a collage like the first.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"
#include "engine/TIVEngineIntf.h"

namespace {

constexpr int kMegapixels = 12;
constexpr int kEdited = 0;       // the position every edit works on
constexpr int kPanStep = 16;     // pixels of the decoded photograph
constexpr int kZoomStep = 5;     // percent
constexpr int kZoomRoom = -10;   // percent, twice before panning: leaves the ROI room to move

using Post = std::function<int(TIVEngineIntf&)>;

// A finished collage, or an error on `state` (then null).
std::unique_ptr<EngineSession> FinishedCollage(benchmark::State& state, std::vector<std::string>& photos) {
    SilenceEngineLog();
    BenchRequest request;
    request.photos = ScaledPhotos(kMegapixels);
    photos = request.photos;
    if (photos.empty() || !PreDecoded().Preload(photos, request.format)) {
        state.SkipWithError("benchmark photos missing");
        return nullptr;
    }
    auto session = std::make_unique<EngineSession>();
    if (session->Create(request) < 0) {
        state.SkipWithError("the collage failed");
        return nullptr;
    }
    return session;
}

// Times `edit(k)` for iteration k; `undo(k)`, when given, runs untimed after it.
void TimeEdits(benchmark::State& state, EngineSession& session, const std::function<Post(int)>& edit,
               int expected, const std::function<Post(int)>& undo = nullptr, int undone = 0) {
    int k = 0;
    for (auto _ : state) {
        const double seconds = session.Edit(edit(k), expected);
        if (seconds < 0) return state.SkipWithError("the edit was refused");
        state.SetIterationTime(seconds);
        if (undo && session.Edit(undo(k), undone) < 0) return state.SkipWithError("the undo was refused");
        ++k;
    }
}

Post Swap(int first, int second) {
    return [=](TIVEngineIntf& engine) { return engine.SwapRoiAndRecreateCollage(first, second); };
}
Post Pan(int dx) {
    return [=](TIVEngineIntf& engine) { return engine.TranslateRoiAndRecreateCollage(kEdited, dx, 0); };
}
Post Zoom(int value) {
    return [=](TIVEngineIntf& engine) { return engine.ResizeRoiAndRecreateCollage(kEdited, value); };
}
Post Replace(std::string path) {
    return [=](TIVEngineIntf& engine) mutable { return engine.ReplaceROI(kEdited, &path[0]); };
}
Post Add(std::string path) {
    return [=](TIVEngineIntf& engine) mutable { return engine.AddImage(&path[0]); };
}
Post Delete(int position) {
    return [=](TIVEngineIntf& engine) { return engine.DeleteImage(position); };
}

// The first position whose cell can take the edited photograph (cells of the
// same size), found by swapping; -1 for none. The found swap stays done.
int SwapPartner(EngineSession& session, int photos) {
    for (int other = 1; other < photos; ++other)
        if (session.Edit(Swap(kEdited, other), TIV_RESPONSE_ROI_SWAPPING_DONE) >= 0) return other;
    return -1;
}

BENCHMARK(BM_NativeHostDecodeOneJpeg12Mp)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EditSwap(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    const int partner = SwapPartner(*session, static_cast<int>(photos.size()));
    if (partner < 0) return state.SkipWithError("no two cells of the same size");
    TimeEdits(state, *session, [&](int) { return Swap(kEdited, partner); }, TIV_RESPONSE_ROI_SWAPPING_DONE);
}

void BM_EditPan(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    for (int room = 0; room < 2; ++room)
        if (session->Edit(Zoom(kZoomRoom), TIV_RESPONSE_ROI_RESIZE_DONE) < 0)
            return state.SkipWithError("the zoom out was refused");
    TimeEdits(state, *session, [](int k) { return Pan(k % 2 ? -kPanStep : kPanStep); },
              TIV_RESPONSE_ROI_TRANSLATION_DONE);
}

void BM_EditZoom(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    TimeEdits(state, *session, [](int k) { return Zoom(k % 2 ? kZoomStep : -kZoomStep); },
              TIV_RESPONSE_ROI_RESIZE_DONE);
}

void BM_EditReplace(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    TimeEdits(state, *session, [&](int k) { return Replace(photos[k % 2]); }, TIV_RESPONSE_ROI_REPLACE_DONE);
}

void BM_EditAdd(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    const int last = static_cast<int>(photos.size());
    TimeEdits(state, *session, [&](int) { return Add(photos[0]); }, TIV_RESPONSE_ADD_IMAGE_DONE,
              [&](int) { return Delete(last); }, TIV_RESPONSE_DELETE_IMAGE_DONE);
}

void BM_EditDelete(benchmark::State& state) {
    std::vector<std::string> photos;
    std::unique_ptr<EngineSession> session = FinishedCollage(state, photos);
    if (!session) return;
    const int last = static_cast<int>(photos.size()) - 1;
    TimeEdits(state, *session, [&](int) { return Delete(last); }, TIV_RESPONSE_DELETE_IMAGE_DONE,
              [&](int) { return Add(photos[last]); }, TIV_RESPONSE_ADD_IMAGE_DONE);
}

BENCHMARK(BM_EditSwap)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EditPan)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EditZoom)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EditReplace)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EditAdd)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EditDelete)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

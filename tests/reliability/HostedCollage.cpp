/*
 * Turns each engine call into a blocking step: a method posts it, waits in Answer and returns the
 * code, while the whole answer stays in m_last. Sound, Paths and RecordCount look at that latest
 * answer, and Sound at the current canvas too, so they mean something only after a call that was
 * answered. A call refused at once leaves m_last as it was. The record check also needs the sizes
 * noted by AddPhoto, so photos have to be registered before a collage is judged.
 */
#include "HostedCollage.h"

#include <cstring>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "model/TIVConfig.h"
#include "model/TivROIInfo.h"

namespace {

// Touching the far edge is allowed: in a width of 320, x 290 with width 30 fits and with 31 does
// not.
bool Inside(const TIVImgWindowDimension& rect, int width, int height) {
    return rect.width > 0 && rect.height > 0 && rect.x_pos >= 0 && rect.y_pos >= 0 &&
           rect.x_pos + rect.width <= width && rect.y_pos + rect.height <= height;
}

TivROIInfo* RecordAt(TIVCollectionUtility* records, int k) {
    return static_cast<TivROIInfo*>(records->TIVGetAtPosition(k));
}

}  // namespace

void HostedCollage::AddPhoto(const std::string& path, int width, int height) {
    m_host.AddImage(path, width, height);
    m_sizes[path] = {width, height};
}

int HostedCollage::Create(CollageRequest request) {
    request.format = TIV_PIXEL_FORMAT_ARGB8888;
    return Create(NewCollageConfig(request));
}

int HostedCollage::Create(TIVConfig* config) {
    if (m_collage.Create(config) != 1) {
        delete config;
        return kRefusedAtOnce;
    }
    return Answer();
}

int HostedCollage::Load(const std::string& path, bool withoutBuffer) {
    if (m_collage.Load(path.c_str(), withoutBuffer) != 1) return kRefusedAtOnce;
    return Answer();
}

int HostedCollage::Run(const Post& post) {
    // Unwritten pixels keep alpha 0; every pasted ARGB8888 pixel has alpha 255.
    // The worker is idle between answers, and the post below orders this write
    // before its next read.
    if (TIVBuffer* canvas = m_collage.Canvas())
        std::memset(canvas->GetBuffer(), 0, static_cast<size_t>(canvas->GetBufferSize()));
    // A refusal returns with an existing canvas already blanked and m_last unchanged, so Sound is
    // then false until a later call draws again.
    if (post(m_collage.Engine()) != 1) return kRefusedAtOnce;
    return Answer();
}

int HostedCollage::Answer() {
    m_last = m_collage.WaitForAnswer();
    return m_last.code;
}

bool HostedCollage::Sound() const { return CanvasFullyWritten() && RecordsInside(); }

bool HostedCollage::CanvasFullyWritten() const {
    const TIVBuffer* canvas = m_collage.Canvas();
    if (!canvas || !canvas->GetBuffer()) return false;
    const unsigned char* pixels = canvas->GetBuffer();
    // Rows are taken to follow each other without padding, four bytes a pixel with alpha last: for
    // 320 x 240 that is 76800 pixels, and the last alpha read is byte 307199.
    const long count = static_cast<long>(canvas->GetBufferWidth()) * canvas->GetBufferHeight();
    for (long k = 0; k < count; ++k)
        if (pixels[4 * k + 3] == 0) return false;
    return true;
}

bool HostedCollage::RecordsInside() const {
    TIVCollectionUtility* records = m_last.placements.get();
    // An answer without records passes here, which leaves the verdict to the canvas.
    if (!records) return true;
    const TIVBuffer* canvas = m_collage.Canvas();
    if (!canvas) return false;
    for (int k = 0; k < records->TIVGetCount(); ++k) {
        const TivROIInfo* record = RecordAt(records, k);
        const auto photo = m_sizes.find(record->m_pFilePath ? record->m_pFilePath : "");
        // A record whose path was not given to AddPhoto fails the check rather than being skipped.
        if (photo == m_sizes.end()) return false;
        if (!Inside(record->m_roi, photo->second.first, photo->second.second)) return false;
        if (!Inside(record->m_placement, canvas->GetBufferWidth(), canvas->GetBufferHeight())) return false;
    }
    return true;
}

std::vector<std::string> HostedCollage::Paths() const {
    std::vector<std::string> paths;
    TIVCollectionUtility* records = m_last.placements.get();
    for (int k = 0; records && k < records->TIVGetCount(); ++k) paths.push_back(RecordAt(records, k)->m_pFilePath);
    return paths;
}

int HostedCollage::RecordCount() const {
    return m_last.placements ? m_last.placements->TIVGetCount() : -1;
}

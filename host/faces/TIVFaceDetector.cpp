#include "host/faces/TIVFaceDetector.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/TIVLoggerUtility.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/faces/TIVFaceSearch.h"
#include "host/common/TIVSharedWork.h"

namespace {

// The windows of every band of `search`, the bands shared out to one thread
// per core (one cascade serves them all), then those around them. Throws
// std::runtime_error when a band's search failed.
std::vector<cv::Rect> AllWindows(const TIVFaceSearch& search, const TIVFaceCascade& cascade) {
    const std::vector<TIVFaceBand> bands = search.Bands(TIVSharedWork::Cores(), cascade);
    std::vector<std::vector<cv::Rect>> found(bands.size());
    std::atomic<bool> failed(false);
    TIVSharedWork::Run(bands.size(), TIVSharedWork::Cores(), [&](size_t b, int) {
        try {
            search.Search(cascade, bands[b], &found[b]);
        } catch (const std::exception&) {
            failed = true;   // a job must not throw
        }
    });
    if (failed) throw std::runtime_error("face search failed");
    std::vector<cv::Rect> windows;
    for (const std::vector<cv::Rect>& band : found) windows.insert(windows.end(), band.begin(), band.end());
    search.SearchAround(cascade, &windows);
    return windows;
}

}  // namespace

const char* const TIVFaceDetector::kDefaultCascade = PLEXA_FACE_CASCADE_FILE;

std::string TIVFaceDetector::DefaultCascade() {
    const char* chosen = std::getenv("PLEXA_FACE_CASCADE");
    return chosen && *chosen ? chosen : kDefaultCascade;
}

TIVFaceDetector::TIVFaceDetector(std::string cascadePath) : m_cascadePath(std::move(cascadePath)) {}

// A load under way is waited for by its future (one from std::async does).
TIVFaceDetector::~TIVFaceDetector() = default;

void TIVFaceDetector::StartLoading() {
    std::call_once(m_loadStarted, [this] {
        try {
            m_pendingCascade = std::async(std::launch::async, TIVFaceCascade::Load, m_cascadePath);
        } catch (const std::system_error&) {
            // No thread to spare: the first detection loads it itself.
            m_pendingCascade = std::async(std::launch::deferred, TIVFaceCascade::Load, m_cascadePath);
        }
    });
}

const TIVFaceCascade* TIVFaceDetector::Cascade() {
    StartLoading();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pendingCascade.valid()) {
        m_pCascade = m_pendingCascade.get();
        if (!m_pCascade)
            TIVDebugMsgException("NativeHost: cannot load face cascade %s", m_cascadePath.c_str());
    }
    return m_pCascade.get();
}

TIVCollectionUtility* TIVFaceDetector::Detect(const TIVBuffer& image) {
    std::vector<TIVImgWindowDimension> faces;
    try {
        const TIVFaceSearch search(image);
        if (!search.Searchable()) return nullptr;
        const TIVFaceCascade* cascade = Cascade();
        if (!cascade) return nullptr;
        faces = search.Faces(AllWindows(search, *cascade));
    } catch (const std::exception&) {
        TIVDebugMsgException("NativeHost: face detection failed");
        return nullptr;
    }
    return TIVFaceSearch::NewList(faces);
}

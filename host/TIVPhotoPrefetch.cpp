#include "host/TIVPhotoPrefetch.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include <opencv2/core.hpp>

#include "core/TIVImgWindowDimension.h"
#include "host/codecs/TIVExifOrientation.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/faces/TIVFaceSearch.h"
#include "host/codecs/TIVImageDecoder.h"
#include "host/common/TIVSharedWork.h"
#include "pixel/TIVMediaUtility.h"

namespace {

// Bands each photo's face search is split into. A search costs a few hundred
// milliseconds of one core, a band about an eighth of it (one window size can
// take up to a fifth): enough bands for a handful of photos to keep every core
// busy, few enough that each band's own set-up stays negligible.
constexpr int kBandsPerPhoto = 8;
// The work of a plan: above any band's, so that bands are planned first.
constexpr double kPlanWork = std::numeric_limits<double>::infinity();
// Search images made at once. Each is made from full-size copies of its photo
// (the photo turned upright, its grey plane), and with every photo decoding
// together each would hold its own: six 12 MP photos peaked 10 MB higher.
constexpr int kSearchImagesAtOnce = 2;

int WorkerCount(size_t photos, bool faces) {
    const size_t cores = static_cast<size_t>(TIVSharedWork::Cores());
    const size_t jobs = faces ? photos * kBandsPerPhoto : photos;
    return static_cast<int>(std::min(cores, jobs));
}

// `image` turned by `angle` with the engine's own rotation, in a buffer owning
// its bytes; null where the engine leaves the image as decoded (YUV420P, an
// angle no turn matches) or memory is exhausted.
std::unique_ptr<TIVBuffer> Turned(const TIVBuffer& image, int angle) {
    const e_TIVBufferPixelFormat format = image.GetBufferPixelFormat();
    int width = 0, height = 0;
    void* pixels = TIVMediaUtility::Rotate(image.GetBuffer(), format, image.GetBufferWidth(),
                                           image.GetBufferHeight(), angle, &width, &height);
    if (!pixels) return nullptr;
    auto turned = std::make_unique<TIVBuffer>(TIVBufferByteSize(width, height, format));
    turned->SetBufferWidth(width);
    turned->SetBufferHeight(height);
    turned->SetBufferPixelFormat(format);
    turned->SetBufferPointer(pixels);
    return turned;
}

void Release(TIVHostImageStore& store, TIVBuffer* image) {
    store.Release(image->GetKey());
    image->SetBufferPointer(nullptr);
    delete image;
}

}  // namespace

struct TIVPhotoPrefetch::Photo {
    TIVPrefetchPhoto request;
    bool decoded = false;
    bool taken = false;
    TIVBuffer* image = nullptr;   // the prefetch's until taken; null when the decode failed
};

struct TIVPhotoPrefetch::Search {
    std::unique_ptr<TIVFaceSearch> search;   // until its last band is searched
    std::vector<TIVFaceBand> bands;          // set by the plan, then only read
    size_t bandsLeft = 0;
    std::vector<cv::Rect> windows;
    bool done = false;
    bool failed = false;
    std::vector<TIVImgWindowDimension> faces;
};

// What a worker makes of one photo away from the lock.
struct TIVPhotoPrefetch::Decoded {
    TIVBuffer* image = nullptr;
    std::unique_ptr<TIVFaceSearch> search;   // null when no search is to be made
    TIVPixelKey key;
};

TIVPhotoPrefetch::TIVPhotoPrefetch(TIVHostImageStore& store, std::string cascadePath)
    : m_store(store), m_cascadePath(std::move(cascadePath)) {}

TIVPhotoPrefetch::~TIVPhotoPrefetch() { Stop(); }

void TIVPhotoPrefetch::Start(const std::vector<TIVPrefetchPhoto>& photos,
                             e_TIVBufferPixelFormat format, bool faces, int canvasWidth,
                             int canvasHeight) {
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_request = {format, faces, canvasWidth, canvasHeight};
        for (const TIVPrefetchPhoto& request : photos) {
            m_photos.push_back(std::make_unique<Photo>());
            m_photos.back()->request = request;
            m_decodes.push_back(m_photos.back().get());
        }
    }
    const int workers = WorkerCount(photos.size(), faces);
    try {
        while (static_cast<int>(m_workers.size()) < workers)
            m_workers.emplace_back(&TIVPhotoPrefetch::Work, this);
    } catch (const std::system_error&) {
        // Fewer threads than planned still do all the work, only later.
    }
    if (m_workers.empty()) Stop();   // no one to do it: every request decodes afresh
}

TIVBuffer* TIVPhotoPrefetch::Take(const char* path, e_TIVBufferPixelFormat format,
                                  int canvasWidth, int canvasHeight) {
    if (!path) return nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (format != m_request.format || canvasWidth != m_request.canvasWidth ||
            canvasHeight != m_request.canvasHeight)
            return nullptr;
        Photo* photo = FirstUntaken(path);
        if (!photo || m_bStopping) return nullptr;
        if (photo->decoded) {
            photo->taken = true;
            return std::exchange(photo->image, nullptr);
        }
        m_changed.wait(lock);
    }
}

TIVCollectionUtility* TIVPhotoPrefetch::Faces(const TIVPixelKey& key) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto found = m_searches.find(key);
        if (found == m_searches.end() || m_bStopping) return nullptr;
        const Search& search = *found->second;
        if (search.done) return search.failed ? nullptr : TIVFaceSearch::NewList(search.faces);
        m_changed.wait(lock);
    }
}

void TIVPhotoPrefetch::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_decodes.clear();
        m_bands = {};
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<Photo>& photo : m_photos)
            if (photo->image) Release(m_store, photo->image);
        m_photos.clear();
        m_searches.clear();
        m_request = Request();
        if (!m_pCascade) m_cascade = CascadeState::kUntried;   // a failed load is tried again
        m_bStopping = false;
    }
    m_changed.notify_all();
}

TIVPhotoPrefetch::Photo* TIVPhotoPrefetch::FirstUntaken(const char* path) {
    for (const std::unique_ptr<Photo>& photo : m_photos)
        if (!photo->taken && photo->request.path == path) return photo.get();
    return nullptr;
}

// Decodes come first, so the engine's first photos are ready soonest; the
// first worker with nothing to decode loads the cascade, which all then share
// to search bands; a worker leaves once nothing is queued and no decode or
// load under way can queue more.
void TIVPhotoPrefetch::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const Request request = m_request;
    ++m_nWorking;
    while (!m_bStopping) {
        if (!m_decodes.empty()) {
            Photo* photo = m_decodes.front();
            m_decodes.pop_front();
            ++m_nDecoding;
            lock.unlock();
            Decoded decoded = DecodeOne(photo->request, request);
            lock.lock();
            --m_nDecoding;
            Publish(*photo, std::move(decoded));
        } else if (request.faces && m_cascade == CascadeState::kUntried) {
            LoadCascade(lock);
        } else if (m_pCascade && !m_bands.empty()) {
            const Band band = m_bands.top();
            m_bands.pop();
            if (band.index < 0)
                Plan(*band.search, lock);
            else
                SearchBand(band, lock);
        } else if (m_nDecoding == 0 && m_cascade != CascadeState::kLoading &&
                   (m_bands.empty() || !m_pCascade)) {
            break;
        } else {
            m_changed.wait(lock);
        }
    }
    // The last worker out hands the searches' scratch memory back to the
    // system, before the engine needs memory of its own for the collage.
    const bool last = --m_nWorking == 0 && request.faces && !m_bStopping;
    lock.unlock();
    if (last) malloc_trim(0);
}

void TIVPhotoPrefetch::LoadCascade(std::unique_lock<std::mutex>& lock) {
    m_cascade = CascadeState::kLoading;
    lock.unlock();
    std::unique_ptr<const TIVFaceCascade> cascade = TIVFaceCascade::Load(m_cascadePath);
    lock.lock();
    m_pCascade = std::move(cascade);
    m_cascade = CascadeState::kTried;
    if (!m_pCascade) FailSearches();
    m_changed.notify_all();
}

TIVPhotoPrefetch::CopySlot::CopySlot(TIVPhotoPrefetch& prefetch) : m_prefetch(prefetch) {
    std::unique_lock<std::mutex> lock(m_prefetch.m_mutex);
    m_prefetch.m_changed.wait(lock, [this] { return m_prefetch.m_nCopying < kSearchImagesAtOnce; });
    ++m_prefetch.m_nCopying;
}

TIVPhotoPrefetch::CopySlot::~CopySlot() {
    {
        std::lock_guard<std::mutex> lock(m_prefetch.m_mutex);
        --m_prefetch.m_nCopying;
    }
    m_prefetch.m_changed.notify_all();
}

TIVPhotoPrefetch::Decoded TIVPhotoPrefetch::DecodeOne(const TIVPrefetchPhoto& photo,
                                                      const Request& request) {
    Decoded decoded;
    // Quietly: a file that does not decode fails again, and is reported once,
    // when the engine asks for it.
    decoded.image = TIVImageDecoder::DecodeQuietly(photo.path.c_str(), request.format, m_store,
                                                   request.canvasWidth, request.canvasHeight);
    if (!decoded.image || !request.faces) return decoded;
    const CopySlot slot(*this);
    const int angle = TIVMediaUtility::TurnAngle(TIVExifOrientation::Degrees(photo.path.c_str()), photo.rotation);
    const std::unique_ptr<TIVBuffer> upright = angle > 0 ? Turned(*decoded.image, angle) : nullptr;
    const TIVBuffer& seen = upright ? *upright : *decoded.image;
    try {
        decoded.search = std::make_unique<TIVFaceSearch>(seen);
    } catch (const std::exception&) {
        return decoded;   // the engine's own request searches, and reports a failure
    }
    if (!decoded.search->Searchable() || !TIVPixelKey::Of(seen, &decoded.key)) decoded.search.reset();
    return decoded;
}

void TIVPhotoPrefetch::Publish(Photo& photo, Decoded decoded) {
    photo.decoded = true;
    photo.image = decoded.image;
    if (decoded.search) Remember(decoded.key, std::move(decoded.search));
    m_changed.notify_all();
}

// Equal pixels are searched once, however many photos hold them. The search
// is planned by the first worker with a cascade, which knows its window.
void TIVPhotoPrefetch::Remember(const TIVPixelKey& key, std::unique_ptr<TIVFaceSearch> search) {
    if ((m_cascade == CascadeState::kTried && !m_pCascade) || m_searches.count(key)) return;
    auto entry = std::make_unique<Search>();
    entry->search = std::move(search);
    m_bands.push({entry.get(), -1, kPlanWork});
    m_searches.emplace(key, std::move(entry));
}

// Queues the search's bands; the costliest of all queued run first, so the
// last to finish are short ones and all workers end close together.
void TIVPhotoPrefetch::Plan(Search& entry, std::unique_lock<std::mutex>& lock) {
    entry.bands = entry.search->Bands(kBandsPerPhoto, *m_pCascade);
    entry.bandsLeft = entry.bands.size();
    for (size_t index = 0; index < entry.bands.size(); ++index)
        m_bands.push({&entry, static_cast<int>(index), entry.bands[index].work});
    if (entry.bands.empty()) Group(entry, lock);   // too small for any window: no faces
    m_changed.notify_all();
}

void TIVPhotoPrefetch::SearchBand(const Band& band, std::unique_lock<std::mutex>& lock) {
    Search& entry = *band.search;
    std::vector<cv::Rect> windows;
    bool failed = false;
    lock.unlock();
    try {
        entry.search->Search(*m_pCascade, entry.bands[band.index], &windows);
    } catch (const std::exception&) {
        failed = true;
    }
    lock.lock();
    entry.failed = entry.failed || failed;
    entry.windows.insert(entry.windows.end(), windows.begin(), windows.end());
    if (--entry.bandsLeft == 0 && !entry.done) Group(entry, lock);
}

// Runs once per search, after its last band: no other worker touches it then.
// The search around the bands' windows runs here too, on this worker: it is a
// small part of the search and needs all of the bands' windows.
void TIVPhotoPrefetch::Group(Search& entry, std::unique_lock<std::mutex>& lock) {
    const std::unique_ptr<TIVFaceSearch> search = std::move(entry.search);
    std::vector<cv::Rect> windows = std::move(entry.windows);
    bool failed = entry.failed;
    std::vector<TIVImgWindowDimension> faces;
    lock.unlock();
    try {
        if (!failed) {
            search->SearchAround(*m_pCascade, &windows);
            faces = search->Faces(std::move(windows));
        }
    } catch (const std::exception&) {
        failed = true;
    }
    lock.lock();
    if (entry.done) return;   // failed meanwhile, with the cascade
    entry.faces = std::move(faces);
    entry.failed = failed;
    entry.done = true;
    m_changed.notify_all();
}

// Without a cascade no band can be searched: every search not yet done fails,
// and the engine's requests search (and report) on their own.
void TIVPhotoPrefetch::FailSearches() {
    m_bands = {};
    for (auto& entry : m_searches) {
        if (entry.second->done) continue;
        entry.second->done = true;
        entry.second->failed = true;
    }
    m_changed.notify_all();
}

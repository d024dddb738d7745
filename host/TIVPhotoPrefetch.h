// Decodes the photos of a collage and searches their faces ahead of the
// engine, on several threads at once, so that the host can answer the engine's
// requests from that work. Decodes go into the host's image store; one belongs
// to the prefetch until Take hands it out. Owned by the host; Take and Faces
// from any thread, Start and Stop from the owner's; Stop and the destructor
// wait for the workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "host/common/TIVPixelKey.h"
#include "pixel/TIVHostImageStore.h"

class TIVFaceCascade;
class TIVFaceSearch;

struct TIVPrefetchPhoto {
    std::string path;
    int rotation = 0;   // clockwise degrees the engine is asked to add to the file's own
};

class TIVPhotoPrefetch {
public:
    TIVPhotoPrefetch(TIVHostImageStore& store, std::string cascadePath);
    ~TIVPhotoPrefetch();

    TIVPhotoPrefetch(const TIVPhotoPrefetch&) = delete;
    TIVPhotoPrefetch& operator=(const TIVPhotoPrefetch&) = delete;

    // Starts decoding `photos` in `format` for a canvas of `canvasWidth` x
    // `canvasHeight` (see TIVImageDecoder) and, when `faces` is set, searching
    // the faces of each as the engine's decode front will hand it over: turned
    // by the file's orientation plus its rotation. Drops an earlier prefetch
    // first; returns at once.
    void Start(const std::vector<TIVPrefetchPhoto>& photos, e_TIVBufferPixelFormat format,
               bool faces, int canvasWidth, int canvasHeight);

    // The prefetched decode of `path` in `format` for that canvas that was not
    // handed out yet, waiting for it while under way; the wrapper is the
    // caller's, the pixels stay the store's. Null when there is none, including
    // when its decode failed (a fresh decode then fails the same way).
    TIVBuffer* Take(const char* path, e_TIVBufferPixelFormat format, int canvasWidth,
                    int canvasHeight);

    // A new list (the caller's) of the faces found in pixels equal to those of
    // `key`, waiting while their search runs; null when none were searched or
    // the search failed.
    TIVCollectionUtility* Faces(const TIVPixelKey& key);

    // Stops the workers and waits for them, releases every decode not handed
    // out and forgets every face found.
    void Stop();

private:
    struct Request {
        e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_NONE;
        bool faces = false;
        int canvasWidth = 0;
        int canvasHeight = 0;
    };
    struct Photo;
    struct Search;
    struct Decoded;
    // A band of a search to run, or with index -1 the plan of its bands.
    struct Band {
        Search* search;
        int index;
        double work;
        bool operator<(const Band& other) const { return work < other.work; }
    };

    // A turn to make a search image, waited for; held for the object's life.
    class CopySlot {
    public:
        explicit CopySlot(TIVPhotoPrefetch& prefetch);
        ~CopySlot();
        CopySlot(const CopySlot&) = delete;
        CopySlot& operator=(const CopySlot&) = delete;

    private:
        TIVPhotoPrefetch& m_prefetch;
    };

    // The workers' steps; those taking `lock` release it while they compute.
    void Work();
    Decoded DecodeOne(const TIVPrefetchPhoto& photo, const Request& request);
    void Publish(Photo& photo, Decoded decoded);
    void Remember(const TIVPixelKey& key, std::unique_ptr<TIVFaceSearch> search);
    void LoadCascade(std::unique_lock<std::mutex>& lock);
    void Plan(Search& entry, std::unique_lock<std::mutex>& lock);
    void SearchBand(const Band& band, std::unique_lock<std::mutex>& lock);
    void Group(Search& entry, std::unique_lock<std::mutex>& lock);
    void FailSearches();
    Photo* FirstUntaken(const char* path);

    TIVHostImageStore& m_store;
    const std::string m_cascadePath;

    // Everything below m_mutex is guarded by it, the workers list excepted.
    std::mutex m_mutex;
    std::condition_variable m_changed;   // a photo, a search, the queues or the stop changed
    Request m_request;
    std::vector<std::unique_ptr<Photo>> m_photos;
    std::map<TIVPixelKey, std::unique_ptr<Search>> m_searches;
    std::deque<Photo*> m_decodes;
    std::priority_queue<Band> m_bands;   // costliest first
    int m_nDecoding = 0;
    int m_nWorking = 0;   // workers inside Work
    int m_nCopying = 0;   // search images being made
    // The cascade is loaded once, by the first worker free to, and then kept
    // for every later prefetch; searches read it side by side.
    enum class CascadeState { kUntried, kLoading, kTried };
    CascadeState m_cascade = CascadeState::kUntried;
    std::unique_ptr<const TIVFaceCascade> m_pCascade;   // null until loaded, or when it failed
    bool m_bStopping = false;

    std::vector<std::thread> m_workers;   // touched by Start and Stop only
};

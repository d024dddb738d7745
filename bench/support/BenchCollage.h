// Whole collages for the benchmarks: a request turned into the engine's
// configuration, host services that serve photographs decoded in advance (so
// that only the engine's own work is timed), and one engine session driven
// through TIVEngineIntf that reports how long each answer took. The benchmark's
// thread drives a session; the engine answers on its worker.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/TIVBuffer.h"
#include "core/TIVResponse.h"
#include "host/TIVNativeHost.h"
#include "host/TIVNativeResponse.h"
#include "pixel/TIVHostServices.h"

class TIVConfig;
class TIVEngineIntf;

struct BenchRequest {
    std::vector<std::string> photos;   // all of them are shown
    int width = 1080;
    int height = 1920;
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888;
    bool faces = true;
    bool blend = true;
};

// A new configuration (the caller, then the engine, owns it) without an output buffer.
TIVConfig* NewBenchConfig(const BenchRequest& request);

// `count` paths taken from `photos` in turn, for collages of more photographs
// than there are distinct files.
std::vector<std::string> Cycled(const std::vector<std::string>& photos, int count);

// Host services over photographs decoded once through the native host: every
// decode hands out a new wrapper (with a new key) over the same pixels, faces
// and orientation come from what the native host found the first time. A
// photograph not seen before is decoded on the spot. Thread-safe.
class PreDecodedHost : public TIVHostServices {
public:
    PreDecodedHost() = default;
    PreDecodedHost(const PreDecodedHost&) = delete;
    PreDecodedHost& operator=(const PreDecodedHost&) = delete;

    // Decodes (and looks for faces in) every one of `paths` now; false when one
    // cannot be decoded.
    bool Preload(const std::vector<std::string>& paths, e_TIVBufferPixelFormat format);

    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    int GetImageOrientation(const char* path, int key, void* context) override;

private:
    struct Face {
        int x, y, width, height;
    };
    struct Photo {
        int width = 0;
        int height = 0;
        int size = 0;
        e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_NONE;
        unsigned char* pixels = nullptr;   // the native host's memory
        int orientation = 0;
        std::vector<Face> faces;
    };

    // The photograph of `path` in `format`, decoded on a miss; null when it
    // cannot be decoded. Called with the lock held.
    const Photo* Find(const std::string& path, e_TIVBufferPixelFormat format);

    std::mutex m_mutex;
    TIVNativeHost m_native;
    std::map<std::pair<std::string, int>, Photo> m_photos;
    std::map<const unsigned char*, const Photo*> m_byPixels;
    int m_nNextKey = 1;
};

// The process's PreDecodedHost, (re)installed as the engine's host services by every call.
PreDecodedHost& PreDecoded();

// Forwards every answer to the native response host and notes when the create
// command was posted (right after answer 1) and when the latest final answer came.
class TimedResponse : public TIVResponse {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimedResponse(TIVNativeResponse& inner) : m_inner(inner) {}
    void TIVResponseN(int code, void* data) override;

    Clock::time_point CreatePosted() const { return Clock::time_point(Clock::duration(m_createPosted.load())); }
    Clock::time_point LastAnswer() const { return Clock::time_point(Clock::duration(m_lastAnswer.load())); }

private:
    TIVNativeResponse& m_inner;
    std::atomic<Clock::rep> m_createPosted{0};
    std::atomic<Clock::rep> m_lastAnswer{0};
};

// One collage at a time through the engine's public interface, with the
// native host's response side (canvas in its memory, placement records kept).
class EngineSession {
public:
    EngineSession();
    ~EngineSession();   // de-initialises a running collage and waits for its answer

    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Makes the collage of `request`: seconds from CreateCollage() to answer 2,
    // negative when the engine cannot start or answers anything else.
    double Create(const BenchRequest& request);
    // Posts one edit with `post` and waits for its answer: seconds from the post
    // to the answer, negative when the edit is refused or answered otherwise
    // than with `expected`.
    double Edit(const std::function<int(TIVEngineIntf&)>& post, int expected);

private:
    TIVNativeResponse m_native;
    TimedResponse m_timed;
    std::unique_ptr<TIVEngineIntf> m_engine;
    bool m_bRunning = false;
};

// Times EngineSession::Create of `request` (its photographs decoded in
// advance) once per iteration, with counters for milliseconds per photograph
// and per canvas megapixel. Needs UseManualTime().
void TimeCreate(benchmark::State& state, const BenchRequest& request);

// The native host decoding each of the six 12-megapixel photographs of
// ScaledPhotos() from JPEG into `format`, one after another; the time of one
// decode (their mean) per iteration. Needs UseManualTime().
void TimeNativeDecode(benchmark::State& state, e_TIVBufferPixelFormat format);

// Baseline of the whole-collage targets: TimeNativeDecode into ARGB8888.
void BM_NativeHostDecodeOneJpeg12Mp(benchmark::State& state);

// Discards the engine's log lines, which would otherwise be timed with the work.
void SilenceEngineLog();

/*
 * Builds engine configurations, serves photographs decoded beforehand and measures collages on the
 * steady clock. EngineSession::Create attaches its configuration to the native response host
 * before InitCollage, then blocks in WaitForFinal while TimedResponse stamps the answers passing
 * through it into atomics the waiting thread reads. PreDecodedHost keeps two maps under one mutex,
 * from path and format to a photograph and from pixel address to that same entry, so a face lookup
 * needs only the buffer. TimeCreate preloads before its loop, which keeps JPEG decoding out of the
 * measured spans.
 */
#include "BenchCollage.h"

#include "BenchPhotoSet.h"

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"

namespace {

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

void DropLine(int, const char*, const char*) {}

double SecondsBetween(TimedResponse::Clock::time_point from, TimedResponse::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

TIVConfig* NewBenchConfig(const BenchRequest& request) {
    TIVConfig* config = new TIVConfig();
    TIVCollectionUtility* files = NewList();
    for (const std::string& photo : request.photos) files->TIVInsertItem(TIVString::Copy(photo.c_str()));
    const intptr_t count = static_cast<intptr_t>(request.photos.size());
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, count);
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, count);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, request.width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, request.height);
    config->SetConfig(TIV_CONFIG_STITCHING, request.blend);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, request.faces);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, 0);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, request.format);
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(files));
    return config;
}

std::vector<std::string> Cycled(const std::vector<std::string>& photos, int count) {
    std::vector<std::string> cycled;
    // Six photographs and a count of 8 give indices 0 to 5, then 0 and 1. The loop condition stops
    // an empty set before the modulo could divide by zero.
    for (int k = 0; k < count && !photos.empty(); ++k) cycled.push_back(photos[k % photos.size()]);
    return cycled;
}

bool PreDecodedHost::Preload(const std::vector<std::string>& paths, e_TIVBufferPixelFormat format) {
    // One lock spans the whole loop, decodes included. std::mutex is not recursive, so Find must
    // not lock again.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& path : paths)
        if (!Find(path, format)) return false;
    return true;
}

const PreDecodedHost::Photo* PreDecodedHost::Find(const std::string& path, e_TIVBufferPixelFormat format) {
    // The format is part of the key, so one path asked for in two formats is decoded twice and
    // kept as two entries.
    const auto key = std::make_pair(path, static_cast<int>(format));
    const auto known = m_photos.find(key);
    if (known != m_photos.end()) return &known->second;

    TIVBuffer* image = m_native.DecodeFile(path.c_str(), nullptr, format);
    // A failure is not recorded, so the next request for this path tries the decode again.
    if (!image) return nullptr;
    Photo photo;
    photo.width = image->GetBufferWidth();
    photo.height = image->GetBufferHeight();
    photo.size = image->GetBufferSize();
    photo.format = image->GetBufferPixelFormat();
    photo.pixels = image->GetBuffer();
    // Read while the wrapper still exists, because the lookup uses its key.
    photo.orientation = m_native.GetImageOrientation(path.c_str(), image->GetKey(), nullptr);
    TIVCollectionUtility* faces = m_native.FaceDetect(image, path.c_str(), nullptr);
    // A null list leaves the photograph without faces, and FaceDetect later answers with an empty
    // list instead of null.
    for (int i = 0; faces && i < faces->TIVGetCount(); ++i) {
        const auto* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        photo.faces.push_back({face->x_pos, face->y_pos, face->width, face->height});
    }
    TIVDeleteList(faces);
    image->SetBufferPointer(nullptr);   // the pixels stay the native host's
    delete image;

    // Inserting into a std::map never moves its other entries, so this pointer stays good for
    // m_byPixels as long as nothing is erased from m_photos.
    const Photo* stored = &(m_photos[key] = std::move(photo));
    m_byPixels[stored->pixels] = stored;
    return stored;
}

TIVBuffer* PreDecodedHost::DecodeFile(const char* path, void*, e_TIVBufferPixelFormat format) {
    if (!path) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    const Photo* photo = Find(path, format);
    if (!photo) return nullptr;
    TIVBuffer* image = new TIVBuffer(photo->size);
    image->SetBufferWidth(photo->width);
    image->SetBufferHeight(photo->height);
    image->SetBufferPixelFormat(photo->format);
    image->SetBufferPointer(photo->pixels);
    image->SetKey(m_nNextKey++);
    return image;
}

TIVCollectionUtility* PreDecodedHost::FaceDetect(TIVBuffer* image, const char*, void*) {
    if (!image) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Matches by address, not content: a buffer holding a scaled or copied image is unknown here
    // and gets null.
    const auto known = m_byPixels.find(image->GetBuffer());
    if (known == m_byPixels.end()) return nullptr;
    TIVCollectionUtility* faces = NewList();
    for (const Face& found : known->second->faces) {
        TIVImgWindowDimension* face = new TIVImgWindowDimension();
        face->x_pos = found.x;
        face->y_pos = found.y;
        face->width = found.width;
        face->height = found.height;
        faces->TIVInsertItem(face);
    }
    return faces;
}

int PreDecodedHost::GetImageOrientation(const char* path, int, void*) {
    if (!path) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Goes by path alone, so with several formats loaded the lowest format value answers. A path
    // not loaded yet gives -1 and is not decoded.
    for (const auto& entry : m_photos)
        if (entry.first.first == path) return entry.second.orientation;
    return -1;
}

PreDecodedHost& PreDecoded() {
    static PreDecodedHost host;
    TIVSetHostServices(&host);
    return host;
}

void TimedResponse::TIVResponseN(int code, void* data) {
    // Taken before forwarding, so the inner host's handling of the answer is not counted.
    const Clock::rep now = Clock::now().time_since_epoch().count();
    if (code == TIV_RESPONSE_INIT_COLLAGE_DONE) {
        m_inner.TIVResponseN(code, data);   // creates the canvas and posts CreateCollage()
        m_createPosted = Clock::now().time_since_epoch().count();
        return;
    }
    // The placement answer comes on the way to the final one and must not overwrite its time. The
    // store precedes the forwarding, which may wake the thread that reads it.
    if (code != TIV_RESPONSE_ROI_PLACEMENT_DONE) m_lastAnswer = now;
    m_inner.TIVResponseN(code, data);
}

// Relies on the member order: m_timed refers to m_native, and the engine, declared last, is
// destroyed before the response objects it answers to.
EngineSession::EngineSession() : m_timed(m_native), m_engine(new TIVEngineIntf(&m_timed)) {}

EngineSession::~EngineSession() {
    // Waits only when the engine accepted the command, since a refused one promises no answer.
    if (m_bRunning && m_engine->DeInitCollage() == 1) m_native.WaitForFinal();
}

double EngineSession::Create(const BenchRequest& request) {
    TIVConfig* config = NewBenchConfig(request);
    m_native.Attach(m_engine.get(), config);
    if (m_engine->InitCollage(config) != 1) {
        delete config;   // never handed over
        return -1.0;
    }
    // Set before the wait, so a collage that ends in another answer is still de-initialised by the
    // destructor.
    m_bRunning = true;
    if (m_native.WaitForFinal() != TIV_RESPONSE_CREATE_COLLAGE_DONE) return -1.0;
    return SecondsBetween(m_timed.CreatePosted(), m_timed.LastAnswer());
}

double EngineSession::Edit(const std::function<int(TIVEngineIntf&)>& post, int expected) {
    // Read before posting, so time spent queued for the worker counts as part of the edit.
    const TimedResponse::Clock::time_point posted = TimedResponse::Clock::now();
    if (post(*m_engine) != 1) return -1.0;
    if (m_native.WaitForFinal() != expected) return -1.0;
    return SecondsBetween(posted, m_timed.LastAnswer());
}

void TimeCreate(benchmark::State& state, const BenchRequest& request) {
    if (request.photos.empty()) return state.SkipWithError("benchmark photos missing");
    if (!PreDecoded().Preload(request.photos, request.format)) return state.SkipWithError("decode failed");
    double total = 0.0;
    for (auto _ : state) {
        // A fresh session each time. Its teardown runs after the seconds are taken, so manual
        // timing leaves it out.
        EngineSession session;
        const double seconds = session.Create(request);
        if (seconds < 0) return state.SkipWithError("the collage failed");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["ms_per_photo"] = mean * 1e3 / static_cast<double>(request.photos.size());
    // A mean of 0.1 s at 1080 x 1920 (2.0736 megapixels) gives about 48.2 ms per megapixel, and
    // with six photographs 16.7 ms per photograph.
    state.counters["ms_per_canvas_MP"] = mean * 1e3 / (request.width * static_cast<double>(request.height) / 1e6);
}

void TimeNativeDecode(benchmark::State& state, e_TIVBufferPixelFormat format) {
    const std::vector<std::string> photos = ScaledPhotos(12);
    if (photos.empty()) return state.SkipWithError("benchmark photos missing");
    TIVNativeHost host;
    for (auto _ : state) {
        const auto start = TimedResponse::Clock::now();
        for (const std::string& photo : photos) {
            TIVBuffer* image = host.DecodeFile(photo.c_str(), nullptr, format);
            if (!image) return state.SkipWithError("decode failed");
            // The pixels belong to the host, so the wrapper lets go of them before it is deleted.
            // These steps and ReleaseAll fall inside the timed span.
            image->SetBufferPointer(nullptr);
            delete image;
            host.ReleaseAll();
        }
        // Six decodes taking 1.2 s together are reported as 0.2 s.
        state.SetIterationTime(SecondsBetween(start, TimedResponse::Clock::now()) / photos.size());
    }
}

void BM_NativeHostDecodeOneJpeg12Mp(benchmark::State& state) {
    TimeNativeDecode(state, TIV_PIXEL_FORMAT_ARGB8888);
}

void SilenceEngineLog() { TIVSetLogSink(DropLine); }

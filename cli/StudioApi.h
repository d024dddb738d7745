// The studio's JSON API under /api/ and the page's files: photos in (upload,
// or picked from the served folder), collages made, opened, edited, undone,
// redone, previewed and downloaded. Records use the names of `plexa create
// --json`; every refused request is answered 4xx with {"error": "..."}.
// Handlers run on the HTTP server's threads; the engine work goes through one
// StudioQueue, so collages are made one at a time and each collage's edits run
// in the order they arrived.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Response;
}
class StudioFolder;
class StudioPhotos;
class StudioQueue;
class StudioSession;

class StudioApi {
public:
    // Collages open at once; a further one is refused (429) until one closes.
    static constexpr size_t kMaxCollages = 16;
    // The preview's box when the page gives none.
    static constexpr int kDefaultDisplayWidth = 540;
    static constexpr int kDefaultDisplayHeight = 960;

    StudioApi(StudioPhotos& photos, const StudioFolder& folder, StudioQueue& queue);
    ~StudioApi();

    // Routes the API and the page on `server`.
    void Register(httplib::Server& server);
    // Closes collages idle for `idle` and drops the photos no collage shows
    // that have been idle as long.
    void Sweep(std::chrono::steady_clock::duration idle);
    // Closes every collage (waits for the engine thread).
    void CloseAll();

    // Routes the engine's stage lines to the collage being made. Process-wide.
    static void InstallProgress();

private:
    struct Answer;
    void RoutePhotos(httplib::Server& server);
    void RouteCollages(httplib::Server& server);
    void RouteEdits(httplib::Server& server);
    void RoutePage(httplib::Server& server);
    void RunOnEngine(httplib::Response& res, const std::shared_ptr<StudioSession>& session,
                     const std::function<int(std::string&)>& work, const std::function<void()>& after);
    std::shared_ptr<StudioSession> Find(const std::string& id);
    std::shared_ptr<StudioSession> NewSession(int displayWidth, int displayHeight, std::string& error);
    void Close(const std::shared_ptr<StudioSession>& session);

    StudioPhotos& m_photos;
    const StudioFolder& m_folder;
    StudioQueue& m_queue;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<StudioSession>> m_sessions;
    int m_nextId = 1;
};

// `plexa serve`: the studio's HTTP server (cpp-httplib) on one address, with
// its private photo store, its served folder, its engine thread and a sweeper
// that closes collages idle for the idle time. Stop() (or destruction) closes
// every collage and removes the private folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/StudioPhotos.h"

namespace httplib {
class Server;
}
class StudioApi;
class StudioFolder;
class StudioQueue;

struct StudioConfig {
    std::string host = "127.0.0.1";
    int port = 0;                   // 0: a free one
    std::string folder;             // --dir: photos offered for picking ("" for none)
    StudioLimits limits;
    std::chrono::steady_clock::duration idle = std::chrono::hours(1);
};

class StudioServer {
public:
    explicit StudioServer(StudioConfig config);
    ~StudioServer();

    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Binds the address and serves on a thread of its own; false with `error`.
    bool Start(std::string& error);
    void Stop();

    int Port() const { return m_port; }
    // The address to open, e.g. "http://127.0.0.1:8080/".
    std::string Address() const;
    // The private folder of uploads and collage states.
    const std::string& PrivateFolder() const;

private:
    void SweepUntilStopped();

    const StudioConfig m_config;
    std::unique_ptr<StudioPhotos> m_photos;
    std::unique_ptr<StudioFolder> m_folder;
    std::unique_ptr<StudioQueue> m_queue;
    std::unique_ptr<StudioApi> m_api;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_listener;
    std::thread m_sweeper;
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    int m_port = 0;
};

// Whether `host` names a loopback address (127.0.0.0/8, ::1, localhost).
bool IsLoopbackHost(const std::string& host);

// Fills `config` from `plexa serve` arguments (after "serve"); false with `error`.
bool ParseServeCommandLine(const std::vector<std::string>& args, StudioConfig& config, std::string& error);

// Runs `plexa serve ARGS` until SIGINT or SIGTERM; the exit code.
int RunStudio(const std::vector<std::string>& args);

/*
 * Parses the serve options, builds the studio's parts and keeps them running until a stop signal.
 * Start creates the photo store, folder, queue and API in the order they depend on each other,
 * binds the address, then starts one thread for HTTP and one for sweeping. Stop takes them down
 * roughly in reverse, joining both threads before it destroys what they use. RunStudio drives this
 * from the main thread, which waits for the signal.
 */
#include "cli/StudioServer.h"

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "cli/StudioApi.h"
#include "cli/StudioFolder.h"
#include "cli/StudioQueue.h"

namespace {

// Longest wait between two sweeps; shorter idle times are swept more often.
constexpr auto kMaxSweepInterval = std::chrono::seconds(30);

const char* const kServeUsage =
    "usage: plexa serve [--port N] [--host ADDR] [--dir FOLDER]\n"
    "  serves the studio, a page for making and editing collages, at http://ADDR:N/\n"
    "  (127.0.0.1 and a free port unless given; --dir offers the photos of FOLDER)\n";

// The whole text must be a number: "80x" leaves `end` on the 'x' and is refused. A value too large
// for long is clamped by strtol and fails the range check. `port` is unchanged on failure.
bool ParsePort(const std::string& text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

// Each option takes the next argument as its value, whatever it looks like, and a repeated option
// overrides the earlier one. In "--port 8080 --dir", the last word has nothing after it and gives
// the "needs a value" error. On failure `config` may be partly filled.
bool ParseServeCommandLine(const std::vector<std::string>& args, StudioConfig& config, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--port" && hasValue) {
            if (!ParsePort(args[++i], config.port)) {
                error = "bad --port '" + args[i] + "': expected 0 to 65535";
                return false;
            }
        } else if (arg == "--host" && hasValue) {
            config.host = args[++i];
        } else if (arg == "--dir" && hasValue) {
            config.folder = args[++i];
        } else {
            error = arg == "--port" || arg == "--host" || arg == "--dir" ? "option " + arg + " needs a value"
                                                                         : "unknown argument '" + arg + "'";
            return false;
        }
    }
    return true;
}

StudioServer::StudioServer(StudioConfig config) : m_config(std::move(config)) {}

StudioServer::~StudioServer() { Stop(); }

std::string StudioServer::Address() const {
    const bool ipv6 = m_config.host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + m_config.host + "]" : m_config.host) + ":" + std::to_string(m_port) + "/";
}

// Callable only between Start and Stop, while the photo store exists.
const std::string& StudioServer::PrivateFolder() const { return m_photos->Folder(); }

// On failure the parts already made stay in place; Stop, also run by the destructor, clears them.
bool StudioServer::Start(std::string& error) {
    m_photos.reset(new StudioPhotos(m_config.limits));
    m_folder.reset(new StudioFolder(m_config.folder));
    if (!m_photos->Ready()) {
        error = "cannot make a private temporary folder";
        return false;
    }
    if (!m_folder->Valid()) {
        error = "--dir '" + m_config.folder + "' is not a folder";
        return false;
    }
    m_queue.reset(new StudioQueue());
    m_api.reset(new StudioApi(*m_photos, *m_folder, *m_queue));
    m_http.reset(new httplib::Server());
    // One MiB above the photo total, 1025 MiB by default, leaves room for what a request carries
    // around its photos.
    m_http->set_payload_max_length(m_config.limits.totalBytes + (1u << 20));
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A body already set, such as an error written by a handler, is kept; only bare statuses
        // get this JSON.
        if (!res.body.empty()) return;
        const std::string message = res.status == 413 ? "the request is larger than the studio accepts"
                                    : res.status == 404 ? "not found"
                                                        : "HTTP status " + std::to_string(res.status);
        res.set_content("{\"error\":\"" + message + "\"}", "application/json");
    });
    m_api->Register(*m_http);
    StudioApi::InstallProgress();
    // Binding happens here and not on the listener thread, so that a failure reaches the caller
    // and a free port chosen by the system is known before Address is used.
    m_port = m_config.port == 0 ? m_http->bind_to_any_port(m_config.host)
                                : (m_http->bind_to_port(m_config.host, m_config.port) ? m_config.port : -1);
    if (m_port <= 0) {
        error = "cannot listen on " + m_config.host + " port " + std::to_string(m_config.port);
        return false;
    }
    m_listener = std::thread([this] { m_http->listen_after_bind(); });
    m_sweeper = std::thread([this] { SweepUntilStopped(); });
    return true;
}

void StudioServer::SweepUntilStopped() {
    // A quarter of the idle time, at most 30 seconds: an idle time of one hour sweeps every 30
    // seconds, one of 20 seconds every 5.
    const auto interval = std::min<std::chrono::steady_clock::duration>(m_config.idle / 4, kMaxSweepInterval);
    std::unique_lock<std::mutex> lock(m_stopMutex);
    // wait_for returns the predicate, so a timeout leads to a sweep and a stop ends the loop at
    // once.
    while (!m_stopWake.wait_for(lock, interval, [this] { return m_stopping; })) {
        // The lock is released during the sweep so that Stop can set its flag meanwhile.
        lock.unlock();
        m_api->Sweep(m_config.idle);
        lock.lock();
    }
}

// May be called again, as the destructor does after RunStudio's own call: the joinable and null
// checks skip what is already gone. It also handles a Start that failed halfway.
void StudioServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    // Stopping the server lets the listener thread return, so after its join no new requests come
    // in while the collages are closed.
    if (m_http) m_http->stop();
    if (m_listener.joinable()) m_listener.join();
    if (m_sweeper.joinable()) m_sweeper.join();
    if (m_api) m_api->CloseAll();
    m_api.reset();
    // Destroying the queue finishes the jobs still posted, which may use stored photos; the photo
    // store therefore goes after it.
    m_queue.reset();
    m_photos.reset();   // removes the private folder
}

// Exit codes are 0 for help or a stop by signal, 1 when the server cannot start and 2 for bad
// arguments.
int RunStudio(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::fputs(kServeUsage, stdout);
        return 0;
    }
    StudioConfig config;
    std::string error;
    if (!ParseServeCommandLine(args, config, error)) {
        std::fprintf(stderr, "plexa: %s\n%s", error.c_str(), kServeUsage);
        return 2;
    }
    // Every thread started from here on leaves SIGINT and SIGTERM to this one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    StudioServer server(config);
    if (!server.Start(error)) {
        std::fprintf(stderr, "plexa: %s\n", error.c_str());
        return 1;
    }
    if (!IsLoopbackHost(config.host))
        std::fprintf(stderr,
                     "plexa: warning: serving on %s, which is not a loopback address: anyone who can reach it can "
                     "upload photos and see the collages\n",
                     config.host.c_str());
    std::printf("plexa: studio at %s (Ctrl+C stops it)\n", server.Address().c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for the address would
    // not see it.
    std::fflush(stdout);
    int signal = 0;
    // sigwait needs the signals blocked, as they are above. It takes the signal in place of the
    // default action, which would end the process before Stop could remove the private folder.
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}

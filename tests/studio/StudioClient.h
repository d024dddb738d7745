// A studio server on a free loopback port for the API tests, and a client
// that speaks its JSON API the way the page does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "cli/StudioServer.h"

struct StudioReply {
    int status = 0;   // 0 when the request got no answer
    std::string body;
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Error() const;
};

class StudioClient {
public:
    // Starts a server with `config` (host and port are set to loopback, free).
    explicit StudioClient(StudioConfig config = StudioConfig());

    StudioServer& Server() { return *m_server; }
    bool Started() const { return m_started; }

    StudioReply Get(const std::string& path);
    StudioReply Post(const std::string& path, const std::string& body);
    StudioReply Delete(const std::string& path);
    // Sends files as multipart fields named `field`: pairs of name and bytes.
    StudioReply Upload(const std::string& path, const std::string& field,
                       const std::vector<std::pair<std::string, std::string>>& files);

    // Uploads sample photos by name; their ids ("p1", ...) or empty on failure.
    std::vector<std::string> UploadSamples(const std::vector<std::string>& names);
    // Makes a collage of `photos` and waits until it is ready or failed; its status.
    nlohmann::json Make(const std::vector<std::string>& photos, const nlohmann::json& extra = nlohmann::json::object());
    // Waits until collage `id` is no longer waiting or making; its status.
    nlohmann::json AwaitReady(const std::string& id);

private:
    std::unique_ptr<StudioServer> m_server;
    bool m_started = false;
    std::unique_ptr<httplib::Client> m_client;
};

// The bytes of a file ("" when unreadable).
std::string FileBytes(const std::string& path);

// The six sample photographs the studio tests use.
extern const std::vector<std::string> kStudioSamples;

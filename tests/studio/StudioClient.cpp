/*
 * Runs a studio server inside the test process and drives it over real HTTP on loopback. The
 * constructor starts the server and then aims one HTTP client at its port, and every request goes
 * through that client and comes back as a StudioReply. The higher-level helpers chain those
 * requests: sample photos are uploaded to get ids, the ids go into a collage request, and the
 * collage's status is polled until work on it ends.
 */
#include "StudioClient.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

const std::vector<std::string> kStudioSamples = {"messi5.jpg", "basketball1.png", "building.jpg",
                                                 "fruits.jpg", "squirrel_cls.jpg", "leuvenA.jpg"};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string StudioReply::Error() const {
    // A body that does not parse becomes a discarded value, which is no object, so it gives ""
    // here instead of an exception.
    const nlohmann::json json = Json();
    return json.is_object() && json.contains("error") && json["error"].is_string() ? json["error"].get<std::string>()
                                                                                    : "";
}

namespace {

StudioReply ReplyOf(const httplib::Result& result) {
    StudioReply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    return reply;
}

}  // namespace

StudioClient::StudioClient(StudioConfig config) {
    config.host = "127.0.0.1";
    config.port = 0;
    m_server.reset(new StudioServer(config));
    std::string error;
    m_started = m_server->Start(error);
    // The port is read only after Start, because the configured port 0 leaves the choice of a free
    // one until then.
    m_client.reset(new httplib::Client("127.0.0.1", m_server->Port()));
    m_client->set_read_timeout(120, 0);
}

StudioReply StudioClient::Get(const std::string& path) { return ReplyOf(m_client->Get(path.c_str())); }

StudioReply StudioClient::Post(const std::string& path, const std::string& body) {
    return ReplyOf(m_client->Post(path.c_str(), body, "application/json"));
}

StudioReply StudioClient::Delete(const std::string& path) { return ReplyOf(m_client->Delete(path.c_str())); }

StudioReply StudioClient::Upload(const std::string& path, const std::string& field,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    httplib::MultipartFormDataItems items;
    for (const auto& file : files) items.push_back({field, file.second, file.first, "application/octet-stream"});
    return ReplyOf(m_client->Post(path.c_str(), items));
}

std::vector<std::string> StudioClient::UploadSamples(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) files.push_back({name, FileBytes(std::string(PLEXA_SAMPLE_PHOTOS) + "/" + name)});
    const StudioReply reply = Upload("/api/photos", "photo", files);
    std::vector<std::string> ids;
    if (reply.status != 201) return ids;
    const nlohmann::json answer = reply.Json();
    for (const auto& photo : answer["photos"]) ids.push_back(photo["id"]);
    return ids;
}

nlohmann::json StudioClient::Make(const std::vector<std::string>& photos, const nlohmann::json& extra) {
    // Photos are set after copying the extra fields, so a "photos" key in `extra` is overwritten.
    nlohmann::json body = extra;
    body["photos"] = photos;
    const StudioReply reply = Post("/api/collages", body.dump());
    // A refused request has no collage to wait for, so the caller gets the refusal's own JSON.
    if (reply.status != 202) return reply.Json();
    return AwaitReady(reply.Json()["id"]);
}

nlohmann::json StudioClient::AwaitReady(const std::string& id) {
    // 1200 tries with 50 ms pauses allow about 60 seconds plus request time, after which the
    // result is null.
    for (int attempt = 0; attempt < 1200; ++attempt) {
        const nlohmann::json status = Get("/api/collages/" + id).Json();
        // An unanswered or non-object reply yields an empty state, which ends the polling at once.
        const std::string state = status.is_object() ? status.value("state", "") : "";
        if (state != "waiting" && state != "making") return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

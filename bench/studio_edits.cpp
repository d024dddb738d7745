// The studio's edits as the page sees them: for a collage of six 12-megapixel
// photographs on a 1080 x 1920 canvas made through the JSON API of a server on
// a free loopback port, the time from sending a swap, pan or zoom to having
// the new preview (at a display size of 540 x 960) in hand. Each must take at
// most 60 ms at the median. Between iterations, untimed, the server finishes
// keeping the state the edit made (undo's file), so each timed edit starts
// with the studio idle, as a person's next edit does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "BenchCollage.h"
#include "BenchPhotoSet.h"
#include "cli/StudioServer.h"

using nlohmann::json;

namespace {

constexpr int kMegapixels = 12;
constexpr int kPanStep = 16;    // pixels of the decoded photograph
constexpr int kZoomStep = 5;    // percent
constexpr int kZoomRoom = -10;  // percent, twice before panning: leaves the ROI room to move

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A studio with one ready collage of the benchmark photographs.
class StudioBench {
public:
    bool Start(benchmark::State& state) {
        SilenceEngineLog();
        const std::vector<std::string> photos = ScaledPhotos(kMegapixels);
        std::string error;
        m_server.reset(new StudioServer(StudioConfig()));
        if (photos.empty() || !m_server->Start(error)) return Skip(state, "benchmark photos or server missing");
        m_client.reset(new httplib::Client("127.0.0.1", m_server->Port()));
        m_client->set_read_timeout(120, 0);
        httplib::MultipartFormDataItems items;
        for (const std::string& photo : photos) items.push_back({"photo", Bytes(photo), photo, "image/jpeg"});
        auto uploaded = m_client->Post("/api/photos", items);
        if (!uploaded || uploaded->status != 201) return Skip(state, "the upload was refused");
        json request = {{"photos", json::array()}, {"display", {{"width", 540}, {"height", 960}}}};
        const json answer = json::parse(uploaded->body);
        for (const json& photo : answer["photos"]) request["photos"].push_back(photo["id"]);
        auto made = m_client->Post("/api/collages", request.dump(), "application/json");
        if (!made || made->status != 202) return Skip(state, "the collage was refused");
        m_path = "/api/collages/" + json::parse(made->body)["id"].get<std::string>();
        for (int attempt = 0; attempt < 2400; ++attempt) {
            auto status = m_client->Get(m_path.c_str());
            const std::string now = status ? json::parse(status->body)["state"].get<std::string>() : "failed";
            if (now == "ready") return true;
            if (now == "failed") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return Skip(state, "the collage failed");
    }

    // Sends `edit` and fetches the new preview; the seconds taken, or -1 when refused.
    double Edit(const json& edit) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = m_client->Post((m_path + "/edit").c_str(), edit.dump(), "application/json");
        if (!answer || answer->status != 200) return -1;
        auto preview = m_client->Get(json::parse(answer->body)["preview"]["url"].get<std::string>().c_str());
        if (!preview || preview->status != 200) return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Waits until the server has kept the last edit's state (a request that
    // runs on the engine thread after it).
    void Settle() {
        m_client->Post((m_path + "/display").c_str(), R"({"display": {"width": 540, "height": 960}})",
                       "application/json");
    }

private:
    static bool Skip(benchmark::State& state, const char* why) {
        state.SkipWithError(why);
        return false;
    }

    std::unique_ptr<StudioServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_path;
};

void TimeEdits(benchmark::State& state, StudioBench& studio, const std::function<json(int)>& edit) {
    int k = 0;
    for (auto _ : state) {
        const double seconds = studio.Edit(edit(k++));
        if (seconds < 0) return state.SkipWithError("the edit was refused");
        state.SetIterationTime(seconds);
        studio.Settle();
    }
}

void BM_StudioSwap(benchmark::State& state) {
    StudioBench studio;
    if (!studio.Start(state)) return;
    // The first partner whose cell takes photo 0 (a refused swap changes nothing).
    int partner = 1;
    while (partner < 6 && studio.Edit({{"op", "swap"}, {"i", 0}, {"j", partner}}) < 0) ++partner;
    if (partner == 6) return state.SkipWithError("no two cells take each other's photo");
    TimeEdits(state, studio, [&](int) { return json{{"op", "swap"}, {"i", 0}, {"j", partner}}; });
}

void BM_StudioPan(benchmark::State& state) {
    StudioBench studio;
    if (!studio.Start(state)) return;
    for (int room = 0; room < 2; ++room)
        if (studio.Edit({{"op", "zoom"}, {"i", 0}, {"step", kZoomRoom}}) < 0)
            return state.SkipWithError("the zoom in was refused");
    TimeEdits(state, studio, [](int k) {
        return json{{"op", "pan"}, {"i", 0}, {"dx", k % 2 ? -kPanStep : kPanStep}, {"dy", 0}};
    });
}

void BM_StudioZoom(benchmark::State& state) {
    StudioBench studio;
    if (!studio.Start(state)) return;
    TimeEdits(state, studio, [](int k) { return json{{"op", "zoom"}, {"i", 0}, {"step", k % 2 ? kZoomStep : -kZoomStep}}; });
}

}  // namespace

BENCHMARK(BM_StudioSwap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_StudioPan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_StudioZoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK_MAIN();

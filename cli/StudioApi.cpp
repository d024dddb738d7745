/*
 * Turns HTTP requests into work on collage sessions and answers with JSON, image bytes or page
 * files. A handler checks its request on the server's thread, rewriting create and edit bodies as
 * command-line arguments so that the tool's own parser judges them. Engine work then goes to the
 * one StudioQueue: creating and opening answer 202 at once, while edits, undo, redo, display
 * changes and downloads wait for their result. Helpers refuse by throwing Refusal, which Guarded
 * turns into the error reply. m_mutex guards the table of sessions, and gProgressMutex the session
 * that receives stage times.
 */
#include "cli/StudioApi.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/PlexaOptions.h"
#include "cli/PlexaProgress.h"
#include "cli/StudioFolder.h"
#include "cli/StudioPage.h"
#include "cli/StudioPhotos.h"
#include "cli/StudioQueue.h"
#include "cli/StudioSession.h"
#include "core/TIVLoggerUtility.h"

using nlohmann::json;

namespace {

// Largest JSON request body: the longest is a collage of a few hundred photo ids.
constexpr size_t kMaxJsonBytes = 64 << 10;
// Largest display box a page may ask a preview for (a 4K screen's longer side).
constexpr int kMaxDisplaySide = 4096;

// A refused request: its HTTP status and the message sent with it.
struct Refusal {
    // Refusal does not derive from std::exception, so a catch of that type misses it. Code that
    // throws one must run under Guarded, on the server's thread, and not inside work posted to the
    // queue.
    int status;
    std::string message;
};

void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
    SendJson(res, status, {{"error", message}});
}

// The request's body as a JSON object; throws a Refusal when it is none.
json ParseBody(const httplib::Request& req) {
    // The size is checked before parsing, so an oversized body costs no parse: 64 << 10 is 65536
    // bytes, and a body of 65537 is answered 413.
    if (req.body.size() > kMaxJsonBytes) throw Refusal{413, "the request is longer than the studio reads"};
    // The false turns parse exceptions off. Bad input comes back as a discarded value, which
    // becomes a 400 here instead of the 500 that Guarded gives other exceptions.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw Refusal{400, "malformed JSON"};
    if (!body.is_object()) throw Refusal{400, "the request must be a JSON object"};
    return body;
}

// Refuses any key outside the list, so a misspelt optional field such as "widht" is reported
// instead of silently leaving its default in force.
void OnlyKeys(const json& body, std::initializer_list<const char*> keys) {
    for (auto it = body.begin(); it != body.end(); ++it) {
        bool known = false;
        for (const char* key : keys) known = known || it.key() == key;
        if (!known) throw Refusal{400, "unknown field '" + it.key() + "'"};
    }
}

int IntField(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end()) throw Refusal{400, std::string("missing field '") + key + "'"};
    if (!it->is_number_integer()) throw Refusal{400, std::string("field '") + key + "' must be a whole number"};
    // The range is checked on the wide type before the cast, so the narrowing to int cannot change
    // the value. What a number may be for a given command is left to the command-line parser.
    const long long value = it->get<long long>();
    if (value < -1000000 || value > 1000000) throw Refusal{400, std::string("field '") + key + "' is out of range"};
    return static_cast<int>(value);
}

bool BoolField(const json& body, const char* key, bool fallback) {
    auto it = body.find(key);
    // Only an absent field takes the fallback. A field that is present but null, 0 or "true" is
    // refused.
    if (it == body.end()) return fallback;
    if (!it->is_boolean()) throw Refusal{400, std::string("field '") + key + "' must be true or false"};
    return it->get<bool>();
}

std::string StringField(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) throw Refusal{400, std::string("field '") + key + "' must be a text"};
    return it->get<std::string>();
}

// The display box of `body`'s "display" field, or the defaults.
void DisplayField(const json& body, int& width, int& height) {
    auto it = body.find("display");
    // Without the field, width and height keep what the caller put there, so the caller must set
    // its defaults first.
    if (it == body.end()) return;
    if (!it->is_object()) throw Refusal{400, "field 'display' must be {\"width\": W, \"height\": H}"};
    width = IntField(*it, "width");
    height = IntField(*it, "height");
    if (width < 1 || height < 1 || width > kMaxDisplaySide || height > kMaxDisplaySide)
        throw Refusal{400, "the display must be 1 to " + std::to_string(kMaxDisplaySide) + " pixels a side"};
}

// Options parsed by the tool's own command-line parser from `args`; a Refusal when it refuses them.
PlexaOptions ParseArgs(const std::vector<std::string>& args) {
    // Starts from the defaults in PlexaOptions, so whatever the arguments leave out has the same
    // value as on the command line. The parser's own error text becomes the message of the 400.
    PlexaOptions options;
    std::string error;
    if (!ParsePlexaCommandLine(args, options, error)) throw Refusal{400, error};
    return options;
}

// The path of photo `id`, marked as used now: a collage still waiting to be
// made keeps its photos from the idle sweep.
std::string PhotoPath(StudioPhotos& photos, const std::string& id) {
    StudioPhoto photo;
    if (!photos.Find(id, photo)) throw Refusal{404, "unknown photo '" + id + "'"};
    photos.Touch(photo.path);
    return photo.path;
}

// The `plexa create` command the body of POST /api/collages stands for.
PlexaOptions CreateOptions(const json& body, StudioPhotos& photos, const std::string& output) {
    // "display" is accepted here but not turned into an argument: it concerns the preview only,
    // and the handler has already read it with DisplayField.
    OnlyKeys(body, {"photos", "width", "height", "count", "faces", "blend", "layout", "display"});
    auto list = body.find("photos");
    if (list == body.end() || !list->is_array()) throw Refusal{400, "field 'photos' must list photo ids"};
    // Builds the argument list in command order. Photos stored at P1 and P2 with width 800 and
    // height 600 become: create P1 P2 -o OUTPUT --size 800x600. Ids are replaced by stored paths,
    // so an unknown id ends the request with 404 before any session exists.
    std::vector<std::string> args = {"create"};
    for (const json& id : *list) {
        if (!id.is_string()) throw Refusal{400, "field 'photos' must list photo ids"};
        args.push_back(PhotoPath(photos, id.get<std::string>()));
    }
    args.insert(args.end(), {"-o", output});
    const int width = body.contains("width") ? IntField(body, "width") : 1080;
    const int height = body.contains("height") ? IntField(body, "height") : 1920;
    args.insert(args.end(), {"--size", std::to_string(width) + "x" + std::to_string(height)});
    if (body.contains("count")) args.insert(args.end(), {"--count", std::to_string(IntField(body, "count"))});
    // Faces and blend are on by default, so only an explicit false adds a switch; true and absent
    // both add nothing.
    if (!BoolField(body, "faces", true)) args.push_back("--no-faces");
    if (!BoolField(body, "blend", true)) args.push_back("--no-blend");
    if (body.contains("layout")) args.insert(args.end(), {"--layout", StringField(body, "layout")});
    return ParseArgs(args);
}

// The edit command the body of POST /api/collages/ID/edit stands for, as the
// tool's parser reads `plexa OP FILE ...` (FILE is the open collage).
PlexaOptions EditOptions(const json& body, StudioPhotos& photos) {
    const std::string op = body.contains("op") ? StringField(body, "op") : "";
    // "collage" only fills the FILE place that the parser expects; the edit is applied to the
    // session the request named. The order of the number calls below sets the order of the
    // arguments: op "pan" with i 1, dx 30 and dy -20 becomes: pan collage 1 30 -20.
    std::vector<std::string> args = {op, "collage"};
    auto number = [&](const char* key) { args.push_back(std::to_string(IntField(body, key))); };
    if (op == "swap") {
        OnlyKeys(body, {"op", "i", "j"});
        number("i");
        number("j");
    } else if (op == "pan") {
        OnlyKeys(body, {"op", "i", "dx", "dy"});
        number("i");
        number("dx");
        number("dy");
    } else if (op == "zoom") {
        OnlyKeys(body, {"op", "i", "step"});
        number("i");
        number("step");
    } else if (op == "replace") {
        OnlyKeys(body, {"op", "i", "photo"});
        number("i");
        args.push_back(PhotoPath(photos, StringField(body, "photo")));
    } else if (op == "add") {
        OnlyKeys(body, {"op", "photo"});
        args.push_back(PhotoPath(photos, StringField(body, "photo")));
    } else if (op == "delete") {
        OnlyKeys(body, {"op", "i"});
        number("i");
    } else {
        throw Refusal{400, "unknown operation '" + op + "' (swap, pan, zoom, replace, add or delete)"};
    }
    return ParseArgs(args);
}

json PhotoRecord(const StudioPhoto& photo) { return {{"id", photo.id}, {"name", photo.name}}; }

std::string ReadFile(const std::string& path) {
    // Binary mode keeps image bytes unaltered on platforms that translate line ends. A file that
    // cannot be opened yields an empty string, not an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* ImageType(const std::string& name) {
    // Takes the text after the last dot. With no dot, npos + 1 wraps to 0, so the whole name is
    // compared and normally falls through to JPEG.
    const std::string lower = name.substr(name.find_last_of('.') + 1);
    if (lower == "png" || lower == "PNG") return "image/png";
    if (lower == "webp") return "image/webp";
    return "image/jpeg";
}

// Runs `handler`, answering a Refusal (or any exception) as an error.
template <typename Handler>
httplib::Server::Handler Guarded(Handler handler) {
    // The handler is copied into the returned function, because the server keeps that function
    // long after the Register call has ended.
    return [handler](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const Refusal& refusal) {
            SendError(res, refusal.status, refusal.message);
        } catch (const std::exception& e) {
            SendError(res, 500, e.what());
        }
    };
}

// The collage being made, to which the engine's stage lines belong.
std::mutex gProgressMutex;
// Does not own the session. It is null while no collage is being created, and one pointer is
// enough because the queue runs one piece of work at a time.
StudioSession* gProgressSession = nullptr;

void ProgressSink(int, const char*, const char* line) {
    const char* name = nullptr;
    double ms = 0;
    if (!PlexaStageLine(line, name, ms)) return;
    // The lock is held through AddStage, so FollowProgress cannot clear the pointer, and the
    // session cannot go away, halfway through the call. Lines that report no stage return before
    // taking it.
    std::lock_guard<std::mutex> lock(gProgressMutex);
    if (gProgressSession) gProgressSession->AddStage(name, ms);
}

// Follows one session's stages for as long as it lives (on the engine thread).
class FollowProgress {
public:
    // Set on construction and cleared on destruction, so the pointer is reset even when the work
    // throws. The session must outlive this object; the create work ensures that by holding a
    // shared_ptr.
    explicit FollowProgress(StudioSession* session) { Set(session); }
    ~FollowProgress() { Set(nullptr); }

private:
    static void Set(StudioSession* session) {
        std::lock_guard<std::mutex> lock(gProgressMutex);
        gProgressSession = session;
    }
};

}  // namespace

// The result of one piece of engine work, carried back to the waiting handler. Status 200 means
// success, and then error is not used.
struct StudioApi::Answer {
    int status = 200;
    std::string error;
};

StudioApi::StudioApi(StudioPhotos& photos, const StudioFolder& folder, StudioQueue& queue)
    : m_photos(photos), m_folder(folder), m_queue(queue) {}

// The queue is held by reference and CloseAll waits on it, so the queue must still be running when
// this object is destroyed.
StudioApi::~StudioApi() { CloseAll(); }

void StudioApi::InstallProgress() { TIVSetLogSink(ProgressSink); }

// Looks up a session and marks it as used, which restarts its idle time for Sweep. The returned
// shared_ptr keeps the session alive for the handler even if another request closes it meanwhile.
std::shared_ptr<StudioSession> StudioApi::Find(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) throw Refusal{404, "unknown collage '" + id + "'"};
    it->second->Touch();
    return it->second;
}

std::shared_ptr<StudioSession> StudioApi::NewSession(int displayWidth, int displayHeight, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count and the insertion below happen under one lock, so two requests at once cannot both
    // take the last place. With 16 open, the next is refused with a null result and the error set.
    if (m_sessions.size() >= kMaxCollages) {
        error = "the studio has " + std::to_string(kMaxCollages) + " collages open: close one first";
        return nullptr;
    }
    // The number only grows, so ids run c1, c2, c3 and the id of a closed collage is not given to
    // a later one in this run.
    auto session = std::make_shared<StudioSession>("c" + std::to_string(m_nextId++), m_photos, displayWidth,
                                                   displayHeight);
    m_sessions[session->Id()] = session;
    return session;
}

void StudioApi::Close(const std::shared_ptr<StudioSession>& session) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The session leaves the table first, so new requests for its id get 404. Its Close then
        // runs on the engine thread, behind work already posted for it, and the captured
        // shared_ptr keeps it alive until then.
        m_sessions.erase(session->Id());
    }
    m_queue.Post([session] { session->Close(); });
}

void StudioApi::Sweep(std::chrono::steady_clock::duration idle) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<StudioSession>> idleSessions;
    std::vector<std::string> inUse;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_sessions) {
            const StudioSession::State state = entry.second->CurrentState();
            // A collage waiting or being made is kept however old its last use is, since its
            // making may take longer than the idle time.
            const bool busy = state == StudioSession::State::kWaiting || state == StudioSession::State::kMaking;
            if (!busy && now - entry.second->LastUsed() >= idle) {
                idleSessions.push_back(entry.second);
                // Skips the listing below, so photos that only idle collages show are not counted
                // as in use and may be dropped by this same sweep.
                continue;
            }
            const std::vector<std::string> paths = entry.second->PhotoPaths();
            inUse.insert(inUse.end(), paths.begin(), paths.end());
        }
    }
    // Runs after the lock is released, because Close takes m_mutex itself and a std::mutex must
    // not be locked twice by one thread.
    for (const auto& session : idleSessions) Close(session);
    m_photos.Sweep(idle, inUse);
}

void StudioApi::CloseAll() {
    std::map<std::string, std::shared_ptr<StudioSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping empties the table at once and lets the lock go before the wait below, so other
        // handlers are not blocked on m_mutex while the engine finishes.
        sessions.swap(m_sessions);
    }
    for (const auto& entry : sessions) m_queue.Post([session = entry.second] { session->Close(); });
    // An empty piece of work serves as a marker: Run returns once it has been reached, behind the
    // Close calls posted above.
    m_queue.Run([] {});   // every Close has run
}

// Runs `work` on the engine thread after everything posted before it, then
// `after`, and answers the session's status once `work` is done (or the
// refusal it reported).
void StudioApi::RunOnEngine(httplib::Response& res, const std::shared_ptr<StudioSession>& session,
                            const std::function<int(std::string&)>& work, const std::function<void()>& after) {
    std::promise<Answer> answered;
    std::future<Answer> answer = answered.get_future();
    // The promise is captured by reference, which holds because the handler stays in answer.get()
    // until it is set. The session, work and after are copied, since after can still be running
    // when the handler has returned.
    m_queue.Post([&answered, session, work, after] {
        Answer result;
        try {
            result.status = work(result.error);
        } catch (const std::exception& e) {
            // The exception is carried back as a 500. Without this the promise would stay unset
            // and the handler would wait on it.
            result = Answer{500, e.what()};
        }
        answered.set_value(result);   // `answered` is the handler's: not touched after this
        // Runs after the answer is released, so the client does not wait for it, yet before the
        // next posted work, which therefore finds it finished.
        if (after) after();
    });
    const Answer result = answer.get();
    if (result.status != 200) throw Refusal{result.status, result.error};
    SendJson(res, 200, session->Status());
}

// The server tries routes in the order they were added, so RoutePage must come last: its GET
// patterns would otherwise take the API's own GET requests.
void StudioApi::Register(httplib::Server& server) {
    RoutePhotos(server);
    RouteCollages(server);
    RouteEdits(server);
    RoutePage(server);
}

void StudioApi::RoutePhotos(httplib::Server& server) {
    server.Post("/api/photos", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data()) throw Refusal{400, "send the photos as multipart/form-data"};
        if (req.files.empty()) throw Refusal{400, "no photo sent"};
        // The count is checked before the first Upload, so a request with too many photos stores
        // none of them.
        if (req.files.size() > m_photos.Limits().photoCount)
            throw Refusal{413, "at most " + std::to_string(m_photos.Limits().photoCount) + " photos at once"};
        json list = json::array();
        for (const auto& part : req.files) {
            StudioPhoto photo;
            std::string error;
            int status = 0;
            // A part sent without a file name goes by its form field's name.
            const std::string name = part.second.filename.empty() ? part.first : part.second.filename;
            if (!m_photos.Upload(name, part.second.content, photo, error, status)) throw Refusal{status, error};
            list.push_back(PhotoRecord(photo));
        }
        SendJson(res, 201, {{"photos", list}});
    }));

    server.Get("/api/folder", Guarded([this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, {{"enabled", m_folder.Enabled()}, {"photos", m_folder.List()}});
    }));
    server.Get("/api/folder/photo", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::string path, error;
        if (!m_folder.Resolve(req.get_param_value("name"), path, error)) throw Refusal{404, error};
        res.set_content(ReadFile(path), ImageType(path));
    }));
    server.Post("/api/folder/pick", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        const json body = ParseBody(req);
        OnlyKeys(body, {"names"});
        auto names = body.find("names");
        if (names == body.end() || !names->is_array()) throw Refusal{400, "field 'names' must list file names"};
        json list = json::array();
        for (const json& name : *names) {
            std::string path, error;
            int status = 0;
            StudioPhoto photo;
            if (!name.is_string()) throw Refusal{400, "field 'names' must list file names"};
            // The name must resolve inside the served folder before Adopt sees a path; the client
            // never supplies a path that is used directly.
            if (!m_folder.Resolve(name.get<std::string>(), path, error)) throw Refusal{404, error};
            if (!m_photos.Adopt(name.get<std::string>(), path, photo, error, status)) throw Refusal{status, error};
            list.push_back(PhotoRecord(photo));
        }
        SendJson(res, 201, {{"photos", list}});
    }));

}

void StudioApi::RouteCollages(httplib::Server& server) {
    server.Post("/api/collages", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        const json body = ParseBody(req);
        int width = kDefaultDisplayWidth, height = kDefaultDisplayHeight;
        DisplayField(body, width, height);
        const PlexaOptions options = CreateOptions(body, m_photos, m_photos.NewFile(".png"));
        std::string error;
        std::shared_ptr<StudioSession> session = NewSession(width, height, error);
        // The table is full, which passes once a collage closes, hence 429.
        if (!session) throw Refusal{429, error};
        m_queue.Post([session, options] {
            // Built inside the posted work, so stage times go to this session only while its own
            // Create runs, not while it waits behind others.
            FollowProgress follow(session.get());
            session->Create(options);
        });
        SendJson(res, 202, session->Status());
    }));

    server.Post("/api/open", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data() || !req.has_file("file"))
            throw Refusal{400, "send the collage file as multipart/form-data field 'file'"};
        int width = kDefaultDisplayWidth, height = kDefaultDisplayHeight;
        if (req.has_param("width") || req.has_param("height")) {
            // The two values are put into the JSON shape that DisplayField reads, so the same
            // limits apply. If only width is sent, height reads as 0 and the request is refused.
            const json display = {{"display", {{"width", std::atoi(req.get_param_value("width").c_str())},
                                               {"height", std::atoi(req.get_param_value("height").c_str())}}}};
            DisplayField(display, width, height);
        }
        std::string path, error;
        if (!m_photos.Keep(req.get_file_value("file").content, ".collage", path, error)) throw Refusal{413, error};
        std::shared_ptr<StudioSession> session = NewSession(width, height, error);
        if (!session) {
            // No session took over the stored file, so it is removed here.
            std::remove(path.c_str());
            throw Refusal{429, error};
        }
        m_queue.Post([session, path, this] { session->Open(path, m_folder); });
        SendJson(res, 202, session->Status());
    }));

    server.Get("/api/collages/([^/]+)", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        SendJson(res, 200, Find(req.matches[1])->Status());
    }));
    server.Delete("/api/collages/([^/]+)", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        Close(Find(req.matches[1]));
        SendJson(res, 200, {{"closed", std::string(req.matches[1])}});
    }));
    server.Get("/api/collages/([^/]+)/preview", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::string jpeg;
        // Answered straight from the session, without the queue, so a preview request does not
        // wait behind engine work.
        if (!Find(req.matches[1])->Preview(jpeg)) throw Refusal{409, "the collage is not ready"};
        res.set_header("Cache-Control", "no-store");
        res.set_content(jpeg, "image/jpeg");
    }));

}

void StudioApi::RouteEdits(httplib::Server& server) {
    server.Post("/api/collages/([^/]+)/edit", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<StudioSession> session = Find(req.matches[1]);
        // The edit is parsed on the server's thread, so a malformed one is refused without taking
        // a turn on the queue. Commit goes in as the after step and does not delay the reply.
        const PlexaOptions options = EditOptions(ParseBody(req), m_photos);
        RunOnEngine(res, session, [session, options](std::string& error) { return session->Edit(options, error); },
                 [session] { session->Commit(); });
    }));
    server.Post("/api/collages/([^/]+)/undo", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<StudioSession> session = Find(req.matches[1]);
        RunOnEngine(res, session, [session](std::string& error) { return session->Undo(error); }, nullptr);
    }));
    server.Post("/api/collages/([^/]+)/redo", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<StudioSession> session = Find(req.matches[1]);
        RunOnEngine(res, session, [session](std::string& error) { return session->Redo(error); }, nullptr);
    }));
    server.Post("/api/collages/([^/]+)/display", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<StudioSession> session = Find(req.matches[1]);
        const json body = ParseBody(req);
        OnlyKeys(body, {"display"});
        int width = 0, height = 0;
        // DisplayField accepts a missing field and would leave the zeros above in place, so its
        // presence is checked first.
        if (!body.contains("display")) throw Refusal{400, "missing field 'display'"};
        DisplayField(body, width, height);
        // Must precede the posted Refresh, which is there to redraw for the new box.
        session->SetDisplay(width, height);
        RunOnEngine(res, session, [session](std::string&) { session->Refresh(); return 200; }, nullptr);
    }));
    server.Get("/api/collages/([^/]+)/download", Guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<StudioSession> session = Find(req.matches[1]);
        const std::string format = req.has_param("format") ? req.get_param_value("format") : "jpeg";
        if (format != "jpeg" && format != "png") throw Refusal{400, "format must be jpeg or png"};
        const bool png = format == "png";
        Answer result;
        std::string path;
        // Run waits for the work to finish, which is why capturing local variables by reference is
        // sound here.
        m_queue.Run([&] { result.status = session->Download(png, path, result.error); });
        const std::string bytes = result.status == 200 ? ReadFile(path) : "";
        // The bytes are already in memory, so the file can go. The test is on the path, not the
        // status, so a file named by a failed download is removed too.
        if (!path.empty()) std::remove(path.c_str());
        if (result.status != 200) throw Refusal{result.status, result.error};
        res.set_header("Content-Disposition", "attachment; filename=\"collage." + std::string(png ? "png" : "jpg") + "\"");
        res.set_content(bytes, png ? "image/png" : "image/jpeg");
    }));

}

void StudioApi::RoutePage(httplib::Server& server) {
    // Answers GET requests under /api/ that no earlier route matched. It must stay ahead of the
    // page pattern below, which would match them as well and report a missing page.
    server.Get("/api/.*", Guarded([](const httplib::Request&, httplib::Response&) {
        throw Refusal{404, "no such API request"};
    }));
    server.Get("/(.*)", [](const httplib::Request& req, httplib::Response& res) {
        // The captured text is the path without its leading slash, so GET /app.js looks up
        // "app.js" in the page's built-in files.
        const StudioPageFile* file = FindStudioPageFile(req.matches[1]);
        if (!file) return SendError(res, 404, "no such page");
        res.set_content(std::string(file->bytes, file->size), file->type);
    });
}

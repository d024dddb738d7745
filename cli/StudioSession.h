// One collage open in the studio: the engine session that holds it (a
// CollageRun with its photos decoded), every state it went through as a saved
// collage file (for undo and redo), and what the API shows of it: its state,
// the engine's stages, its records and a preview at display size.
// The engine work (Create, Open, Edit, Undo, Redo, Download, Close) runs only
// on the studio's engine thread (StudioQueue); what the API reads is guarded
// and may be read from any thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/PlexaOptions.h"

class CollageRun;
class StudioFolder;
class StudioPhotos;

class StudioSession {
public:
    enum class State { kWaiting, kMaking, kReady, kFailed };

    // The history keeps this many states; older ones are dropped.
    static constexpr size_t kMaxStates = 64;

    StudioSession(std::string id, StudioPhotos& photos, int displayWidth, int displayHeight);
    // Removes the session's files; Close() must have run on the engine thread.
    ~StudioSession();

    StudioSession(const StudioSession&) = delete;
    StudioSession& operator=(const StudioSession&) = delete;

    // Engine thread. Each answers an HTTP status (200 when done) and, else, an `error`.
    void Create(const PlexaOptions& options);
    // Opens a collage file kept in the private folder whose photos the store
    // holds or the served folder contains.
    void Open(const std::string& file, const StudioFolder& folder);
    // One edit of `options` (parsed like the tool's edit commands). The new
    // preview is shown before it returns; Commit() then keeps the new state.
    int Edit(const PlexaOptions& options, std::string& error);
    void Commit();
    int Undo(std::string& error);
    int Redo(std::string& error);
    // The collage saved to a new private file (PNG or JPEG) with its description.
    int Download(bool png, std::string& path, std::string& error);
    // Makes the preview again at the display size now set.
    void Refresh();
    void Close();

    // Any thread.
    const std::string& Id() const { return m_id; }
    State CurrentState() const;
    nlohmann::json Status() const;
    bool Preview(std::string& jpeg) const;
    void SetDisplay(int width, int height);
    void AddStage(const std::string& name, double ms);
    void Touch();
    std::chrono::steady_clock::time_point LastUsed() const;
    std::vector<std::string> PhotoPaths() const;

private:
    bool Fail(const std::string& error);
    // Shows the run's collage: records, preview, version; false when the preview fails.
    bool Publish();
    // Replaces the run by one loaded from state `index`, canvas included.
    int LoadState(size_t index, std::string& error);
    bool SaveState(std::string& error);
    bool CheckPhotos(const std::vector<std::string>& paths, const StudioFolder& folder, std::string& error);

    const std::string m_id;
    StudioPhotos& m_photos;
    std::unique_ptr<CollageRun> m_run;
    PlexaOptions m_options;                // the canvas and photos of the collage
    // A saved collage file and the records of its photos as drawn (null for a
    // file opened as it is), which a run loaded from the file cannot know.
    struct SavedState {
        std::string file;
        nlohmann::json photos;
    };
    std::vector<SavedState> m_states;      // oldest first
    size_t m_position = 0;                 // the state shown
    bool m_uncommitted = false;
    std::map<std::string, nlohmann::json> m_detectedFaces;   // by photo path, as found when made

    mutable std::mutex m_mutex;            // guards what follows
    State m_state = State::kWaiting;
    std::string m_error;
    nlohmann::json m_stages = nlohmann::json::array();
    nlohmann::json m_collage;
    std::string m_preview;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_displayWidth;
    int m_displayHeight;
    int m_version = 0;
    size_t m_undo = 0;
    size_t m_redo = 0;
    std::vector<std::string> m_paths;
    std::chrono::steady_clock::time_point m_used;
};

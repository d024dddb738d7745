/*
 * Holds one collage as a live run plus a list of saved image files that undo and redo load from.
 * Create or Open produces the first state; Edit changes the run and shows the result, and Commit
 * turns the edits made so far into a new state. Publish copies the JSON, preview and counters that
 * clients read into fields guarded by m_mutex. The run, options, states and position are used
 * without that lock, so the methods that touch them must run one at a time, while Status, Preview
 * and the other short accessors may be called meanwhile.
 */
#include "cli/StudioSession.h"

#include <algorithm>
#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/CollageInfoPrinter.h"
#include "cli/CollageJson.h"
#include "cli/CollageRun.h"
#include "cli/StudioFolder.h"
#include "cli/StudioPhotos.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "host/codecs/TIVJpegCodec.h"
#include "host/codecs/TIVPhotoFile.h"
#include "host/codecs/TIVPngCodec.h"
#include "model/TivROIInfo.h"

using nlohmann::json;

namespace {

constexpr int kPreviewQuality = 90;

// The canvas's pixels as an RGBA image (ARGB8888 lies in memory as R, G, B, A).
cv::Mat CanvasImage(const TIVBuffer& canvas) {
    // Wraps the canvas memory without copying: writing to the image changes the canvas, and the
    // image must not outlive it. Rows are taken as width * 4 bytes with no padding.
    return cv::Mat(canvas.GetBufferHeight(), canvas.GetBufferWidth(), CV_8UC4, canvas.GetBuffer());
}

// Checked before CanvasImage is used, which would otherwise read past a short buffer. A 1000 x 500
// canvas needs at least 2,000,000 bytes.
bool IsArgbCanvas(const TIVBuffer* canvas) {
    return canvas && canvas->GetBufferPixelFormat() == TIV_PIXEL_FORMAT_ARGB8888 &&
           canvas->GetBufferSize() >= canvas->GetBufferWidth() * canvas->GetBufferHeight() * 4;
}

// The largest size of the canvas's shape inside `width` x `height`, never larger than the canvas.
cv::Size FitInside(int canvasWidth, int canvasHeight, int width, int height) {
    // A 4000 x 3000 canvas in 1000 x 1000 has the ratios 0.25 and 0.33; the smaller one wins and
    // gives 1000 x 750. The 1.0 prevents enlarging, and the max below keeps a very thin canvas at
    // least one pixel wide or high.
    const double scale = std::min({1.0, static_cast<double>(width) / canvasWidth,
                                   static_cast<double>(height) / canvasHeight});
    return cv::Size(std::max(1, static_cast<int>(canvasWidth * scale + 0.5)),
                    std::max(1, static_cast<int>(canvasHeight * scale + 0.5)));
}

bool EncodePreview(const TIVBuffer& canvas, cv::Size size, std::string& jpeg) {
    cv::Mat small, bgr;
    // INTER_AREA averages the source pixels under each target pixel, which avoids moiré when
    // shrinking.
    cv::resize(CanvasImage(canvas), small, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, bgr, cv::COLOR_RGBA2BGR);
    std::vector<unsigned char> bytes;
    if (!TIVJpegCodec::Encode(bgr, kPreviewQuality, bytes)) return false;
    jpeg.assign(bytes.begin(), bytes.end());
    return true;
}

// Puts the pixels of the collage image `file` (JPEG or PNG) on the canvas of
// the same size: a loaded collage's canvas starts empty until the next edit.
bool RestoreCanvas(TIVBuffer* canvas, const std::string& file) {
    TIVPhotoFile image(file.c_str());
    // The format is told from the file's first bytes, not from its name.
    const cv::Mat bgr = TIVPngCodec::Recognises(image.Head(), image.HeadSize()) ? TIVPngCodec::Read(image)
                                                                                : TIVJpegCodec::Read(image, 0, 0);
    // The sizes must match exactly: given a target of another size, cvtColor would allocate new
    // memory and leave the canvas untouched. An empty image fails here too.
    if (!IsArgbCanvas(canvas) || bgr.cols != canvas->GetBufferWidth() || bgr.rows != canvas->GetBufferHeight()) return false;
    cv::Mat target = CanvasImage(*canvas);
    cv::cvtColor(bgr, target, cv::COLOR_BGR2RGBA);
    return true;
}

// Lets a caller set the error and return its status in one statement.
int Refuse(std::string& error, int status, const std::string& message) {
    error = message;
    return status;
}

// A run loaded from a saved state has not drawn its photos: how the photo of
// `path` at `shown`'s position was drawn comes from the records `saved` with
// that state (none for a file opened as it is).
void RestoreDrawing(json& shown, const json& saved, const std::string& path) {
    if (!saved.is_array()) return;
    for (const json& photo : saved)
        if (photo["path"] == path && photo["index"] == shown["index"]) {
            for (const char* key : {"drawn", "source", "visible"}) shown[key] = photo[key];
            return;
        }
}

}  // namespace

StudioSession::StudioSession(std::string id, StudioPhotos& photos, int displayWidth, int displayHeight)
    : m_id(std::move(id)),
      m_photos(photos),
      m_displayWidth(displayWidth),
      m_displayHeight(displayHeight),
      m_used(std::chrono::steady_clock::now()) {}

// The state files belong to the session. m_photos is only a reference, so the store must outlive
// it.
StudioSession::~StudioSession() {
    for (const SavedState& state : m_states) std::remove(state.file.c_str());
}

bool StudioSession::Fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::kFailed;
    m_error = error;
    return false;
}

// The state is saved before Publish, which reads m_states at m_position. On failure the run is
// dropped, so a later Edit or Download is refused with 409.
void StudioSession::Create(const PlexaOptions& options) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::kMaking;
    }
    m_options = options;
    m_run.reset(new CollageRun());
    std::string error;
    if (!m_run->Create(options, error) || !SaveState(error) || !Publish()) {
        // Publish reports no text of its own, so an empty error here means that showing the
        // collage failed.
        m_run.reset();
        Fail(error.empty() ? "cannot show the collage" : error);
    }
}

// Checks every photo path named in an opened file, so that the file cannot make the studio read
// other files. A path passes when the store already holds it, or when it is its own real path
// inside the served folder and can be adopted.
bool StudioSession::CheckPhotos(const std::vector<std::string>& paths, const StudioFolder& folder,
                                std::string& error) {
    for (const std::string& path : paths) {
        if (m_photos.Holds(path)) continue;
        // A photo of the served folder, named by its real path (no symlink on the way).
        const std::string real = RealPathOf(path);
        StudioPhoto adopted;
        int status = 0;
        if (real == path && folder.Contains(real) &&
            m_photos.Adopt(real.substr(folder.Root().size() + 1), real, adopted, error, status))
            continue;
        // Replaces whatever Adopt reported, so a photo that does not decode gives this message
        // too.
        error = "the collage shows a photo the studio does not hold: upload it again, or serve its folder with --dir";
        return false;
    }
    return true;
}

// Takes over `file`: it is deleted when refused, and once in m_states it is deleted with its
// state.
void StudioSession::Open(const std::string& file, const StudioFolder& folder) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::kMaking;
    }
    StoredCanvas stored;
    std::string error;
    if (!ReadStoredCanvas(file, stored, error) || !CheckPhotos(stored.photos, folder, error)) {
        std::remove(file.c_str());
        Fail(error);
        return;
    }
    if (stored.format != TIV_PIXEL_FORMAT_ARGB8888) {
        std::remove(file.c_str());
        Fail("the studio edits ARGB8888 collages only");
        return;
    }
    // CollageJson describes the collage from m_options, so these are filled from the file before
    // Publish.
    m_options.width = stored.width;
    m_options.height = stored.height;
    m_options.format = stored.format;
    m_options.photos = stored.photos;
    // An opened file brings no drawing records; the null makes RestoreDrawing leave the photos as
    // they are.
    m_states.push_back({file, nullptr});
    if (LoadState(0, error) != 200 || !Publish()) Fail(error.empty() ? "cannot show the collage" : error);
}

// Builds and fills a new run before replacing the current one, so a failure leaves the shown
// collage and m_position as they were. `index` must be within m_states.
int StudioSession::LoadState(size_t index, std::string& error) {
    std::unique_ptr<CollageRun> run(new CollageRun());
    if (!run->Load(m_states[index].file, error)) return 500;
    if (!RestoreCanvas(run->Canvas(), m_states[index].file)) return Refuse(error, 500, "cannot read the collage's image");
    m_run = std::move(run);
    m_position = index;
    return 200;
}

// Adds the run's present state after m_position and makes it the current one. With five states and
// position 2, states 3 and 4 are deleted and the new one becomes number 3. If saving fails, those
// two are gone already but m_position is still valid.
bool StudioSession::SaveState(std::string& error) {
    while (m_states.size() > m_position + 1) {   // an edit after undo drops the states redo would show
        std::remove(m_states.back().file.c_str());
        m_states.pop_back();
    }
    // PNG is lossless, so the canvas that LoadState restores from this file has the same pixels
    // however often it is undone and redone.
    const std::string file = m_photos.NewFile(".png");
    if (!m_run->Save(file, error)) return false;
    // The photo records are kept beside the file because a run loaded from it no longer knows how
    // its photos were drawn.
    m_states.push_back({file, json::parse(CollageJson(m_options, *m_run))["photos"]});
    // Past the limit the oldest state goes, which moves every index down by one; m_position is
    // therefore computed afterwards.
    if (m_states.size() > kMaxStates) {
        std::remove(m_states.front().file.c_str());
        m_states.erase(m_states.begin());
    }
    m_position = m_states.size() - 1;
    return true;
}

// Prepares everything first and stores it under the lock in one step, so that Status sees either
// the old collage or the new one. When it returns false, the previously published collage stays.
// It needs a run and at least one saved state.
bool StudioSession::Publish() {
    const TIVBuffer* canvas = m_run->Canvas();
    if (!IsArgbCanvas(canvas)) return false;
    json collage = json::parse(CollageJson(m_options, *m_run));
    std::vector<std::string> paths;
    TIVCollectionUtility* records = m_run->Placements();
    for (int i = 0; records && i < records->TIVGetCount(); ++i) {
        const TivROIInfo* record = static_cast<TivROIInfo*>(records->TIVGetAtPosition(i));
        paths.push_back(record->m_pFilePath ? record->m_pFilePath : "");
        // Relies on the JSON listing the photos in the same order as the placement records.
        json& shown = collage["photos"][i];
        if (shown["drawn"].is_null()) RestoreDrawing(shown, m_states[m_position].photos, paths.back());
        shown["path"] = m_photos.NameOf(paths.back());   // never a private path
        // A collage loaded again (undo, redo, open) searches no faces: it keeps those found when made.
        if (m_detectedFaces.count(paths.back()) && shown["detected_faces"].empty())
            shown["detected_faces"] = m_detectedFaces[paths.back()];
        else
            m_detectedFaces[paths.back()] = shown["detected_faces"];
        m_photos.Touch(paths.back());
    }
    int width, height;
    {
        // Copied under the lock because SetDisplay may change them from another thread; the slow
        // encoding then runs without it.
        std::lock_guard<std::mutex> lock(m_mutex);
        width = m_displayWidth;
        height = m_displayHeight;
    }
    const cv::Size size = FitInside(canvas->GetBufferWidth(), canvas->GetBufferHeight(), width, height);
    std::string preview;
    if (!EncodePreview(*canvas, size, preview)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::kReady;
    m_collage = std::move(collage);
    m_preview = std::move(preview);
    m_previewWidth = size.width;
    m_previewHeight = size.height;
    m_paths = std::move(paths);
    // Its idle time starts when the collage is shown, however long making it took.
    m_used = std::chrono::steady_clock::now();
    // An edit not yet committed is already the newest state.
    m_undo = m_position + (m_uncommitted ? 1 : 0);
    // With three states at position 1 this gives undo 1 and redo 1. An open edit there gives undo
    // 2 and redo 0, because committing it will drop the later state.
    m_redo = m_uncommitted ? 0 : m_states.size() - 1 - m_position;
    ++m_version;
    return true;
}

// Applies one edit and shows it without saving a state, so several edits before a Commit become a
// single undo step. Returns 409 when the collage is not ready or the engine refuses the edit, 400
// for a bad position and 500 when the result cannot be shown.
int StudioSession::Edit(const PlexaOptions& options, std::string& error) {
    if (!m_run || CurrentState() != State::kReady) return Refuse(error, 409, "the collage is not ready");
    const int shown = m_run->Placements() ? m_run->Placements()->TIVGetCount() : 0;
    // "swap" names two positions, "add" none and the other commands one. They are checked before
    // the run is touched, so a bad number changes nothing.
    const size_t positions = options.command == "swap" ? 2 : (options.command == "add" ? 0 : 1);
    for (size_t k = 0; k < positions; ++k)
        if (options.numbers[k] < 0 || options.numbers[k] >= shown)
            return Refuse(error, 400, "position " + std::to_string(options.numbers[k]) +
                                          " is outside the collage (0 to " + std::to_string(shown - 1) + ")");
    m_run->Activate();
    if (!m_run->Edit(options, error)) return 409;
    const bool samePhotos = options.command == "pan" || options.command == "zoom";
    // Pan and zoom keep the same photos, so the placement records are refreshed before Publish
    // reads them.
    if (samePhotos && !m_run->RefreshPlacements(error)) return 500;
    m_uncommitted = true;
    if (!Publish()) return Refuse(error, 500, "cannot show the collage");
    return 200;
}

// Does nothing without an open edit, so it may be called at any time between edits.
void StudioSession::Commit() {
    if (!m_uncommitted) return;
    // Cleared first, so that the Publish after a failed save no longer counts the lost edit as an
    // undo step.
    m_uncommitted = false;
    std::string error;
    if (SaveState(error)) return;   // what Edit published counted this state already
    // The edit is shown but cannot be undone to: go on from the last state kept.
    std::string ignored;
    LoadState(m_position, ignored);
    Publish();
}

// Counts from the last saved state, so an open edit has to be committed before this is called.
// LoadState moves m_position only on success, so a failed undo can be tried again.
int StudioSession::Undo(std::string& error) {
    if (CurrentState() != State::kReady) return Refuse(error, 409, "the collage is not ready");
    if (m_position == 0) return Refuse(error, 409, "nothing to undo");
    const int status = LoadState(m_position - 1, error);
    if (status == 200 && !Publish()) return Refuse(error, 500, "cannot show the collage");
    return status;
}

int StudioSession::Redo(std::string& error) {
    if (CurrentState() != State::kReady) return Refuse(error, 409, "the collage is not ready");
    // With three states, position 2 is the newest: 2 + 1 reaches the size and there is nothing to
    // redo.
    if (m_position + 1 >= m_states.size()) return Refuse(error, 409, "nothing to redo");
    const int status = LoadState(m_position + 1, error);
    if (status == 200 && !Publish()) return Refuse(error, 500, "cannot show the collage");
    return status;
}

// Saves the live run, including an edit not yet committed, to a new private file whose path goes
// to the caller. The undo states are not affected.
int StudioSession::Download(bool png, std::string& path, std::string& error) {
    if (!m_run || CurrentState() != State::kReady) return Refuse(error, 409, "the collage is not ready");
    path = m_photos.NewFile(png ? ".png" : ".jpg");
    // Activate comes before the run is used, as it does in Edit and before Close destroys it.
    m_run->Activate();
    return m_run->Save(path, error) ? 200 : 500;
}

// Publishes the same collage again, for example to apply a size given to SetDisplay. This also
// raises the version and restarts the idle time.
void StudioSession::Refresh() {
    if (m_run && CurrentState() == State::kReady) Publish();
}

// Afterwards Edit and Download answer 409, since both need a run.
void StudioSession::Close() {
    if (m_run) m_run->Activate();
    m_run.reset();
}

StudioSession::State StudioSession::CurrentState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

nlohmann::json StudioSession::Status() const {
    // Indexed by the value of State, so the names must stay in the order of that enum.
    static const char* const kStateNames[] = {"waiting", "making", "ready", "failed"};
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json status = {{"id", m_id},
                             {"state", kStateNames[static_cast<int>(m_state)]},
                             {"stages", m_stages},
                             {"version", m_version},
                             {"undo", m_undo},
                             {"redo", m_redo}};
    if (m_state == State::kFailed) status["error"] = m_error;
    if (m_state == State::kReady) {
        // The version changes with each Publish, so the URL does too and a browser does not show
        // an older preview from its cache.
        status["preview"] = {{"url", "/api/collages/" + m_id + "/preview?v=" + std::to_string(m_version)},
                             {"width", m_previewWidth},
                             {"height", m_previewHeight}};
        status["collage"] = m_collage;
    }
    return status;
}

// Copies the last published JPEG; false until the first Publish has succeeded.
bool StudioSession::Preview(std::string& jpeg) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    jpeg = m_preview;
    return !jpeg.empty();
}

// Only stores the size; the preview changes at the next Publish.
void StudioSession::SetDisplay(int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displayWidth = width;
    m_displayHeight = height;
}

void StudioSession::AddStage(const std::string& name, double ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stages.push_back({{"name", name}, {"ms", ms}});
}

void StudioSession::Touch() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_used = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point StudioSession::LastUsed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

// The full paths as of the last Publish, unlike the JSON in Status, which shows names only.
// Returning a copy lets the caller use the list without the lock.
std::vector<std::string> StudioSession::PhotoPaths() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
}

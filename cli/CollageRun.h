// One engine session of the tool, from the first request to the de-init: the
// native host services (observed, so each shown photo can be described), the
// engine interface and the response host that owns the canvas. Runs on the
// tool's main thread; the engine answers on its worker. The photos of a
// collage made or loaded are decoded (and searched for faces) ahead of the
// engine unless `prefetch` is off: the same collage, only later.
#pragma once

#include <memory>
#include <string>

#include "cli/ObservedHost.h"
#include "cli/PlexaOptions.h"
#include "host/TIVNativeHost.h"
#include "host/TIVNativeResponse.h"

class TIVBuffer;
class TIVCollectionUtility;
class TIVEngineIntf;

class CollageRun {
public:
    explicit CollageRun(bool prefetch = true);
    ~CollageRun();

    CollageRun(const CollageRun&) = delete;
    CollageRun& operator=(const CollageRun&) = delete;

    // Makes this run's host services the engine's again. The services are
    // process-wide and each run installs its own when made (and none when
    // destroyed): a host that keeps several runs calls this before each run's work.
    void Activate();
    // Creates the collage `options` asks for; false with a one-line `error`.
    bool Create(const PlexaOptions& options, std::string& error);
    // Loads the collage saved in `file` and decodes its photos again.
    bool Load(const std::string& file, std::string& error);
    // Applies one edit of `options` (swap, pan, zoom, replace, add, delete).
    bool Edit(const PlexaOptions& options, std::string& error);
    // Asks the engine for the records of the shown photos again: pan and zoom
    // answer without them, so Placements() still shows the ROI from before.
    bool RefreshPlacements(std::string& error);
    // Writes the canvas to `path` (JPEG or PNG by extension) with the collage's
    // description appended; through a temporary file renamed only when complete
    // (see TemporaryFile). A symbolic link is written through to its target,
    // and a file replaced keeps its mode.
    bool Save(const std::string& path, std::string& error);

    TIVCollectionUtility* Placements() const { return m_response.Placements(); }
    TIVBuffer* Canvas() const { return m_response.Canvas(); }
    const ObservedHost& Observed() const { return m_observed; }
    TIVEngineIntf* Engine() const { return m_engine.get(); }

private:
    // Waits for the next answer; true when it is `expected`, else a one-line
    // `error` about `what` (refused edits answer 16).
    bool Await(int expected, const std::string& what, std::string& error);
    std::string DecodeFailure() const;

    TIVNativeHost m_native;
    ObservedHost m_observed;
    TIVNativeResponse m_response;
    std::unique_ptr<TIVEngineIntf> m_engine;
    const bool m_bPrefetch;
    bool m_bRunning = false;
};

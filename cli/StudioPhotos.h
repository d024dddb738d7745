// The photos and files of the studio: a private folder (mode 0700) made at
// start and removed whole when the store is destroyed. Uploaded photos are
// stored under generated names, never under the names sent, and only after
// the decoder has read them; every upload is held to limits of size, total and
// count. Photos picked from the served folder stay where they are. Thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct StudioLimits {
    size_t photoBytes = 64u << 20;     // one uploaded file
    size_t totalBytes = 1024u << 20;   // every file held at once
    size_t photoCount = 200;           // photos held at once
};

struct StudioPhoto {
    std::string id;     // "p1", "p2", ... as the API names it
    std::string name;   // the name it was sent or picked under (shown, never opened)
    std::string path;   // where the engine reads it
};

class StudioPhotos {
public:
    // Makes the private folder; Ready() tells whether that worked.
    explicit StudioPhotos(StudioLimits limits);
    ~StudioPhotos();

    StudioPhotos(const StudioPhotos&) = delete;
    StudioPhotos& operator=(const StudioPhotos&) = delete;

    bool Ready() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }
    const StudioLimits& Limits() const { return m_limits; }

    // Stores `bytes` sent as `name` once the decoder reads them; false with an
    // `error` and an HTTP `status` (413 over a limit, 415 not a photo).
    bool Upload(const std::string& name, const std::string& bytes, StudioPhoto& photo, std::string& error,
                int& status);
    // Registers a photo file outside the folder (from --dir) once it decodes.
    bool Adopt(const std::string& name, const std::string& path, StudioPhoto& photo, std::string& error,
               int& status);
    // The photo with API id `id`; false when there is none.
    bool Find(const std::string& id, StudioPhoto& photo) const;
    // The name a photo at `path` was sent under; the path's last part when unknown.
    std::string NameOf(const std::string& path) const;
    // Whether `path` is a photo the store holds or adopted.
    bool Holds(const std::string& path) const;

    // A new file name in the private folder ending in `extension` (".png"...).
    std::string NewFile(const std::string& extension);
    // Stores `bytes` in a new private file; false when the total limit or the
    // disk refuses them.
    bool Keep(const std::string& bytes, const std::string& extension, std::string& path, std::string& error);

    // Removes uploads not used for `idle` and not in `inUse`.
    void Sweep(std::chrono::steady_clock::duration idle, const std::vector<std::string>& inUse);
    // Marks `path` as used now (a collage showing it keeps it alive).
    void Touch(const std::string& path);

private:
    struct Entry {
        StudioPhoto photo;
        size_t bytes = 0;   // 0 for adopted photos (not in the folder)
        std::chrono::steady_clock::time_point used;
    };
    bool Register(const std::string& name, const std::string& path, size_t bytes, StudioPhoto& photo,
                  std::string& error, int& status);

    const StudioLimits m_limits;
    std::string m_folder;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_photos;   // by id
    size_t m_totalBytes = 0;
    int m_nextId = 1;
    int m_nextFile = 1;
};

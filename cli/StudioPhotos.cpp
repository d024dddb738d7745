/*
 * Stores photos and the studio's other private files in one temporary folder. An upload reserves
 * its bytes, is written to disk, and enters the map only after a trial decode; any failure deletes
 * the file and gives the reservation back. Adopted photos take the same decode step but are
 * recorded with 0 bytes, which marks their files as not the store's to delete. One mutex guards
 * the map and counters, and it is released during disk writes and decoding.
 */
#include "cli/StudioPhotos.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/TIVBuffer.h"
#include "host/TIVNativeHost.h"

namespace {

// A nonzero result from remove ends the nftw walk at that entry.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
// removes a symlink itself instead of following it.
void RemoveTree(const std::string& folder) {
    nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Whether the native host decodes `path` (reduced as far as it goes: only
// readability matters here).
bool Decodes(const std::string& path) {
    TIVNativeHost host;
    host.SetCanvasSize(1, 1);
    std::unique_ptr<TIVBuffer> image(host.DecodeFile(path.c_str(), nullptr, TIV_PIXEL_FORMAT_ARGB8888));
    const bool decoded = image != nullptr;
    if (image) image->SetBufferPointer(nullptr);   // the pixels are the host's, freed by ReleaseAll
    image.reset();
    host.ReleaseAll();
    return decoded;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the test because a full disk may show only when buffered bytes are
    // written out.
    return static_cast<bool>(out.flush());
}

}  // namespace

StudioPhotos::StudioPhotos(StudioLimits limits) : m_limits(limits) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/plexa-studio-XXXXXX";
    // mkdtemp fills in the X's in place. When it fails, m_folder stays empty and Ready() is false.
    if (mkdtemp(&pattern[0])) m_folder = pattern;   // mkdtemp makes it 0700
}

StudioPhotos::~StudioPhotos() {
    if (!m_folder.empty()) RemoveTree(m_folder);
}

// Only picks a name and creates nothing. It takes m_mutex itself, so callers must not hold it.
std::string StudioPhotos::NewFile(const std::string& extension) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder + "/f" + std::to_string(m_nextFile++) + extension;
}

bool StudioPhotos::Keep(const std::string& bytes, const std::string& extension, std::string& path,
                        std::string& error) {
    if (bytes.size() > m_limits.photoBytes) {
        error = "the file is larger than " + std::to_string(m_limits.photoBytes >> 20) + " MiB";
        return false;
    }
    path = NewFile(extension);
    if (WriteFile(path, bytes)) return true;
    std::remove(path.c_str());
    error = "cannot store the file";
    return false;
}

// `status` is preset for the limit checks; Register changes it to 415 and a failed write to 500.
// It has meaning only when the result is false.
bool StudioPhotos::Upload(const std::string& name, const std::string& bytes, StudioPhoto& photo,
                          std::string& error, int& status) {
    status = 413;
    if (bytes.size() > m_limits.photoBytes) {
        error = "'" + name + "' is larger than " + std::to_string(m_limits.photoBytes >> 20) + " MiB";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_photos.size() >= m_limits.photoCount) {
            error = "the studio holds " + std::to_string(m_limits.photoCount) + " photos already";
            return false;
        }
        // With the default 1024 MiB total and 1000 MiB held, a 30 MiB upload is refused and a 24
        // MiB one still fits.
        if (m_totalBytes + bytes.size() > m_limits.totalBytes) {
            error = "the photos sent reach the total of " + std::to_string(m_limits.totalBytes >> 20) + " MiB";
            return false;
        }
        // Reserving under the same lock as the check stops two parallel uploads from both claiming
        // the last free bytes.
        m_totalBytes += bytes.size();   // reserved while it is checked
    }
    std::string path = NewFile("");
    const bool stored = WriteFile(path, bytes);
    if (stored && Register(name, path, bytes.size(), photo, error, status)) return true;
    std::remove(path.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_totalBytes -= bytes.size();
    if (!stored) {
        error = "cannot store '" + name + "'";
        status = 500;
    }
    return false;
}

bool StudioPhotos::Adopt(const std::string& name, const std::string& path, StudioPhoto& photo,
                         std::string& error, int& status) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A path already known returns its existing entry, so picking a photo twice gives one id
        // and uses one place in the count.
        for (const auto& entry : m_photos)
            if (entry.second.photo.path == path) {
                photo = entry.second.photo;
                return true;
            }
        if (m_photos.size() >= m_limits.photoCount) {
            error = "the studio holds " + std::to_string(m_limits.photoCount) + " photos already";
            status = 413;
            return false;
        }
    }
    return Register(name, path, 0, photo, error, status);
}

// Decodes before taking the lock, so a slow photo does not block other calls. On failure the file
// is left in place, for Upload to remove or, for an adopted photo, to stay.
bool StudioPhotos::Register(const std::string& name, const std::string& path, size_t bytes, StudioPhoto& photo,
                            std::string& error, int& status) {
    if (!Decodes(path)) {
        error = "'" + name + "' is not a photo the decoder reads";
        status = 415;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    photo.id = "p" + std::to_string(m_nextId++);
    photo.name = name;
    photo.path = path;
    m_photos[photo.id] = Entry{photo, bytes, std::chrono::steady_clock::now()};
    return true;
}

bool StudioPhotos::Find(const std::string& id, StudioPhoto& photo) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_photos.find(id);
    if (it == m_photos.end()) return false;
    photo = it->second.photo;
    return true;
}

std::string StudioPhotos::NameOf(const std::string& path) const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_photos)
            if (entry.second.photo.path == path) return entry.second.photo.name;
    }
    // For an unknown path, "/srv/a/b.jpg" gives "b.jpg", so the folder part is not shown.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StudioPhotos::Holds(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_photos)
        if (entry.second.photo.path == path) return true;
    return false;
}

void StudioPhotos::Touch(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_photos)
        if (entry.second.photo.path == path) entry.second.used = std::chrono::steady_clock::now();
}

// An entry goes only when it has been idle for at least `idle` and its path is not in `inUse`.
// With one hour, a photo touched 59 minutes ago stays.
void StudioPhotos::Sweep(std::chrono::steady_clock::duration idle, const std::vector<std::string>& inUse) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_photos.begin(); it != m_photos.end();) {
        const Entry& entry = it->second;
        bool used = now - entry.used < idle;
        for (const std::string& path : inUse) used = used || path == entry.photo.path;
        if (used) {
            ++it;
            continue;
        }
        // Only uploads have bytes here; an adopted photo is forgotten but its file is kept.
        if (entry.bytes > 0) {
            std::remove(entry.photo.path.c_str());
            m_totalBytes -= entry.bytes;
        }
        // `entry` refers into the map, so its file and bytes are dealt with before the erase.
        it = m_photos.erase(it);
    }
}

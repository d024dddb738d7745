/*
 * Confines photo access to one directory tree. The constructor fixes the real path of the root,
 * and every later check compares real paths against it. Resolve screens the name first, then
 * resolves symlinks and tests the result with Contains; List passes what it reads through Resolve,
 * so it offers no name that Resolve would refuse at that moment.
 */
#include "cli/StudioFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string RealPathOf(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Matches without regard to case, so "A.JPG" passes. A bare ".jpg" does not, because the name must
// be longer than the extension.
bool IsImageName(const std::string& name) {
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".png", ".webp", ".tif", ".tiff",
                                              ".bmp", ".heic", ".heif", ".avif"};
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* extension : kExtensions) {
        const std::string end(extension);
        if (lower.size() > end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

StudioFolder::StudioFolder(const std::string& folder) {
    if (folder.empty()) return;
    struct stat info;
    m_root = RealPathOf(folder);
    m_valid = !m_root.empty() && stat(m_root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // An empty root makes Enabled() false, so a folder that failed offers nothing.
    if (!m_valid) m_root.clear();
}

// Expects a real path. The slash test keeps siblings out: with root "/srv/a", "/srv/ab/x.jpg"
// shares the prefix but has 'b' where the slash must be.
bool StudioFolder::Contains(const std::string& path) const {
    return Enabled() && path.size() > m_root.size() + 1 && path.compare(0, m_root.size(), m_root) == 0 &&
           path[m_root.size()] == '/';
}

std::vector<std::string> StudioFolder::List() const {
    std::vector<std::string> names;
    DIR* dir = Enabled() ? opendir(m_root.c_str()) : nullptr;
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        std::string path, error;
        if (name[0] != '.' && Resolve(name, path, error)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool StudioFolder::Resolve(const std::string& name, std::string& path, std::string& error) const {
    error = "'" + name + "' is not a photo of the served folder";
    // A NUL would end the name early in the C calls below, after the extension check had seen the
    // whole of it.
    if (!Enabled() || name.empty() || name[0] == '/' || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos || !IsImageName(name))
        return false;
    path = RealPathOf(m_root + "/" + name);
    // Catches a symlink in the folder whose target lies outside it.
    return Contains(path) && IsRegularFile(path);
}

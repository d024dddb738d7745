// The folder `plexa serve --dir FOLDER` offers photos from: only regular image
// files (by extension) that lie inside FOLDER once every symlink is resolved,
// named relative to it without "..". Immutable after construction; any thread.
#pragma once

#include <string>
#include <vector>

class StudioFolder {
public:
    // An empty `folder` offers nothing (Enabled() is false).
    explicit StudioFolder(const std::string& folder);

    bool Enabled() const { return !m_root.empty(); }
    const std::string& Root() const { return m_root; }
    // False when the folder given could not be resolved to a directory.
    bool Valid() const { return m_valid; }

    // The image files directly in the folder, sorted, as names relative to it.
    std::vector<std::string> List() const;
    // The real path of `name`; false with an `error` when `name` is absolute,
    // holds "..", is no image file or leads outside the folder.
    bool Resolve(const std::string& name, std::string& path, std::string& error) const;
    // Whether the real path `path` lies inside the folder.
    bool Contains(const std::string& path) const;

private:
    std::string m_root;   // real path, no trailing slash
    bool m_valid = true;
};

// Whether `name` ends in the extension of a photo format the host decodes.
bool IsImageName(const std::string& name);

// The real path of `path` (symlinks, "." and ".." resolved); "" when it does not resolve.
std::string RealPathOf(const std::string& path);

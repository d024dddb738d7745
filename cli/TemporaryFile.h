// The temporary file a collage is written to before it is renamed over its
// final name: named beside the final file, ".NAME.plexa-PID.EXT", so a run
// that is killed leaves it where a later run finds it. While one is being
// written, SIGINT, SIGTERM and SIGHUP remove it before the tool ends; files of
// that form whose process no longer exists are removed by the next save into
// the same folder. One temporary file at a time per process.
#pragma once

#include <string>

class TemporaryFile {
public:
    // Marks `path` as the temporary file being written and installs the
    // removal on the three signals (once per process).
    explicit TemporaryFile(std::string path);
    // Removes the file unless it was kept, and forgets it.
    ~TemporaryFile();

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    // The file became the final one (renamed): nothing is left to remove.
    void Kept();

    // The temporary name beside `target` for this process, with its extension
    // (the image writer encodes by it).
    static std::string NameBeside(const std::string& target);

    // Removes from the folder of `target` the temporary files of processes that
    // no longer exist; other files, and those of running processes, stay.
    static void RemoveAbandoned(const std::string& target);

private:
    std::string m_path;
    bool m_bKept = false;
};

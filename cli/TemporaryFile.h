// The temporary file a collage is written to before it is renamed over its
// final name: named beside the final file, ".NAME.plexa-PID.EXT", so a run
// that is killed leaves it where a later run finds it. Once WatchSignals() has
// run, SIGINT, SIGTERM and SIGHUP remove the one being written before the
// tool ends; files of that form whose process no longer exists are removed by
// the next save into the same folder. One temporary file at a time per process.
#pragma once

#include <string>

class TemporaryFile {
public:
    // Makes SIGINT, SIGTERM and SIGHUP (those not ignored) come to a thread of
    // their own, which removes the temporary file being written and then ends
    // the process with the signal. Call it once, first thing in main, before
    // any thread starts: the threads started later block the signals.
    static void WatchSignals();

    // Marks `path` as the temporary file being written.
    explicit TemporaryFile(std::string path);
    // Removes the file unless it was kept, and forgets it.
    ~TemporaryFile();

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    // The file became the final one (renamed): nothing is left to remove.
    void Kept();

    // While one lives, a signal waits: it ends the process only once the save
    // has renamed its file or given it up. Held while others write to the file
    // by its name, which would make it again after a removal.
    class Finishing {
    public:
        Finishing();
        ~Finishing();
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;
    };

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

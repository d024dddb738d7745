// Files that are not regular files, for checks that such a path is refused at
// once: a FIFO nobody writes to (opening it for reading waits for a writer),
// a folder and a device. Made in a fresh folder, removed with the object.
#pragma once

#include <functional>
#include <string>
#include <vector>

class NonRegularFiles {
public:
    NonRegularFiles();
    ~NonRegularFiles();

    NonRegularFiles(const NonRegularFiles&) = delete;
    NonRegularFiles& operator=(const NonRegularFiles&) = delete;

    const std::string& Fifo() const { return m_fifo; }
    const std::string& Folder() const { return m_folder; }
    // The FIFO, the folder and /dev/null.
    std::vector<std::string> All() const;

    // Runs `work` and tells whether it returned within `seconds`. Work still
    // waiting on the FIFO then is released by opening it for writing once, so
    // the test ends either way.
    bool FinishesWithin(double seconds, const std::function<void()>& work) const;

private:
    std::string m_dir;
    std::string m_fifo;
    std::string m_folder;
};

/*
 * Sets up a FIFO and a folder under a new temporary directory, and times work that may block on
 * the FIFO.
 */
#include "NonRegularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

NonRegularFiles::NonRegularFiles() {
    char name[] = "/tmp/plexa-special-XXXXXX";
    m_dir = mkdtemp(name);
    m_fifo = m_dir + "/fifo.jpg";
    m_folder = m_dir + "/folder.jpg";
    mkfifo(m_fifo.c_str(), 0644);
    mkdir(m_folder.c_str(), 0755);
}

NonRegularFiles::~NonRegularFiles() {
    unlink(m_fifo.c_str());
    rmdir(m_folder.c_str());
    // Goes last, since rmdir only removes an empty directory.
    rmdir(m_dir.c_str());
}

std::vector<std::string> NonRegularFiles::All() const { return {m_fifo, m_folder, "/dev/null"}; }

bool NonRegularFiles::FinishesWithin(double seconds, const std::function<void()>& work) const {
    std::future<void> done = std::async(std::launch::async, work);
    // Settled before the loop below starts releasing readers, so a release cannot turn a late
    // finish into true.
    const bool inTime = done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // With O_NONBLOCK this open fails at once when nobody is reading, instead of blocking here
        // too.
        const int writer = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    return inTime;
}

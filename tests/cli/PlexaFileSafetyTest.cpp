// What the plexa tool does with the files it is given so that nothing the user
// owns is lost: files that are not regular files, outputs that are inputs,
// edits of one collage at once, links, modes and rights, interrupted writes
// and the paths a collage stores.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PlexaEditFixture.h"
#include "NonRegularFiles.h"
#include "cli/CollageRun.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in `dir` that are temporary files of the tool.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (Contains(entry->d_name, ".plexa-")) names.push_back(entry->d_name);
        closedir(folder);
    }
    return names;
}

// A process id that belonged to a process that has ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Starts the tool with `args` without waiting for it, with signal `ignored`
// ignored as nohup does (0: none).
pid_t Start(const std::vector<std::string>& args, int ignored = 0) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignored) signal(ignored, SIG_IGN);
        std::vector<char*> argv{const_cast<char*>(PLEXA_TOOL)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execv(PLEXA_TOOL, argv.data());
        _exit(127);
    }
    return child;
}

// Whether `path` is a whole collage: its PNG written through, and after it
// the description the tool reads back.
bool IsWholeCollage(const std::string& path) {
    static const std::string kPngEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return Bytes(path).find(kPngEnd) != std::string::npos && Plexa({"info", path}).exitCode == 0;
}

int Mode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace

// A FIFO nobody writes to would block a read forever; a folder or a device
// is no collage and no photo. Each is refused at once, named in the message.
TEST_F(PlexaEdit, FilesThatAreNotRegularFilesAreRefusedAtOnceAndNamed) {
    const NonRegularFiles special;
    const std::string original = Bytes(m_collage);
    std::vector<std::vector<std::string>> commands;
    for (const std::string& path : special.All()) {
        commands.push_back({"info", path});
        commands.push_back({"swap", path, "0", "1"});
        commands.push_back({"pan", path, "0", "4", "4"});
        commands.push_back({"replace", m_collage, "0", path});
        commands.push_back({"add", m_collage, path});
        commands.push_back({"create", Path("messi5.jpg"), path, "-o", Path("new.jpg")});
    }
    commands.push_back({"create", Path("messi5.jpg"), Path("fruits.jpg"), "-o", "/dev/null"});
    commands.push_back({"swap", m_collage, "0", "1", "-o", special.Folder()});
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
        ProcessResult run;
        EXPECT_TRUE(special.FinishesWithin(20, [&] { run = Plexa(args); }));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "not a regular file")) << run.err;
    }
    EXPECT_EQ(Bytes(m_collage), original);
    EXPECT_EQ(Mode("/dev/null") & 0666, 0666);
}

// Files are compared by what they are, not by how they are spelled: another
// spelling, a symbolic link and a hard link of a photo are the photo.
TEST_F(PlexaEdit, AnOutputThatIsAnInputIsRefused) {
    symlink(Path("fruits.jpg").c_str(), Path("fruits-link.jpg").c_str());
    link(Path("building.jpg").c_str(), Path("building-hard.jpg").c_str());
    symlink(m_collage.c_str(), Path("collage-link.jpg").c_str());
    const std::string messi = Bytes(Path("messi5.jpg")), fruits = Bytes(Path("fruits.jpg"));
    const std::string building = Bytes(Path("building.jpg")), collage = Bytes(m_collage);
    const std::string spelled = m_dir + "/./sub/../messi5.jpg";
    mkdir(Path("sub").c_str(), 0755);
    const struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"create", Path("messi5.jpg"), Path("fruits.jpg"), "-o", spelled}, "is the photo"},
        {{"create", Path("messi5.jpg"), Path("fruits.jpg"), "-o", Path("fruits-link.jpg")}, "is the photo"},
        {{"create", Path("building.jpg"), Path("fruits.jpg"), "-o", Path("building-hard.jpg")}, "is the photo"},
        {{"swap", m_collage, "0", "1", "-o", Path("building-hard.jpg")}, "is the photo"},
        {{"pan", m_collage, "0", "3", "3", "-o", spelled}, "is the photo"},
        {{"replace", m_collage, "0", m_collage}, "the collage itself"},
        {{"add", m_collage, m_collage}, "the collage itself"},
        {{"add", m_collage, Path("collage-link.jpg")}, "the collage itself"},
        {{"replace", m_collage, "1", Path("home.jpg"), "-o", Path("home.jpg")}, "is the photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const ProcessResult run = Plexa(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    }
    rmdir(Path("sub").c_str());
    EXPECT_EQ(Bytes(Path("messi5.jpg")), messi);
    EXPECT_EQ(Bytes(Path("fruits.jpg")), fruits);
    EXPECT_EQ(Bytes(Path("building.jpg")), building);
    EXPECT_EQ(Bytes(m_collage), collage);
}

// Two edits of one collage at once both land: each holds the file from its
// read to its write, the second waits and then edits what the first wrote.
TEST_F(PlexaEdit, EditsOfOneCollageAtOnceBothLand) {
    const JsonValue before = Info(m_collage);
    std::vector<int> widths = {before["components"][0]["roi"]["width"].Int(),
                               before["components"][1]["roi"]["width"].Int()};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProcessResult first, second;
        std::thread a([&] { first = Plexa({"zoom", m_collage, "0", "-10", "-q"}); });
        std::thread b([&] { second = Plexa({"zoom", m_collage, "1", "-10", "-q"}); });
        a.join();
        b.join();
        EXPECT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(second.exitCode, 0) << second.err;
        const JsonValue after = Info(m_collage);
        for (int k = 0; k < 2; ++k) {
            const int width = after["components"][k]["roi"]["width"].Int();
            EXPECT_LT(width, widths[k]) << "the zoom of photo " << k << " was lost";
            widths[k] = width;
        }
    }
}

// An edit through a symbolic link writes the link's target and leaves the
// link; the file keeps its mode.
TEST_F(PlexaEdit, TheEditedFileKeepsItsIdentity) {
    ASSERT_EQ(chmod(m_collage.c_str(), 0640), 0);
    const std::string link = Path("link.jpg");
    ASSERT_EQ(symlink(m_collage.c_str(), link.c_str()), 0);
    const std::vector<std::string> before = ShownPaths(Info(m_collage));
    const ProcessResult run = Plexa({"swap", link, "0", "2", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(ShownPaths(Info(m_collage)), before);
    EXPECT_EQ(Mode(m_collage), 0640);
}

// A collage the user may not write (0444, in a folder the user may write) is
// refused; run as an unprivileged user when the tests run as root, who may
// write anything.
TEST_F(PlexaEdit, ACollageTheUserMayNotWriteIsRefused) {
    std::vector<std::string> args = {"swap", m_collage, "0", "1"};
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(m_dir.c_str(), 0777), 0);
        ASSERT_EQ(chown(m_collage.c_str(), 65534, 65534), 0);
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", PLEXA_TOOL});
    }
    ASSERT_EQ(chmod(m_collage.c_str(), 0444), 0);
    const std::string original = Bytes(m_collage);
    const ProcessResult run = geteuid() == 0 ? RunProcess("/usr/bin/setpriv", args) : Plexa(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "permission denied")) << run.err;
    EXPECT_EQ(Bytes(m_collage), original);
    EXPECT_EQ(Mode(m_collage), 0444);
}

namespace {

// Runs `plexa create` to a large PNG, started with `ignored` ignored (0:
// none), and sends `signal` as soon as the tool's temporary file appears; false
// when the tool ended before it could be signalled. `status` is the tool's.
bool SignalDuringTheWrite(const std::string& dir, const std::vector<std::string>& args, int signal, int& status,
                          int ignored = 0) {
    const pid_t tool = Start(args, ignored);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Temporaries(dir).empty()) {
        if (waitpid(tool, &status, WNOHANG) == tool) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(tool, SIGKILL);
            waitpid(tool, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(tool, signal);
    waitpid(tool, &status, 0);
    return true;
}

// The command line of a 6000 x 6000 PNG of two photos of `dir`, written to `output`.
std::vector<std::string> BigPngArgs(const std::string& output, const std::string& dir) {
    return {"create", dir + "/messi5.jpg", dir + "/fruits.jpg", "--size", "6000x6000", "--no-faces", "-q", "-o", output};
}

}  // namespace

// SIGINT, SIGTERM or SIGHUP while the collage is being written end the tool
// as the signal would, without leaving its temporary file behind or a part of
// the collage under its final name.
TEST_F(PlexaEdit, ASignalDuringTheWriteLeavesNoTemporaryFile) {
    const std::string output = Path("big.png");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        int status = 0;
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            std::remove(output.c_str());
            caught = SignalDuringTheWrite(m_dir, BigPngArgs(output, m_dir), signal, status);
        }
        ASSERT_TRUE(caught) << "the tool was never caught writing";
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Temporaries(m_dir), std::vector<std::string>());
        // The file exists from its write on, and a signal then waits for the
        // rename: the output is the whole collage, never a part of one.
        EXPECT_TRUE(IsWholeCollage(output));
    }
}

// A signal the tool was started ignoring, as nohup ignores SIGHUP, stays
// ignored: the collage is written whole and nothing else is left.
TEST_F(PlexaEdit, ASignalIgnoredFromTheStartLetsTheWriteFinish) {
    const std::string output = Path("big.png");
    int status = 0;
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        std::remove(output.c_str());
        caught = SignalDuringTheWrite(m_dir, BigPngArgs(output, m_dir), SIGHUP, status, SIGHUP);
    }
    ASSERT_TRUE(caught) << "the tool was never caught writing";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(IsWholeCollage(output));
    EXPECT_EQ(Temporaries(m_dir), std::vector<std::string>());
}

// A temporary file of a process that no longer exists (killed with -9) is
// removed by the next write into its folder; one of a running process, and
// files not named like the tool's, stay.
TEST_F(PlexaEdit, TheNextWriteRemovesTemporaryFilesOfEndedProcesses) {
    const std::string ended = std::to_string(EndedProcess()), running = std::to_string(getpid());
    const std::vector<std::string> stale = {".collage.jpg.plexa-" + ended + ".jpg", ".other.png.plexa-" + ended + ".png",
                                            ".bare.plexa-" + ended};
    const std::vector<std::string> kept = {".collage.jpg.plexa-" + running + ".jpg", "notes.plexa-" + ended + ".txt",
                                           ".x.jpg.plexa-" + ended + ".jpg.bak"};
    for (const std::string& name : stale) Copy(Path("home.jpg"), Path(name));
    for (const std::string& name : kept) Copy(Path("home.jpg"), Path(name));
    const ProcessResult run = Plexa({"swap", m_collage, "0", "1", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& name : stale) EXPECT_NE(access(Path(name).c_str(), F_OK), 0) << name;
    for (const std::string& name : kept) EXPECT_EQ(access(Path(name).c_str(), F_OK), 0) << name;
}

// Photos given by relative paths are stored absolute, so the collage can be
// edited from any folder; the collage stores its own final name.
TEST_F(PlexaEdit, AbsolutePhotoPathsAndTheFinalNameAreStored) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    mkdir("sub", 0755);
    const ProcessResult made = Plexa({"create", "messi5.jpg", "./sub/../fruits.jpg", "-q", "--size", "360x640",
                                      "-o", "relative.jpg"});
    ASSERT_EQ(chdir("/"), 0);
    rmdir(Path("sub").c_str());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string collage = Path("relative.jpg");
    const JsonValue info = Info(collage);
    std::vector<std::string> shown = ShownPaths(info);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{Path("fruits.jpg"), Path("messi5.jpg")}));
    EXPECT_EQ(info["config"]["out_file"].text, collage);
    const ProcessResult edited = Plexa({"swap", collage, "0", "1", "-q"});
    EXPECT_EQ(edited.exitCode, 0) << edited.err;
    EXPECT_EQ(Info(collage)["config"]["out_file"].text, collage);
    ASSERT_EQ(chdir(previous), 0);
}

// Collages made before photo paths were stored absolute hold them as typed,
// relative to the folder the tool ran in: from that folder they still load
// and can be edited.
TEST_F(PlexaEdit, ACollageStoringRelativePathsStillLoadsAndEdits) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    {
        PlexaOptions options;
        options.width = 360;
        options.height = 640;
        options.faces = false;
        options.photos = {"messi5.jpg", "fruits.jpg"};
        options.count = 2;
        CollageRun run;
        std::string error;
        ASSERT_TRUE(run.Create(options, error)) << error;
        ASSERT_TRUE(run.Save("old.jpg", error)) << error;
    }
    const std::vector<std::string> stored = ShownPaths(Info("old.jpg"));
    const ProcessResult edited = Plexa({"swap", "old.jpg", "0", "1", "-q"});
    const std::vector<std::string> after = ShownPaths(Info("old.jpg"));
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(edited.exitCode, 0) << edited.err;
    std::vector<std::string> sorted = stored;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"fruits.jpg", "messi5.jpg"}));
    EXPECT_EQ(after, (std::vector<std::string>{stored[1], stored[0]}));
}

/*
 * Checks Regular_File and the append, replace and line-reading helpers against paths that are not
 * plain files: byte names that are not UTF-8, pipes, terminals, devices, /proc entries, and
 * symbolic and hard links. Risky opens run on a detached thread through Open_Within, so an open
 * that blocks shows up as a failure instead of hanging the run. The last test repeats the key
 * checks in a forked child whose /proc is covered by an empty tmpfs. That child reports back only
 * through its exit code and the files it leaves.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <poll.h>
#include <pty.h>
#include <memory>
#include <thread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/archive/qd_sources.h"
#include "core/common/native_paths.h"
#include "core/common/regular_file.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "support/byte_named_files.h"
#include "support/open_watch.h"
#include "support/temp_app_dir.h"

namespace regular_file_test {

namespace {

// Gives strerror's text in the local encoding, to compare with the wording the openers report for
// a system error such as ENOENT or EISDIR.
QString System_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A pseudo-terminal whose terminal side no one holds open.
struct Free_Terminal {
    // openpty opens both sides, and the terminal side is closed at once so that only the master
    // stays held. When openpty fails, path stays empty, and the test stops on that.
    Free_Terminal() {
        int terminal = -1;
        char name[128] = {};
        if (::openpty(&master, &terminal, name, nullptr, nullptr) != 0) return;
        ::close(terminal);
        path = name;
    }
    ~Free_Terminal() {
        if (master >= 0) ::close(master);
    }
    int master = -1;
    QByteArray path;
};

// Runs `open` and gives its failure text ("" when it succeeded). An open held by the pipe at `fifo`
// is reported and then let go by opening the pipe's other ends; anything else that holds it (a
// kernel file's read) is reported and left behind, so that the test ends either way.
QString Open_Within(std::function<QString()> open, const QByteArray& fifo, bool& held) {
    // The promise lives in a shared_ptr that the thread also holds. A detached thread whose open
    // never returns therefore still has somewhere to put its answer after this function is gone.
    auto done = std::make_shared<std::promise<QString>>();
    auto result = done->get_future();
    std::thread([open = std::move(open), done] { done->set_value(open()); }).detach();
    // An ordinary open gets ten seconds; past that it counts as held.
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
    held = true;
    // Up to twenty rounds. Each opens the pipe read-write and non-blocking, which supplies a
    // reader and a writer at once, and keeps it 100 ms so that a blocked open on either side can
    // complete.
    for (int tries = 0; tries < 20 && result.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready; ++tries) {
        const int both_ends = ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (both_ends >= 0) ::close(both_ends);
    }
    // An open that never returns, such as a kernel file's read, gives a text that no expectation
    // matches. The test then fails but still ends.
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? result.get()
                                                                                  : QStringLiteral("(still held)");
}

}  // namespace

TEST(Regular_File, opens_regular_files_by_their_bytes_and_refuses_anything_else_at_once) {
    Temp_App_Dir dir;
    Language = 1;
    // The folder is held as bytes so that names which are not UTF-8, like the Windows-1252 one
    // below, can be made and then reached through Path_Text.
    const QByteArray folder = Native_Path(dir.Path(QStringLiteral("names")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    ASSERT_TRUE(made.File(folder + "/plain.VRK", "plain\r\n"));
    ASSERT_TRUE(made.File(folder + "/caf\xC9.VRK", "caf\xC9\r\n"));
    ASSERT_TRUE(made.Fifo(folder + "/pipe.VRK"));
    ASSERT_TRUE(made.Link(folder + "/pipe.VRK", folder + "/to-pipe.VRK"));
    ASSERT_TRUE(made.Folder(folder + "/folder.VRK"));
    // Pipes, links to pipes and devices share this refusal. A folder and a missing name get the
    // system's own error text instead.
    const QString not_regular = QStringLiteral("Not a regular file");
    const struct {
        QByteArray path;
        QByteArray bytes;  // what reads, when it opens
        QString error;     // why not, when it does not
    } cases[] = {
        {folder + "/plain.VRK", "plain\r\n", {}},
        {folder + "/caf\xC9.VRK", "caf\xC9\r\n", {}},
        // A pipe without a writer would hold a blocking open; a device is never read either.
        {folder + "/pipe.VRK", {}, not_regular},
        {folder + "/to-pipe.VRK", {}, not_regular},
        {"/dev/null", {}, not_regular},
        {folder + "/folder.VRK", {}, System_Text(EISDIR)},
        {folder + "/missing.VRK", {}, System_Text(ENOENT)},
    };
    for (const auto& c : cases) {
        Regular_File file;
        // Open must turn the text from Path_Text back into the very bytes on disk, or the
        // non-UTF-8 name would not be found.
        const bool opened = file.Open(Path_Text(c.path));
        EXPECT_EQ(opened, c.error.isEmpty()) << c.path.constData();
        EXPECT_EQ(file.Error(), c.error) << c.path.constData();
        EXPECT_EQ(file.Is_Open(), opened);
        if (!opened) continue;
        EXPECT_EQ(file.Size(), c.bytes.size());
        QByteArray bytes;
        // One read with a 1 MiB bound takes the whole small file, and Size must already equal its
        // length.
        EXPECT_TRUE(file.Read_Next(bytes, 1 << 20));
        EXPECT_EQ(bytes, c.bytes) << c.path.constData();
    }
}

TEST(Regular_File, reads_the_next_bytes_asked_for_fewer_only_at_the_end) {
    Temp_App_Dir dir;
    QByteArray whole(300'000, '\0');
    // Letters repeat every 26 bytes, so a piece read from the wrong place would not compare equal.
    for (qsizetype i = 0; i < whole.size(); ++i) whole[i] = char('a' + i % 26);
    dir.Write(QStringLiteral("W.VRK"), whole);
    Regular_File file;
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    QByteArray read, piece;
    QList<qsizetype> sizes;
    // A 256 KiB bound on 300,000 bytes gives 262,144 bytes, then the remaining 37,856, then an
    // empty piece. That empty piece still returns true and ends the loop.
    do {
        ASSERT_TRUE(file.Read_Next(piece, 256 * 1024));
        sizes << piece.size();
        read += piece;
    } while (!piece.isEmpty());
    EXPECT_EQ(sizes, (QList<qsizetype>{256 * 1024, 300'000 - 256 * 1024, 0}));
    EXPECT_EQ(read, whole);

    // A whole file under a bound: the bound and one byte more tells a file that is larger.
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    // Opening again restarted at the first byte, so this piece is the first 100,001 bytes. With a
    // bound of 300,001, the next read returns just the 300,000 bytes there are.
    ASSERT_TRUE(file.Read_Next(piece, 100'001));
    EXPECT_EQ(piece, whole.left(100'001));
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    ASSERT_TRUE(file.Read_Next(piece, 300'001));
    EXPECT_EQ(piece, whole);
}

// Five ways the program opens a file are each pointed at four targets: a pipe with no writer, a
// link to a terminal no one holds, and links to two /proc files. Every one must answer Not a
// regular file without waiting, and the pipe and terminal must never be opened.
TEST(Regular_File, no_open_of_the_program_opens_or_waits_on_a_pipe_a_terminal_or_a_kernel_file) {
    std::signal(SIGPIPE, SIG_IGN);  // a write into a pipe the test let go must not end it
    Temp_App_Dir dir;
    Language = 1;
    const QByteArray folder = Native_Path(dir.Path(QStringLiteral("archive")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    const QByteArray fifo = folder + "/W0100001.LAV";
    ASSERT_TRUE(made.Fifo(fifo));
    Free_Terminal terminal;
    ASSERT_FALSE(terminal.path.isEmpty());
    ASSERT_TRUE(made.Link(terminal.path, folder + "/K123.VRK"));
    // Files under /proc report themselves as regular files, yet each opener must still refuse
    // them; a read of /proc/kmsg can block.
    ASSERT_TRUE(made.Link("/proc/kmsg", folder + "/KMSG.VRK"));
    ASSERT_TRUE(made.Link("/proc/self/status", folder + "/AI1.XML"));
    Open_Watch watch;
    ASSERT_TRUE(watch.Watch(fifo));
    ASSERT_TRUE(watch.Watch(terminal.path));

    using Opener = std::function<QString(const QString&)>;
    const struct {
        const char* name;
        Opener open;
    } openers[] = {
        {"read", [](const QString& path) {
             Regular_File file;
             return file.Open(path) ? QString() : file.Error();
         }},
        {"append", [](const QString& path) {
             QString error;
             return Append_To_File(path, "[050-X]\r\n", error) ? QString() : error;
         }},
        {"append to an existing file", [](const QString& path) {
             QString error;
             return Opens_For_Append(path, error) ? QString() : error;
         }},
        {"text lines", [](const QString& path) {
             QStringList lines;
             QString error;
             return Read_Text_Lines(path, lines, error) ? QString() : error;
         }},
        {"report", [](const QString& path) {
             QByteArray bytes;
             QString error;
             return Read_Report_File(path, bytes, error) ? QString() : error;
         }},
    };
    // Each name is tried with every opener. Open_Within reports a wait through held rather than
    // stalling the test.
    for (const QByteArray name : {"/W0100001.LAV", "/K123.VRK", "/KMSG.VRK", "/AI1.XML"}) {
        const QString path = Path_Text(folder + name);
        for (const auto& opener : openers) {
            bool held = false;
            // The opener and the path are copied into the closure because the detached thread may
            // outlive this iteration.
            const QString error = Open_Within([open = opener.open, path] { return open(path); }, fifo, held);
            EXPECT_FALSE(held) << opener.name << " waited at " << name.constData();
            EXPECT_EQ(error, QStringLiteral("Not a regular file")) << opener.name << " " << name.constData();
        }
    }
    EXPECT_EQ(watch.Opens(), 0) << "the pipe or the terminal was opened";
    // The terminal's own side still sees no one at the other end.
    pollfd hang_up{terminal.master, POLLIN, 0};
    // With a zero timeout the answer is immediate. One ready descriptor with POLLHUP set means no
    // opener left the terminal side open.
    ASSERT_EQ(::poll(&hang_up, 1, 0), 1);
    EXPECT_TRUE(hang_up.revents & POLLHUP);
}

TEST(Regular_File, an_append_makes_a_missing_file_at_its_own_name_and_never_through_a_link) {
    Temp_App_Dir dir;
    const QByteArray folder = Native_Path(dir.Path(QStringLiteral("archive")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    ASSERT_TRUE(made.Link(folder + "/elsewhere.txt", folder + "/W0100001.LAV"));
    made.Made(folder + "/elsewhere.txt");
    QString error;
    // The link's target does not exist, so an append that followed the link would create
    // elsewhere.txt. The append must instead fail with a reason and create nothing.
    EXPECT_FALSE(Append_To_File(Path_Text(folder + "/W0100001.LAV"), "[053-X]\r\n", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path_Text(folder + "/elsewhere.txt"))) << "the append went through the link";

    // A missing file is made; an existing one is appended to; neither is made by the mere check.
    const QString missing = dir.Path(QStringLiteral("archive/M1.LAV"));
    made.Made(Native_Path(missing));
    // The check alone fails with ENOENT for a missing file and creates nothing. The first
    // Append_To_File then makes the file and the second adds to it, after which the check accepts
    // it.
    EXPECT_FALSE(Opens_For_Append(missing, error));
    EXPECT_EQ(error, System_Text(ENOENT));
    EXPECT_FALSE(QFileInfo::exists(missing));
    ASSERT_TRUE(Append_To_File(missing, "one\r\n", error)) << error.toStdString();
    ASSERT_TRUE(Append_To_File(missing, "two\r\n", error)) << error.toStdString();
    EXPECT_TRUE(Opens_For_Append(missing, error));
    EXPECT_EQ(dir.Read(QStringLiteral("archive/M1.LAV")), "one\r\ntwo\r\n");
}

TEST(Regular_File, a_link_to_a_regular_file_is_read_through_but_never_written_through) {
    Temp_App_Dir dir;
    Language = 1;
    dir.Write(QStringLiteral("outside/C0400002.VRK"), "other order\r\n");
    const QByteArray folder = Native_Path(dir.Path(QStringLiteral("archive")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    ASSERT_TRUE(made.Link(Native_Path(dir.Path(QStringLiteral("outside/C0400002.VRK"))), folder + "/C0300001.VRK"));
    const QString path = Path_Text(folder + "/C0300001.VRK");
    Regular_File file;
    ASSERT_TRUE(file.Open(path)) << file.Error().toStdString();
    // The size is 13 bytes, the length of the target's "other order\r\n", so the read went through
    // the link.
    EXPECT_EQ(file.Size(), 13);
    QString error;
    // Writing through the link is refused with the same text by both helpers, and the target keeps
    // its bytes.
    EXPECT_FALSE(Append_To_File(path, "[051-X]\r\n", error));
    EXPECT_EQ(error, Get_Text(645));
    EXPECT_FALSE(Opens_For_Append(path, error));
    EXPECT_EQ(error, Get_Text(645));
    EXPECT_EQ(dir.Read(QStringLiteral("outside/C0400002.VRK")), "other order\r\n");
}

// A file with other names too (hard links: what a de-duplicating tool makes of two equal files) is
// read through, never appended to; replaced whole, its name gets a file of its own.
TEST(Regular_File, a_file_with_other_names_is_read_but_never_appended_to_and_a_replace_leaves_the_others_as_they_were) {
    Temp_App_Dir dir;
    Language = 1;
    dir.Write(QStringLiteral("outside/C0400002.VRK"), "other order\r\n");
    dir.Write(QStringLiteral("archive/.keep"), "");
    const QString other = dir.Path(QStringLiteral("outside/C0400002.VRK"));
    const QString path = dir.Path(QStringLiteral("archive/C0300001.VRK"));
    // This gives the same file a second name, so both names share one file with a link count of
    // two.
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    Regular_File file;
    ASSERT_TRUE(file.Open(path)) << file.Error().toStdString();
    EXPECT_EQ(file.Size(), 13);
    QString error;
    // Both append uses of Open_Regular give no descriptor (-1) and the other-names text, so no
    // write can reach the shared file.
    for (const File_Use use : {File_Use::Append, File_Use::Append_Existing}) {
        EXPECT_EQ(Open_Regular(path, use, error), -1);
        EXPECT_EQ(error, Other_Names_Text());
    }
    EXPECT_FALSE(Append_To_File(path, "[051-X]\r\n", error));
    EXPECT_EQ(error, Other_Names_Text());
    EXPECT_FALSE(Opens_For_Append(path, error));
    // Append_Refusal reports the same reason. Further down, an empty result from it marks a file
    // that may be appended to.
    EXPECT_EQ(Append_Refusal(path), Other_Names_Text());
    EXPECT_EQ(dir.Read(QStringLiteral("outside/C0400002.VRK")), "other order\r\n");

    // Replacing writes a new file under this name. The other name keeps the old bytes, and this
    // name no longer shares them.
    ASSERT_TRUE(Replace_File_Whole(path, "this order\r\n", error)) << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("archive/C0300001.VRK")), "this order\r\n");
    EXPECT_EQ(dir.Read(QStringLiteral("outside/C0400002.VRK")), "other order\r\n");
    // Its own file now: appended to as any other.
    EXPECT_TRUE(Append_Refusal(path).isEmpty());
    EXPECT_TRUE(Append_To_File(path, "more\r\n", error)) << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("archive/C0300001.VRK")), "this order\r\nmore\r\n");
    EXPECT_EQ(dir.Read(QStringLiteral("outside/C0400002.VRK")), "other order\r\n");
}

namespace {

// Runs `check` in a child process that sees no /proc (a mount namespace of its own, /proc covered
// by an empty folder). Its exit code: 0 passed, 1 failed, 77 when no such namespace can be made here.
int Run_Without_Proc(const std::function<bool()>& check) {
    // The fork keeps the namespace change and the covering mount confined to the child.
    const pid_t child = ::fork();
    // A failed fork counts as not runnable here, so the test skips rather than fails.
    if (child < 0) return 77;
    if (child == 0) {
        // A plain mount namespace needs privilege. The second try pairs it with a user namespace,
        // so an unprivileged run can still get one.
        const bool namespace_made = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        // Mounts are made private first, so the tmpfs laid over /proc stays inside the child's
        // namespace. If /proc/self/fd is still reachable afterward, the cover did not take, and
        // that also gives 77. _exit leaves without running exit handlers inherited from the
        // parent.
        if (!namespace_made || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        ::_exit(::access("/proc/self/fd", F_OK) == 0 ? 77 : check() ? 0 : 1);
    }
    int status = 0;
    // Waits again whenever a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal counts as failed (1).
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

TEST(Regular_File, without_proc_regular_files_still_open_and_nothing_else_does) {
    Temp_App_Dir dir;
    Language = 1;
    dir.Write("w/AB12.VRK", "line\r\n");
    const QByteArray fifo = QFile::encodeName(dir.Path("w/pipe.VRK"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    ASSERT_EQ(::symlink(fifo.constData(), QFile::encodeName(dir.Path("w/to-pipe.VRK")).constData()), 0);
    // The check runs in the child. What it returns reaches the parent only as the exit code, while
    // its appends are seen afterward through the shared folder.
    const int result = Run_Without_Proc([&] {
        QStringList lines;
        QString error;
        bool passed = Read_Text_Lines(dir.Path("w/AB12.VRK"), lines, error) && lines == QStringList{"line"};
        passed = passed && Append_To_File(dir.Path("w/AB12.VRK"), "more\r\n", error);
        // An append to a missing name must still create the file while /proc is hidden.
        passed = passed && Append_To_File(dir.Path("w/new.VRK"), "new\r\n", error);
        // Refused at once, never waited on.
        for (const char* name : {"w/pipe.VRK", "w/to-pipe.VRK"}) {
            // The pipe and the link to it must each fail at once with Get_Text(645), both when
            // read and when appended to.
            passed = passed && !Read_Text_Lines(dir.Path(name), lines, error) && error == Get_Text(645);
            passed = passed && !Append_To_File(dir.Path(name), "x\r\n", error) && error == Get_Text(645);
        }
        Regular_File device;
        return passed && !device.Open("/dev/null");
    });
    // A 77 from any set-up step means this environment cannot hide /proc.
    if (result == 77) GTEST_SKIP() << "no mount namespace without /proc can be made here (unshare refused)";
    EXPECT_EQ(result, 0);
    // The child's appends landed in the shared folder: the extra line and the new file are both
    // there.
    EXPECT_EQ(dir.Read("w/AB12.VRK"), QByteArray("line\r\nmore\r\n"));
    EXPECT_EQ(dir.Read("w/new.VRK"), QByteArray("new\r\n"));
}

}  // namespace regular_file_test

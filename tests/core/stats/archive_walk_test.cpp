/*
 * Tests the folder walk: List_Walk_Folder must yield entries in the upper-cased name order given
 * by Listing_Order_Less. Count_Files and Scan_Folder must follow links yet enter each real folder
 * once, so both report the same file count. Every link case is built fresh on one shared tree.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/stats/archive_walk.h"
#include "support/temp_folder.h"

namespace archive_walk_test {

namespace {

// Collects the names List_Walk_Folder passes to its callback, returning true for each entry.
QList<QByteArray> Listed(const QByteArray& folder) {
    QList<QByteArray> names;
    List_Walk_Folder(folder, [&](Walk_Entry, QByteArrayView name, const QByteArray&) {
        names << name.toByteArray();
        return true;
    });
    return names;
}

}  // namespace

TEST(Archive_Walk, a_folder_lists_its_entries_in_name_order_as_the_windows_file_systems_do) {
    // Names compared after upper-casing, code unit by code unit: "_" (5F) comes after the letters
    // and "a" with "A"; letters beyond ASCII by their upper case; names that are not UTF-8 by their
    // bytes; case-only twins by their bytes.
    const QList<QByteArray> expected = {
        "1.LAV",
        "a.LAV",
        "B.LAV",
        "Ba.LAV",
        "bB.LAV",
        "C.lav",
        "z.VRK",
        "_Z.VRK",
        "\xC3\x84.QD",   // "Ä" (C4)
        "\xC3\xA4.QD",   // "ä", upper-cased to C4 too
        "\xC3\xA9t\xC3\xA9.VRK",  // "été", upper-cased to "ÉTÉ": C9 54 ...
        "\xC9t\xE9.VRK",           // Windows-1252 "Été" is no UTF-8: its bytes C9 74 ...
        "\xE2\x82\xAC.VRK",       // "€" (20AC)
    };
    // Reversing and then swapping two entries gives an order that sorting has to undo in full.
    QList<QByteArray> shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[7]);
    std::sort(shuffled.begin(), shuffled.end(), [](const QByteArray& a, const QByteArray& b) { return Listing_Order_Less(a, b); });
    EXPECT_EQ(shuffled, expected);

    // A real folder lists them so, whatever order they were made in.
    Temp_Folder dir;
    const QByteArray folder = QFile::encodeName(dir.Path());
    // Files are made in reverse listing order, so a folder that simply returned creation order
    // would fail the comparison.
    for (qsizetype i = expected.size() - 1; i >= 0; --i) {
        const int fd = ::open((folder + '/' + expected[i]).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(Listed(folder), expected);
}

TEST(Archive_Walk, a_walk_follows_links_and_enters_each_real_folder_once) {
    Temp_Folder dir;
    const QByteArray root = QFile::encodeName(dir.Path());
    const auto folder = [&](const char* relative) { QDir().mkpath(QFile::decodeName(root + '/' + relative)); };
    const auto file = [&](const char* relative) {
        const int fd = ::open((root + '/' + relative).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    };
    const auto link = [&](const char* target, const char* relative) {
        ASSERT_EQ(::symlink((root + '/' + target).constData(), (root + '/' + relative).constData()), 0);
    };
    folder("archive/real");
    file("archive/real/A.LAV");
    folder("server/ward");
    file("server/ward/B.LAV");
    file("server/C.LAV");

    // Base tree: archive/real/A.LAV, server/ward/B.LAV and server/C.LAV, so a count of 3 means the
    // walk reached all of server through a link.
    const struct {
        const char* what;
        std::function<void()> make;
        int64_t files;
    } cases[] = {
        {"a link to a folder outside", [&] { link("server", "archive/share"); }, 3},
        {"two links to one folder", [&] { link("server", "archive/l1"); link("server", "archive/l2"); }, 3},
        {"a link to a folder also listed itself", [&] { link("archive/real", "archive/again"); }, 1},
        {"a loop back to the start", [&] { link("archive", "archive/real/up"); }, 1},
        {"a loop between two links", [&] { link("server", "archive/s"); link("archive", "server/ward/back"); }, 3},
        {"a link to a file", [&] { link("server/C.LAV", "archive/D.LAV"); }, 2},
        {"a dangling link", [&] { link("none", "archive/E.LAV"); }, 1},
    };
    // The case's links are made on the shared base tree and counted twice, by Count_Files and by
    // Scan_Folder with handlers, which must agree.
    for (const auto& c : cases) {
        // Every link name any case makes is removed first, so each case starts from the base tree;
        // unlinking a name that is not there has no effect.
        for (const char* name : {"archive/share", "archive/l1", "archive/l2", "archive/again", "archive/real/up",
                                 "archive/s", "server/ward/back", "archive/D.LAV", "archive/E.LAV"})
            ::unlink((root + '/' + name).constData());
        c.make();
        EXPECT_EQ(Count_Files(Statistics_Family::Washers, root + "/archive", true), c.files) << c.what;
        int64_t scanned = 0;
        Scan_Handlers handlers;
        handlers.Stopped = [] { return false; };
        handlers.Archive_File = [&](const QByteArray&, const QByteArray&) { ++scanned; };
        // A failed listing fails the test, so a dangling link must be skipped without breaking its
        // folder's listing.
        handlers.Listing_Failed = [&](const QByteArray& folder, const QString&) { ADD_FAILURE() << folder.constData(); };
        handlers.Entry_Handled = [] {};
        handlers.Sub_Folders_Bounded = [] {};
        Scan_Folder(Statistics_Family::Washers, root + "/archive", true, handlers);
        EXPECT_EQ(scanned, c.files) << c.what;
    }
}

}  // namespace archive_walk_test

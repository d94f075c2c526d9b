/*
 * Tests the archive search end to end on real temporary folders: name-pattern matching, how a
 * typed code becomes file specs, and the order, limits, link handling and abort points of the
 * work-order and set searches. Each test builds a Tree, installs a Scripted_Prompts to expect or
 * refuse messages, constructs a search with three optional callbacks, calls Run(code, start
 * folder, with sub folders), then inspects Found_Files or Found_File. The first callback takes no
 * arguments and is where tests call Abort. The second receives a folder or the file being read,
 * and the third receives each listed hit.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/scrambler.h"
#include "core/common/native_paths.h"
#include "core/stats/archive_search.h"
#include "core/stats/name_pattern.h"
#include "support/byte_named_files.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace archive_search_test {

namespace {

// Exact texts the scripted prompts expect when a search reaches its file and sub-folder limits;
// any difference makes Expect_Message fail.
const QString kFiles_Limit = QStringLiteral("(Search_File) - ONLY 2000 FILES ARE ALLOWED ...");
const QString kFolders_Limit = QStringLiteral("(Search_File) - ONLY 1000 SUB FOLDERS ARE ALLOWED ...");

// Builds file trees under one temporary folder that lives as long as the Tree; every path is given
// relative to that root.
class Tree {
public:
    Tree() { EXPECT_TRUE(dir_.Valid()); }
    QString Root() const { return dir_.Path(); }
    QString Path(const QString& relative) const { return dir_.Path() + u'/' + relative; }
    // Creates any missing parent folders first, so a name like "Archive/sub/W0815.VRK" works in
    // one call; a failed open stops only this helper, through ASSERT_TRUE's early return.
    void File(const QString& relative, const QByteArray& bytes = {}) const {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void Folder(const QString& relative) const { QDir().mkpath(Path(relative)); }

private:
    Temp_Folder dir_;
};

// Archive lines as the writers store them: every non-empty line scrambled, CR LF after each.
QByteArray Stored(const QList<QByteArray>& lines) {
    QByteArray bytes;
    int key = 40;
    for (const QByteArray& line : lines) {
        bytes += Scramble_Line(line, key);
        bytes += "\r\n";
        key = key == 120 ? 40 : key + 7;
    }
    return bytes;
}

// Cuts the root and its separator off each path, e.g. "<root>/Archive/A.VRK" becomes
// "Archive/A.VRK"; every path is expected to lie below root.
QStringList Relative(const QStringList& paths, const QString& root) {
    QStringList relative;
    for (const QString& path : paths) relative.append(path.mid(root.size() + 1));
    return relative;
}

}  // namespace

// Matching ignores case and covers the whole name: "*" takes zero or more characters ("ZZ.QD"
// matches "ZZ*.QD"), "?" exactly one, and brackets are literal characters, not a set.
TEST(Name_Pattern, matches_as_the_operator_types_it) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"W0815.VRK", "w0815.vrk", true},   {"w0815.vrk", "W0815.VRK", true},
        {"ZZ1234500012.QD", "ZZ*.QD", true}, {"AZZ1.QD", "ZZ*.QD", false},
        {"ZZ.QD", "ZZ*.QD", true},           {"A1.LAV", "A?.LAV", true},
        {"A12.LAV", "A?.LAV", false},        {"A.LAV", "A?.LAV", false},
        {"[X].VRK", "[X].VRK", true},        {"X.VRK", "[X].VRK", false},
        {"ab.VRK", "[ab].VRK", false},       {"AB.VRK.OLD", "AB.VRK", false},
        {"AB.VRK", "*", true},               {"A*B.VRK", "A*B.VRK", true},
        {"AXXB.VRK", "A*B*.VRK", true},      {"AB", "A**B", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matches_Name_Pattern(QString::fromLatin1(c.name), QString::fromLatin1(c.pattern)), c.matches)
            << c.name << " ~ " << c.pattern;
}

// A 55-character path stays whole; the 56-character one becomes "..." plus its last 52 characters,
// 55 in all.
TEST(Archive_Search, a_long_path_is_listed_by_its_last_52_characters) {
    const QString short_path(55, u'a');
    EXPECT_EQ(Listed_Path(short_path), short_path);
    const QString long_path = QString(4, u'x') + QString(52, u'b');
    EXPECT_EQ(Listed_Path(long_path), QStringLiteral("...") + QString(52, u'b'));
}

// A code without an extension becomes three specs in the order VRK, QD, LAV; a code that already
// has an extension is one spec, kept as typed, lower case included.
TEST(Archive_Search, a_typed_extension_makes_a_single_walk_with_the_code_as_typed) {
    EXPECT_EQ(Work_Order_File_Specs(QStringLiteral("W0815")),
              QStringList({"W0815.VRK", "W0815.QD", "W0815.LAV"}));
    for (const char* code : {"w0815.vrk", "ZZ1234500012.qd", "M77.LAV"})
        EXPECT_EQ(Work_Order_File_Specs(QString::fromLatin1(code)), QStringList(QString::fromLatin1(code)));
}

// The files cover a lower-case copy in a sub folder, a "~" with no suffix, a longer code and a
// neighbouring code, so each case shows which of them the typed pattern reaches.
TEST(Archive_Search, a_cycle_code_also_finds_the_network_attached_files_kept_aside_once_each) {
    Tree tree;
    for (const char* name : {"Archive/ZZ050500001.QD", "Archive/ZZ050500001~1.QD", "Archive/old/zz050500001~12.qd",
                             "Archive/ZZ050500001~.QD", "Archive/ZZ0505000011.QD", "Archive/ZZ050500002~1.QD"})
        tree.File(name);
    struct Case {
        const char* code;
        QStringList found;
    } cases[] = {
        {"ZZ050500001", {"Archive/ZZ050500001.QD", "Archive/ZZ050500001~.QD", "Archive/ZZ050500001~1.QD",
                         "Archive/old/zz050500001~12.qd"}},
        {"zz05050000?", {"Archive/ZZ050500001.QD", "Archive/ZZ050500001~.QD", "Archive/ZZ050500001~1.QD",
                         "Archive/old/zz050500001~12.qd", "Archive/ZZ050500002~1.QD"}},
        {"ZZ050500001*", {"Archive/ZZ050500001.QD", "Archive/ZZ050500001~.QD", "Archive/ZZ050500001~1.QD",
                          "Archive/ZZ0505000011.QD", "Archive/old/zz050500001~12.qd"}},
    };
    // A fresh search per case; the lists are sorted because only the set of hits is checked, and
    // comparing whole lists also shows that no file comes twice.
    for (const Case& c : cases) {
        Scripted_Prompts prompts;
        Work_Order_Search search({});
        search.Run(QString::fromLatin1(c.code), tree.Path("Archive"), true);
        QStringList found = Relative(search.Found_Files(), tree.Root());
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << c.code;
    }
    // For this code the QD kind gains a second spec with "~*", which is why "ZZ050500001~.QD" and
    // "~12.qd" are found above.
    EXPECT_EQ(Work_Order_File_Specs(QStringLiteral("ZZ050500001")),
              QStringList({"ZZ050500001.VRK", "ZZ050500001.QD", "ZZ050500001~*.QD", "ZZ050500001.LAV"}));
}

// Decoys: a file of another code, a hidden folder, a dot file and a folder whose name matches a
// spec; none of them may be listed.
TEST(Archive_Search, hits_come_per_kind_in_walk_order_below_a_start_folder_kept_in_its_case) {
    Tree tree;
    tree.File("Archive/W0815.LAV");
    tree.File("Archive/sub/W0815.VRK");
    tree.File("Archive/W0815.QD");
    tree.File("Archive/w0815.vrk");
    tree.File("Archive/W0816.VRK");
    tree.File("Archive/.hidden/W0815.VRK");
    tree.Folder("Archive/W0815.VRK.d");
    tree.File("Archive/.W0815.VRK");

    Scripted_Prompts prompts;
    QStringList shown;
    Work_Order_Search search({{}, {}, [&](const QString& path) { shown.append(path); }});
    search.Run(QStringLiteral("W0815"), tree.Path("Archive"), true);

    const QStringList found = Relative(search.Found_Files(), tree.Root());
    ASSERT_EQ(found.size(), 4);
    // Within the start folder the order is the listing's; the kinds come in turn.
    EXPECT_TRUE(found.mid(0, 2).contains("Archive/w0815.vrk"));
    EXPECT_TRUE(found.mid(0, 2).contains("Archive/sub/W0815.VRK"));
    // All VRK hits come before the QD and LAV ones. The start folder's own file comes before the
    // sub folder's even though "SUB" sorts ahead of "W0815.VRK" in listing order.
    EXPECT_EQ(found.indexOf("Archive/w0815.vrk") < found.indexOf("Archive/sub/W0815.VRK"), true);
    EXPECT_EQ(found[2], "Archive/W0815.QD");
    EXPECT_EQ(found[3], "Archive/W0815.LAV");
    EXPECT_EQ(shown, search.Found_Files());
}

TEST(Archive_Search, without_sub_folders_only_the_start_folder_is_searched) {
    Tree tree;
    tree.File("A.VRK");
    tree.File("deep/A.VRK");
    Scripted_Prompts prompts;
    Work_Order_Search search({});
    // The trailing separator on the start folder must not double up: the hit is expected as
    // Path("A.VRK"). The lower-case "a" still finds "A.VRK", and "deep" is not entered.
    search.Run(QStringLiteral("a"), tree.Root() + u'/', false);
    EXPECT_EQ(search.Found_Files(), QStringList(tree.Path("A.VRK")));
}

// "link" and "link2" both lead to "real", so its file is listed once, under the name that lists
// first; "real/loop" leads back to "start" and must end rather than recurse; "share" leads outside
// the tree and is searched.
TEST(Archive_Search, a_linked_folder_is_searched_once_and_a_loop_ends) {
    Tree tree;
    tree.File("real/A.VRK");
    tree.File("outside/B/A.VRK");
    tree.Folder("start");
    ASSERT_EQ(symlink(tree.Path("real").toLocal8Bit().constData(), tree.Path("start/link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink(tree.Path("real").toLocal8Bit().constData(), tree.Path("start/link2").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink(tree.Path("start").toLocal8Bit().constData(), tree.Path("real/loop").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink(tree.Path("outside/B").toLocal8Bit().constData(), tree.Path("start/share").toLocal8Bit().constData()), 0);
    Scripted_Prompts prompts;
    Work_Order_Search search({});
    search.Run(QStringLiteral("A.VRK"), tree.Path("start"), true);
    EXPECT_EQ(Relative(search.Found_Files(), tree.Root()), (QStringList{"start/link/A.VRK", "start/share/A.VRK"}));
    // A.VRK is empty, so the set search finds nothing; the test is that it returns at all despite
    // the loop.
    Set_Search set_search({});
    set_search.Run(QStringLiteral("SET0000000012"), tree.Path("start"), true);
    EXPECT_TRUE(set_search.Found_File().isEmpty());
}

// Folder and file names in single-byte encodings that are not valid UTF-8, made with raw byte
// paths so nothing re-encodes them.
TEST(Archive_Search, names_that_are_not_utf8_are_found_under_paths_that_open) {
    Tree tree;
    const QByteArray root = QFile::encodeName(tree.Root());
    const QByteArray folder = root + "/d\xE9p";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray holding = Stored({"[028-Sets]", "01 SET0000000012"});
    for (const QByteArray& name : {QByteArray("caf\xC9.VRK"), QByteArray("s\xE9t.VRK")}) {
        QFile file;
        // ::open on the byte path; QFile then adopts the descriptor and closes it when it goes out
        // of scope.
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(name.startsWith('s') ? holding : QByteArray());
    }
    Scripted_Prompts prompts;
    Work_Order_Search search({});
    search.Run(QStringLiteral("CAF*"), tree.Root(), true);
    ASSERT_EQ(search.Found_Files().size(), 1);
    // Native_Path must give back the exact bytes on disk, proving the found path opens again.
    EXPECT_EQ(Native_Path(search.Found_Files()[0]), folder + "/caf\xC9.VRK");

    Set_Search set_search({});
    set_search.Run(QStringLiteral("SET0000000012"), tree.Root(), true);
    EXPECT_EQ(Native_Path(set_search.Found_File()), folder + "/s\xE9t.VRK");
}

// For "/" the base is empty, so joining "/" + name yields "/name" rather than "//name"; for
// "/data/" the trailing separator is dropped.
TEST(Archive_Search, the_root_folder_joins_without_a_doubled_separator) {
    EXPECT_EQ(Search_Folder_Base(QStringLiteral("/")), QString());
    EXPECT_EQ(Search_Folder_Base(QStringLiteral("/data/")), QStringLiteral("/data"));
    Scripted_Prompts prompts;
    QStringList folders;
    Work_Order_Search search({{}, [&](const QString& folder) { folders.append(folder); }, {}});
    search.Run(QStringLiteral("no-such-code-anywhere-here"), QStringLiteral("/"), false);
    // The folder callback sees "/" three times, once for each spec of a code without an extension;
    // each walk covers only the start folder.
    EXPECT_EQ(folders, QStringList({"/", "/", "/"}));
}

// 1200 VRK plus 900 QD hits make 2100; the list stops at exactly 2000 and the limit message comes
// once, which prompts.Done confirms.
TEST(Archive_Search, exactly_2000_files_are_listed_with_one_message) {
    Tree tree;
    for (int i = 0; i < 1200; ++i) tree.File(QStringLiteral("a/ZZ%1.VRK").arg(i));
    for (int i = 0; i < 900; ++i) tree.File(QStringLiteral("b/ZZ%1.QD").arg(i));
    Scripted_Prompts prompts;
    prompts.Expect_Message(kFiles_Limit, Icon_Exclamation);
    Work_Order_Search search({});
    search.Run(QStringLiteral("ZZ*"), tree.Root(), true);
    EXPECT_EQ(search.Found_Files().size(), 2000);
    EXPECT_TRUE(prompts.Done());
}

// Names are created in reverse so creation order cannot pass for name order: 1001 "ZZa" names then
// 1000 "ZZ_" names, 2001 in all.
TEST(Archive_Search, the_2000_files_listed_are_the_first_in_name_order) {
    Tree tree;
    // Upper-cased, "ZZA..." comes before "ZZ_..." (41 before 5F); by bytes "ZZa..." would come after.
    QStringList expected;
    for (int i = 0; i < 1001; ++i) expected << QStringLiteral("ZZa%1.VRK").arg(i, 4, 10, QChar(u'0'));
    for (int i = 0; i < 1000; ++i) expected << QStringLiteral("ZZ_%1.VRK").arg(i, 4, 10, QChar(u'0'));
    for (qsizetype i = expected.size() - 1; i >= 0; --i) tree.File(expected[i]);
    // The last name in listing order, "ZZ_0999.VRK", is the one beyond the limit of 2000.
    expected.removeLast();
    Scripted_Prompts prompts;
    prompts.Expect_Message(kFiles_Limit, Icon_Exclamation);
    Work_Order_Search search({});
    search.Run(QStringLiteral("ZZ*.VRK"), tree.Root(), false);
    EXPECT_EQ(Relative(search.Found_Files(), tree.Root()), expected);
    EXPECT_TRUE(prompts.Done());
}

// Each sub folder holds one hit, so 1000 hits come back either way. The same warning appears at
// exactly 1000 sub folders and at 1001, where one folder goes unsearched.
TEST(Archive_Search, a_folder_of_exactly_1000_sub_folders_warns_and_1001_searches_only_1000) {
    for (int count : {1000, 1001}) {
        Tree tree;
        for (int i = 0; i < count; ++i) tree.File(QStringLiteral("s%1/X.LAV").arg(i));
        Scripted_Prompts prompts;
        prompts.Expect_Message(kFolders_Limit, Icon_Exclamation);
        Work_Order_Search search({});
        search.Run(QStringLiteral("X.LAV"), tree.Root(), true);
        EXPECT_EQ(search.Found_Files().size(), 1000) << count;
        EXPECT_TRUE(prompts.Done());
    }
}

TEST(Archive_Search, an_abort_ends_the_walk_at_the_next_folder) {
    Tree tree;
    tree.File("A.VRK");
    for (int i = 0; i < 5; ++i) tree.File(QStringLiteral("s%1/A.VRK").arg(i));
    Scripted_Prompts prompts;
    Work_Order_Search* running = nullptr;
    int folders = 0;
    Work_Order_Search search({[&] {
                                  // The second call stops the walk: only the start folder's own
                                  // A.VRK is listed and none of the five sub folders.
                                  if (++folders == 2) running->Abort();
                              },
                              {},
                              {}});
    running = &search;
    search.Run(QStringLiteral("A"), tree.Root(), true);
    EXPECT_TRUE(search.Aborted());
    EXPECT_EQ(search.Found_Files(), QStringList(tree.Path("A.VRK")));
}

// The search takes only the first line after a "[028-Sets]" line, and that line must start with
// "01 " and hold the code in the same case. A later "[028-Sets]" section is checked again, and an
// empty or missing file holds nothing.
TEST(Set_Search, the_line_after_a_set_section_line_is_searched_for_the_code) {
    Tree tree;
    const QByteArray code = "SET0000000012";
    const struct {
        const char* name;
        QList<QByteArray> lines;
        bool holds;
    } cases[] = {
        {"among.VRK", {"[027-Other]", "01 x", "[028-Sets]", "01 SET0000000011 SET0000000012 X"}, true},
        {"lower.VRK", {"[028-Sets]", "01 set0000000012"}, false},
        {"second.VRK", {"[028-Sets]", "01 OTHER", "01 SET0000000012"}, false},
        {"not01.VRK", {"[028-Sets]", "02 SET0000000012"}, false},
        {"later.VRK", {"[028-Sets]", "01 A", "[050-Data]", "[028-Sets]", "01 SET0000000012"}, true},
        {"nosection.VRK", {"[027-Sets]", "01 SET0000000012"}, false},
        {"empty.VRK", {}, false},
    };
    for (const auto& c : cases) {
        // Each case is stored scrambled like a real archive, so File_Holds_Set_Code has to
        // unscramble to succeed.
        tree.File(QString::fromLatin1(c.name), Stored(c.lines));
        EXPECT_EQ(File_Holds_Set_Code(tree.Path(QString::fromLatin1(c.name)), code), c.holds) << c.name;
    }
    EXPECT_FALSE(File_Holds_Set_Code(tree.Path("missing.VRK"), code));
}

// Every file holds the code, but QD and LAV files are never accepted, and the walk stops at the
// first VRK that holds it.
TEST(Set_Search, the_walk_stops_at_the_first_file_and_reads_only_sterilizer_files) {
    Tree tree;
    const QByteArray holding = Stored({"[028-Sets]", "01 SET0000000012"});
    tree.File("a/W1.QD", holding);
    tree.File("a/W1.LAV", holding);
    tree.File("b/W2.VRK", holding);
    tree.File("c/W3.VRK", holding);
    Scripted_Prompts prompts;
    QStringList read;
    Set_Search search({{},
                       [&](const QString& current) {
                           // Only VRK names are recorded. A list equal to the found file means
                           // exactly one VRK was opened, so c/W3.VRK was never read.
                           if (current.endsWith(QLatin1String(".VRK"))) read.append(current);
                       },
                       {}});
    search.Run(QStringLiteral("SET0000000012"), tree.Root(), true);
    ASSERT_FALSE(search.Found_File().isEmpty());
    EXPECT_EQ(read, QStringList(search.Found_File()));
    EXPECT_TRUE(search.Found_File().endsWith(QLatin1String(".VRK")));
}

TEST(Set_Search, an_abort_before_a_file_reads_no_further_file) {
    Tree tree;
    tree.File("A.VRK", Stored({"[028-Sets]", "01 NONE"}));
    tree.File("B.VRK", Stored({"[028-Sets]", "01 NONE"}));
    Scripted_Prompts prompts;
    Set_Search* running = nullptr;
    int calls = 0;
    QStringList read;
    Set_Search search({[&] {
                           // The third call aborts after A.VRK has been read, and before B.VRK is.
                           if (++calls == 3) running->Abort();
                       },
                       [&](const QString& current) { read.append(current); },
                       {}});
    running = &search;
    search.Run(QStringLiteral("SET0000000012"), tree.Root(), false);
    EXPECT_TRUE(search.Aborted());
    EXPECT_EQ(read.size(), 1);
    EXPECT_TRUE(search.Found_File().isEmpty());
}

TEST(Set_Search, a_huge_line_holds_neither_the_search_nor_its_abort) {
    Tree tree;
    // A set line that goes on for 1 GB (zeros past its first bytes, a sparse file: long enough
    // that reading it takes more than the reader's interval between questions) before a second set
    // section, then a file holding the code after it in name order.
    tree.File("A.VRK", Stored({"[028-Sets]", "01 SET0000000011"}).chopped(2));
    {
        QFile file(tree.Path("A.VRK"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(qint64(1) << 30));
        ASSERT_TRUE(file.seek(file.size()));
        file.write("\r\n" + Stored({"[028-Sets]", "01 SET0000000013"}));
    }
    tree.File("B.VRK", Stored({"[028-Sets]", "01 SET0000000012"}));
    Scripted_Prompts prompts;
    // Counted, not timed: the window's events are let in while the long line is passed over (the
    // reader asks at its interval), and the search goes on to the next file.
    bool reading_a = false;
    int asked_in_a = 0;
    // asked_in_a counts calls of the first callback while A.VRK is the current file; reading_a
    // switches when the second callback reports a new file.
    Set_Search search({[&] { asked_in_a += reading_a; },
                       [&](const QString& current) { reading_a = current.endsWith(QLatin1String("A.VRK")); },
                       {}});
    search.Run(QStringLiteral("SET0000000012"), tree.Root(), false);
    // At least two questions arrive during A: at least one from the reader passing over the long
    // line, plus the search's own look before B, which is asked while reading_a is still true.
    EXPECT_GE(asked_in_a, 2) << "one is the search's own look before B";
    EXPECT_EQ(search.Found_File(), tree.Path("B.VRK"));

    // Abort pressed at the first question while the long file is read, in a search for the code
    // past its long line: that question ends the file (a reader going on would ask again, and find
    // the code), and B is never read.
    QStringList shown;
    int asked_before_abort = 0, asked_after_abort = 0;
    Set_Search* running = nullptr;
    Set_Search aborted({[&] {
                            if (running->Aborted()) {
                                ++asked_after_abort;
                            } else if (reading_a) {
                                ++asked_before_abort;
                                running->Abort();
                            }
                        },
                        [&](const QString& current) {
                            shown << current;
                            reading_a = current.endsWith(QLatin1String("A.VRK"));
                        },
                        {}});
    running = &aborted;
    reading_a = false;
    // The code searched here is the one in A's second section, past the long line, so finding it
    // would mean the reader kept going after the abort.
    aborted.Run(QStringLiteral("SET0000000013"), tree.Root(), false);
    EXPECT_EQ(asked_before_abort, 1);
    EXPECT_EQ(asked_after_abort, 1) << "only the search's own look before the next file";
    EXPECT_EQ(shown, QStringList{tree.Path("A.VRK")});
    EXPECT_TRUE(aborted.Found_File().isEmpty());
}

TEST(Set_Search, names_that_become_pipes_after_the_listing_hold_neither_the_search_nor_its_abort) {
    // Between the listing and the reading a file is replaced by a pipe and a link is retargeted to
    // one, as another program may do on a share: a blocking open would wait there for good.
    Tree tree;
    // The pipe's name starts with a dot, so it is never listed itself and is reached only through
    // the swapped link.
    const QByteArray none = Stored({"[028-Sets]", "01 NONE"});
    const QByteArray root = Native_Path(tree.Root());
    Byte_Named_Files made;
    ASSERT_TRUE(made.Fifo(root + "/.pipe"));  // hidden: never listed itself
    tree.File("A.VRK", none);
    tree.File("Z.VRK", Stored({"[028-Sets]", "01 SET0000000012"}));
    // restore puts B.VRK back as a plain file and L.VRK back as a link to A.VRK, undoing the swaps
    // made during the previous run.
    const auto restore = [&] {
        QFile::remove(tree.Path("B.VRK"));
        tree.File("B.VRK", none);
        ASSERT_TRUE(made.Swap_In_Link(root + "/A.VRK", root + "/L.VRK"));
    };
    restore();
    Scripted_Prompts prompts;
    Set_Search* running = nullptr;
    bool abort_at_pipe = false;
    QStringList read;
    Set_Search search({{},
                       [&](const QString& current) {
                           read.append(QFileInfo(current).fileName());
                           if (current.endsWith(QLatin1String("/B.VRK"))) {
                               EXPECT_TRUE(made.Swap_In_Fifo(root + "/B.VRK"));
                               if (abort_at_pipe) running->Abort();
                           }
                           if (current.endsWith(QLatin1String("/L.VRK"))) {
                               EXPECT_TRUE(made.Swap_In_Link(root + "/.pipe", root + "/L.VRK"));
                           }
                       },
                       {}});
    running = &search;
    search.Run(QStringLiteral("SET0000000012"), tree.Root(), false);
    // Neither pipe holds the walk up: every listed name is read in order and the code is found in
    // Z.VRK.
    EXPECT_EQ(read, (QStringList{"A.VRK", "B.VRK", "L.VRK", "Z.VRK"}));
    EXPECT_EQ(search.Found_File(), tree.Path("Z.VRK"));

    restore();
    read.clear();
    abort_at_pipe = true;
    // Second run: the abort is set while B.VRK is already a pipe, so the search must return
    // aborted without blocking and without reaching L.VRK or Z.VRK.
    search.Run(QStringLiteral("SET0000000012"), tree.Root(), false);
    EXPECT_TRUE(search.Aborted());
    EXPECT_EQ(read, (QStringList{"A.VRK", "B.VRK"}));
    EXPECT_TRUE(search.Found_File().isEmpty());
}

}  // namespace archive_search_test

/*
 * Checks the text-file helpers. They split on every kind of line end, choose the decoding by
 * byte-order mark, and read large files block by block with an optional cut for long lines. They
 * also write files in ways that must leave the old contents whole when the write fails.
 * File_Size_Limit makes writes fail partway, and Set_Folder_Sync_Failure makes the folder sync
 * after a rename fail. Remove_Leftover_Temporaries is checked on which prefixed names and file
 * kinds it removes or keeps.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/code_page.h"
#include "core/common/text_file.h"
#include "support/file_size_limit.h"
#include "support/temp_app_dir.h"

namespace text_file_test {

// A CR, an LF or a CRLF each end one line, and a final line end adds no empty line after it. So
// "\r\n" alone is one empty line, while "a\n\r\nb" is a, an empty line, then b.
TEST(TextFile, split_lines_accepts_every_line_end) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split_Lines(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(TextFile, a_bom_file_reads_as_utf8_and_a_plain_one_as_ansi) {
    Temp_App_Dir dir;
    // The same text is written twice: once as UTF-8 behind a byte-order mark, once as the single
    // Windows-1252 byte. Both must decode to the degree sign, and the mark must not reach the
    // first line.
    dir.Write("bom.ini", "\xEF\xBB\xBF[S]\n134\xC2\xB0" "C\n");
    dir.Write("ansi.ini", "[S]\r\n134\xB0" "C\r\n");
    QStringList bom, ansi;
    QString error;
    ASSERT_TRUE(Read_Text_Lines(dir.Path("bom.ini"), bom, error));
    ASSERT_TRUE(Read_Text_Lines(dir.Path("ansi.ini"), ansi, error));
    EXPECT_EQ(bom, ansi);
    EXPECT_EQ(ansi.value(1), QStringLiteral("134\u00B0C"));
    EXPECT_FALSE(Read_Text_Lines(dir.Path("missing.ini"), ansi, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFile, lines_read_a_block_at_a_time_are_the_lines_split_whole_and_a_long_one_keeps_its_ends) {
    // Line ends on and across the reader's 64 KiB block boundary, and the Windows-1252 bytes 0x80-0x9F.
    const auto filled = [](qsizetype size, char c) { return QByteArray(size, c); };
    // The block boundary falls at 65,536. With 65,535 a's, the CR is the block's last byte and its
    // LF the first byte of the next block. With 65,534 a's, the CRLF ends exactly at the boundary.
    // The CR-then-CRLF case puts a lone CR before a split pair. With 65,536 a's, an LF comes first
    // in the next block.
    const QByteArray cases[] = {
        filled(65535, 'a') + "\r\nb\r\n",
        filled(65534, 'a') + "\r\nb",
        filled(65535, 'a') + "\r\r\nb\n",
        filled(65536, 'a') + "\nb\r",
        filled(100, 'a') + "\x80\x9F\x81 \xB0\r\n" + filled(200000, 'c') + "\r\n\r\nend",
    };
    for (const QByteArray& bytes : cases) {
        Temp_App_Dir dir;
        dir.Write("lines.ini", bytes);
        QStringList lines;
        QString error;
        ASSERT_TRUE(Read_Text_Lines(dir.Path("lines.ini"), lines, error));
        QStringList expected;
        // The expected lines come from splitting the whole file at once and decoding each line as
        // ANSI, so block reading must change nothing.
        for (const QByteArray& line : Split_Lines(bytes)) expected << From_Ansi(line);
        EXPECT_EQ(lines, expected) << bytes.right(40).toStdString();
    }
    Temp_App_Dir dir;
    dir.Write("long.ini", "[S]\r\n" + filled(40, 'h') + filled(300000, 'x') + filled(40, 't') + "\r\nnext");
    QList<Text_Line> lines;
    QString error;
    // With a 1,000-character limit, the 300,080-character line comes back cut. It keeps its first
    // 500 characters (40 h, 460 x) and its last 500 (460 x, 40 t), and only that line has Cut set.
    ASSERT_TRUE(Read_Text_Lines(dir.Path("long.ini"), 1000, [&](Text_Line line) { lines.append(line); }, error));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines[0].Cut);
    EXPECT_TRUE(lines[1].Cut);
    EXPECT_EQ(lines[1].Text, QString(40, u'h') + QString(460, u'x') + QString(460, u'x') + QString(40, u't'));
    EXPECT_EQ(lines[2].Text, QStringLiteral("next"));
    EXPECT_FALSE(lines[2].Cut);
}

TEST(TextFile, an_atomic_write_that_fails_leaves_the_old_file_whole) {
    Temp_App_Dir dir;
    dir.Write("PREFERENCES.INI", "[Text Printer]\r\nOld\r\n\r\n");
    QString error;
    {
        // Under an 8-byte limit the 100-byte write fails. The old file must survive unchanged,
        // with no temporary left beside it.
        File_Size_Limit limit(8);
        EXPECT_FALSE(Write_File_Atomically(dir.Path("PREFERENCES.INI"), QByteArray(100, 'x'), error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.Read("PREFERENCES.INI"), QByteArray("[Text Printer]\r\nOld\r\n\r\n"));
    EXPECT_EQ(QDir(dir.Path("")).entryList(QDir::Files), QStringList{"PREFERENCES.INI"});

    EXPECT_TRUE(Write_File_Atomically(dir.Path("PREFERENCES.INI"), "new\r\n", error));
    EXPECT_EQ(dir.Read("PREFERENCES.INI"), QByteArray("new\r\n"));
}

TEST(TextFile, a_failed_append_leaves_the_file_byte_identical) {
    Temp_App_Dir dir;
    const QByteArray before("line 1\r\nline 2\r\n");
    dir.Write("A.LAV", before);
    QString error;
    {
        // The limit leaves room for 4 of the 64 bytes, yet the file must still end up byte for
        // byte as before.
        File_Size_Limit limit(before.size() + 4);
        EXPECT_FALSE(Append_To_File(dir.Path("A.LAV"), QByteArray(64, 'y'), error));
    }
    EXPECT_EQ(dir.Read("A.LAV"), before);
    // The limit ended with its scope, and a normal append works again.
    EXPECT_TRUE(Append_To_File(dir.Path("A.LAV"), "line 3\r\n", error));
    EXPECT_EQ(dir.Read("A.LAV"), before + "line 3\r\n");
}

TEST(TextFile, an_append_starts_on_a_line_of_its_own_whatever_the_file_ends_with) {
    Temp_App_Dir dir;
    struct Case {
        QByteArray before, after;
    } cases[] = {
        {"", "x\r\n"},
        {"a\r\n", "a\r\nx\r\n"},
        {"a\n", "a\nx\r\n"},
        // A tear between CR and LF: its LF comes first, so no lone CR stands before the append.
        {"a\r", "a\r\nx\r\n"},
        {"a", "a\r\nx\r\n"},
        {"a\r\nb", "a\r\nb\r\nx\r\n"},
    };
    // The same file is rewritten for each case before appending.
    for (const Case& c : cases) {
        dir.Write("f.VRK", c.before);
        QString error;
        ASSERT_TRUE(Append_To_File(dir.Path("f.VRK"), "x\r\n", error)) << error.toStdString();
        EXPECT_EQ(dir.Read("f.VRK"), c.after) << c.before.toStdString();
    }
}

TEST(TextFile, a_failed_append_is_cut_back_to_the_earlier_length_line_end_included) {
    Temp_App_Dir dir;
    dir.Write("f.VRK", "torn");
    QString error;
    {
        File_Size_Limit full_disk(8);
        // "torn" has no line end, so the append first needs one. With only 8 bytes allowed it
        // fails, and the file is cut back to its 4 bytes, which removes that added line end too.
        EXPECT_FALSE(Append_To_File(dir.Path("f.VRK"), "0123456789\r\n", error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.Read("f.VRK"), QByteArray("torn"));
}

TEST(TextFile, a_replaced_file_keeps_its_permissions_and_leaves_no_temporary_behind) {
    Temp_App_Dir dir;
    dir.Write("w/ZZ.VRK", "old");
    // The file gets owner read-write and group read, and the replacement, a new file, must carry
    // the same bits.
    QFile::setPermissions(dir.Path("w/ZZ.VRK"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QFileDevice::Permissions permissions = QFile::permissions(dir.Path("w/ZZ.VRK"));
    QString error;
    ASSERT_TRUE(Replace_File_Whole(dir.Path("w/ZZ.VRK"), "new", error)) << error.toStdString();
    EXPECT_EQ(dir.Read("w/ZZ.VRK"), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(dir.Path("w/ZZ.VRK")), permissions);
    // Hidden entries are listed too, so a leftover temporary would show up here.
    EXPECT_EQ(QDir(dir.Path("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ZZ.VRK"});
    // A full disk: the earlier file stays, no temporary is left.
    {
        // A 1-byte limit makes the new write fail. The old contents and the folder listing stay as
        // they were.
        File_Size_Limit full_disk(1);
        EXPECT_FALSE(Replace_File_Whole(dir.Path("w/ZZ.VRK"), "newer", error));
    }
    EXPECT_EQ(dir.Read("w/ZZ.VRK"), QByteArray("new"));
    EXPECT_EQ(QDir(dir.Path("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ZZ.VRK"});
}


TEST(TextFile, a_stop_in_a_whole_file_replace_leaves_a_temporary_that_only_its_own_name_and_no_writer_lets_go) {
    Temp_App_Dir dir;
    dir.Write("w/outside.txt", "outside\r\n");
    // These are two regular files whose names carry the temporary prefix with a short suffix, and
    // both must be removed.
    const QStringList leftovers{".vorandel-write-3f9k2a", ".vorandel-write-0"};
    // Names the program never gives, and what is not a regular file, stay.
    const QStringList kept{".vorandel-write-", ".vorandel-write-ABC", ".vorandel-write-x.VRK", ".vorandel-writer-1",
                           "vorandel-write-1", "ZZ0042.VRK"};
    for (const QString& name : leftovers + kept) dir.Write("w/" + name, "half");
    // A link, a pipe and a folder under prefixed names must all stay, and the link's target must
    // keep its bytes.
    ASSERT_EQ(::symlink("outside.txt", QFile::encodeName(dir.Path("w/.vorandel-write-link")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.Path("w/.vorandel-write-fifo")).constData(), 0644), 0);
    QDir().mkpath(dir.Path("w/.vorandel-write-dir"));
    // A replace under way holds its temporary file (each open of a file locks apart, as another
    // process's would).
    dir.Write("w/.vorandel-write-busy", "being written");
    const int writer = ::open(QFile::encodeName(dir.Path("w/.vorandel-write-busy")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The lock is held until the cleanup has run, and the locked file must then still be there.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    // The return value is the number removed, which is only the two leftovers.
    EXPECT_EQ(Remove_Leftover_Temporaries(dir.Path("w")), leftovers.size());
    ::close(writer);
    const QStringList left = QDir(dir.Path("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : leftovers) EXPECT_FALSE(left.contains(name)) << name.toStdString();
    for (const QString& name : kept + QStringList{".vorandel-write-link", ".vorandel-write-fifo", ".vorandel-write-dir",
                                                  ".vorandel-write-busy", "outside.txt"})
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
    EXPECT_EQ(dir.Read("w/outside.txt"), "outside\r\n");
}

TEST(TextFile, a_file_renamed_into_place_is_replaced_though_its_folder_sync_fails_after) {
    Temp_App_Dir dir;
    dir.Write("w/ZZ.VRK", "old");
    QString error;
    // The folder sync fails with EIO and is reset before any expectation runs, so later tests see
    // normal syncing.
    Set_Folder_Sync_Failure(EIO);
    const bool replaced = Replace_File_Whole(dir.Path("w/ZZ.VRK"), "new", error);
    Set_Folder_Sync_Failure(0);
    // The rename has already happened, so the call succeeds and the new bytes are in place. The
    // error text still names the folder.
    EXPECT_TRUE(replaced);
    EXPECT_EQ(dir.Read("w/ZZ.VRK"), QByteArray("new"));
    // Told all the same, naming the folder whose entry may not be on disk.
    EXPECT_EQ(error, Failure_Naming(QFileInfo(dir.Path("w/ZZ.VRK")).absolutePath(), QString::fromLocal8Bit(std::strerror(EIO))));
}

}  // namespace text_file_test

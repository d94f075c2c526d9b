#include <gtest/gtest.h>

#include <QFile>
#include <QDir>

#include "core/common/text_file.h"
#include "support/file_size_limit.h"
#include "support/temp_app_dir.h"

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

TEST(TextFile, an_atomic_write_that_fails_leaves_the_old_file_whole) {
    Temp_App_Dir dir;
    dir.Write("PREFERENCES.INI", "[Text Printer]\r\nOld\r\n\r\n");
    QString error;
    {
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
        File_Size_Limit limit(before.size() + 4);
        EXPECT_FALSE(Append_To_File(dir.Path("A.LAV"), QByteArray(64, 'y'), error));
    }
    EXPECT_EQ(dir.Read("A.LAV"), before);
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
        {"a\r", "a\rx\r\n"},
        {"a", "a\r\nx\r\n"},
        {"a\r\nb", "a\r\nb\r\nx\r\n"},
    };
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
        EXPECT_FALSE(Append_To_File(dir.Path("f.VRK"), "0123456789\r\n", error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.Read("f.VRK"), QByteArray("torn"));
}

TEST(TextFile, a_replaced_file_keeps_its_permissions_and_leaves_no_temporary_behind) {
    Temp_App_Dir dir;
    dir.Write("w/ZZ.VRK", "old");
    QFile::setPermissions(dir.Path("w/ZZ.VRK"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QFileDevice::Permissions permissions = QFile::permissions(dir.Path("w/ZZ.VRK"));
    QString error;
    ASSERT_TRUE(Replace_File_Whole(dir.Path("w/ZZ.VRK"), "new", error)) << error.toStdString();
    EXPECT_EQ(dir.Read("w/ZZ.VRK"), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(dir.Path("w/ZZ.VRK")), permissions);
    EXPECT_EQ(QDir(dir.Path("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ZZ.VRK"});
    // A full disk: the earlier file stays, no temporary is left.
    {
        File_Size_Limit full_disk(1);
        EXPECT_FALSE(Replace_File_Whole(dir.Path("w/ZZ.VRK"), "newer", error));
    }
    EXPECT_EQ(dir.Read("w/ZZ.VRK"), QByteArray("new"));
    EXPECT_EQ(QDir(dir.Path("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ZZ.VRK"});
}

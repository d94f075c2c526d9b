/*
 * Checks how archive paths are made and guarded. A machine kind and a work-order code become a
 * file under the global Commesse_Directory, and names with path parts or control characters are
 * refused. Exact ZZ and MM codes are told apart and their files deleted, and files are found
 * ignoring case. Any code is escaped into a reversible name for UNSAVED, cut to fit with a hash,
 * and a file set aside gets and loses a "~n" mark. Tests that build paths set Commesse_Directory
 * themselves inside a Temp_App_Dir.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/archive/archive_paths.h"
#include "core/common/code_page.h"
#include "core/settings/settings.h"
#include "support/paired_timing.h"
#include "support/temp_app_dir.h"

namespace archive_paths_test {

namespace {

// Names that must neither pass Is_Plain_Base_Name nor give a path for any kind: parent steps,
// either separator, an empty name, a drive prefix, an embedded NUL (the length 3 keeps it in the
// string), control characters, a lone "." or "..", and an absolute path.
const QString kHostile[] = {
    QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("C:x"), QString::fromUtf16(u"A\0B", 3),
    QStringLiteral("a\\b"), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("AB\x01"),
    QStringLiteral("AB\n12"), QStringLiteral("ZZ/../../x"), QStringLiteral("/etc/passwd"),
};

// A name of UNSAVED read back into bytes: "%" and two hex digits give one byte.
QByteArray Decoded(const QString& name) {
    // Bytes are rebuilt one character at a time, so the result can be compared with the byte code
    // the test case started from.
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A plain character goes back through To_Ansi, the reverse of the From_Ansi each case uses
        // to make its code.
        if (name[i] != u'%') {
            bytes += To_Ansi(QString(name[i]));
            continue;
        }
        // The two hex digits give the byte and i skips them, so with the loop's own step the next
        // pass starts after the escape: in "W01%2F0001" the "%" at 3 reads "2F", byte 47, and the
        // next character read is the "0" at 6.
        bytes += static_cast<char>(name.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    return bytes;
}

}  // namespace

TEST(Archive_Paths, file_names_of_every_machine_kind) {
    Temp_App_Dir app;
    Commesse_Directory = QStringLiteral("/srv/commesse");
    // Each kind's extension is appended to the bare code under the archive folder.
    EXPECT_EQ(Archive_File_Path(Archive_Kind::Sterilizer_Work_Order, "AB12"), QStringLiteral("/srv/commesse/AB12.VRK"));
    EXPECT_EQ(Archive_File_Path(Archive_Kind::Washer_Work_Order, "W7"), QStringLiteral("/srv/commesse/W7.LAV"));
    // QD_File_Base_Name puts "ZZ" in front, pads the first number to four digits and the second to
    // five; a first number longer than four digits, "12345", is kept whole.
    EXPECT_EQ(QD_File_Base_Name("7", 57), QStringLiteral("ZZ000700057"));
    EXPECT_EQ(QD_File_Base_Name("12345", 57), QStringLiteral("ZZ1234500057"));
    EXPECT_EQ(Archive_File_Path(Archive_Kind::QD_Cycle, QD_File_Base_Name("7", 57)),
              QStringLiteral("/srv/commesse/ZZ000700057.QD"));
    // A folder given with a trailing slash still yields a single separator.
    Commesse_Directory = QStringLiteral("/srv/commesse/");
    EXPECT_EQ(Archive_File_Path(Archive_Kind::Washer_Work_Order, "W7"), QStringLiteral("/srv/commesse/W7.LAV"));
    // Dots inside a code reach no other folder: such a work order keeps its file.
    EXPECT_EQ(Archive_File_Path(Archive_Kind::Sterilizer_Work_Order, "AB..12"),
              QStringLiteral("/srv/commesse/AB..12.VRK"));
}

TEST(Archive_Paths, hostile_names_and_an_empty_archive_folder_name_no_file) {
    Temp_App_Dir app;
    Commesse_Directory = QStringLiteral("/srv/commesse");
    for (const QString& name : kHostile) {
        EXPECT_FALSE(Is_Plain_Base_Name(name)) << name.toStdString();
        // A refused name gives no path for any of the three kinds, so no caller can reach a file
        // with it.
        for (Archive_Kind kind : {Archive_Kind::Sterilizer_Work_Order, Archive_Kind::Washer_Work_Order, Archive_Kind::QD_Cycle})
            EXPECT_FALSE(Archive_File_Path(kind, name)) << name.toStdString();
    }
    // Padding does not clean a code: "../7" still leads to a refused path.
    EXPECT_FALSE(Archive_File_Path(Archive_Kind::QD_Cycle, QD_File_Base_Name("../7", 57)));
    // Lower case, a hyphen, an inner space and an inner dot are all plain.
    for (const char* plain : {"AB12", "zz0042", "ZZ0007-00057", "W 12", "1.2"}) EXPECT_TRUE(Is_Plain_Base_Name(plain)) << plain;

    Commesse_Directory.clear();  // never the root folder
    EXPECT_FALSE(Archive_File_Path(Archive_Kind::Sterilizer_Work_Order, "AB12"));
}

// Only "ZZ" in upper case marks a sterilizer code and only "MM" in upper case a washer code; the
// other machine's prefix does not count.
TEST(Archive_Paths, only_exact_zz_and_mm_codes_mark_a_cycle_without_work_order) {
    EXPECT_TRUE(Is_No_Work_Order_Code(Archive_Kind::Sterilizer_Work_Order, "ZZ0042"));
    EXPECT_FALSE(Is_No_Work_Order_Code(Archive_Kind::Sterilizer_Work_Order, "zz0042"));
    EXPECT_FALSE(Is_No_Work_Order_Code(Archive_Kind::Sterilizer_Work_Order, "MM0042"));
    EXPECT_TRUE(Is_No_Work_Order_Code(Archive_Kind::Washer_Work_Order, "MM0042"));
    EXPECT_FALSE(Is_No_Work_Order_Code(Archive_Kind::Washer_Work_Order, "Mm0042"));
    EXPECT_FALSE(Is_No_Work_Order_Code(Archive_Kind::Washer_Work_Order, "ZZ0042"));
}

TEST(Archive_Paths, the_delete_before_a_download_touches_only_the_zz_or_mm_file) {
    Temp_App_Dir app;
    app.Write("Commesse/ZZ0042.VRK", "old cycle\r\n");
    app.Write("Commesse/MM7.LAV", "old cycle\r\n");
    app.Write("Commesse/AB12.VRK", "work order\r\n");
    app.Write("Commesse/zz0042.VRK", "other case\r\n");
    // x.VRK lies beside the archive folder, where the code "ZZ/../../x" would lead.
    app.Write("x.VRK", "outside\r\n");
    Commesse_Directory = app.Path("Commesse");

    Delete_No_Work_Order_File(Archive_Kind::Sterilizer_Work_Order, "ZZ0042");
    Delete_No_Work_Order_File(Archive_Kind::Washer_Work_Order, "MM7");
    // A work-order code, an escaping code and a code whose file is missing are passed too;
    // afterwards only the two exact no-work-order files are gone.
    Delete_No_Work_Order_File(Archive_Kind::Sterilizer_Work_Order, "AB12");
    Delete_No_Work_Order_File(Archive_Kind::Sterilizer_Work_Order, "ZZ/../../x");
    Delete_No_Work_Order_File(Archive_Kind::Sterilizer_Work_Order, "ZZmissing");

    EXPECT_EQ(QDir(Commesse_Directory).entryList(QDir::Files, QDir::Name),
              (QStringList{"AB12.VRK", "zz0042.VRK"}));
    EXPECT_TRUE(QFile::exists(app.Path("x.VRK")));
}

TEST(Archive_Paths, a_work_order_file_is_found_ignoring_case_but_never_hidden) {
    Temp_App_Dir app;
    app.Write("Commesse/ab12.vrk", "a");
    app.Write("Commesse/CD34.VRK", "b");
    app.Write("Commesse/cd34.vrk", "c");
    app.Write("Commesse/.EF56.VRK", "d");
    QDir().mkpath(app.Path("Commesse/GH78.VRK"));  // a folder is no work-order file
    const QString folder = app.Path("Commesse");

    // With no exact match the file in other letters is found.
    EXPECT_EQ(Find_File_Ignoring_Case(folder, "AB12.VRK"), folder + "/ab12.vrk");
    // Where both spellings exist, each lookup gets the file spelled exactly as asked.
    EXPECT_EQ(Find_File_Ignoring_Case(folder, "CD34.VRK"), folder + "/CD34.VRK");
    EXPECT_EQ(Find_File_Ignoring_Case(folder, "cd34.vrk"), folder + "/cd34.vrk");
    // A hidden file, a folder of the same name, a name with path parts and a missing folder all
    // give no result.
    EXPECT_FALSE(Find_File_Ignoring_Case(folder, ".EF56.VRK"));
    EXPECT_FALSE(Find_File_Ignoring_Case(folder, "GH78.VRK"));
    EXPECT_FALSE(Find_File_Ignoring_Case(folder, "XY99.VRK"));
    EXPECT_FALSE(Find_File_Ignoring_Case(folder, "../Commesse/ab12.vrk"));
    EXPECT_FALSE(Find_File_Ignoring_Case(app.Path("missing"), "AB12.VRK"));
}

TEST(Archive_Paths, a_code_is_kept_in_unsaved_under_a_name_that_gives_the_code_back) {
    // In the table "%" becomes "%25", so every "%" in a name starts an escape; "." and ".." are
    // escaped whole, while a longer name ending in a dot or space has only that last character
    // escaped ("..." gives "..%2E"); a device name has only its first character escaped, and only
    // when it is the whole part before the first ".".
    struct Case {
        QByteArray code;
        QString name;
    } cases[] = {
        {"K123", "K123"},
        {"W01/0001", "W01%2F0001"},
        {"a\\b:c", "a%5Cb%3Ac"},
        {"50%", "50%25"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..%2E"},
        {"AB\x01\x7F", "AB%01%7F"},
        {"\x81\x8D\x8F\x90\x9D", "%81%8D%8F%90%9D"},
        {"\x80\xC4", QString::fromUtf8("\u20AC\u00C4")},  // defined bytes stand as their characters
        // What a Windows workstation cannot open: its device names, whatever follows the first ".",
        // in any case; its reserved signs; a name ending in "." or a space.
        {"CON", "%43ON"},
        {"con", "%63on"},
        {"PRN.1", "%50RN.1"},
        {"Aux .x", "%41ux .x"},
        {"NUL", "%4EUL"},
        {"COM1", "%43OM1"},
        {"lpt9.VRK", "%6Cpt9.VRK"},
        {"COM\xB9", QString::fromUtf8("%43OM\u00B9")},
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"ACON", "ACON"},
        {"a*b?c<d>e|f\"g", "a%2Ab%3Fc%3Cd%3Ee%7Cf%22g"},
        {"AB.", "AB%2E"},
        {"AB ", "AB%20"},
        {"A.B C", "A.B C"},
    };
    // Each case checks the exact name, that Decoded gives the code back, and that the name is
    // itself plain, so it can stand under UNSAVED.
    for (const Case& c : cases) {
        // The extension and the limit of 255 are passed in; none of these short codes reaches the
        // limit.
        const QString name = Unsaved_Base_Name(From_Ansi(c.code), ".VRK", 255);
        EXPECT_EQ(name, c.name) << c.code.toHex().toStdString();
        EXPECT_EQ(Decoded(name), c.code) << c.code.toHex().toStdString();
        EXPECT_TRUE(Is_Plain_Base_Name(name)) << name.toStdString();
    }
    Temp_App_Dir app;
    // The escaped name gets the kind's extension under UNSAVED in the application folder; an empty
    // code gets no path.
    EXPECT_EQ(Unsaved_File_Path(Archive_Kind::Washer_Work_Order, "W01/0001"), app.Path("UNSAVED/W01%2F0001.LAV"));
    EXPECT_FALSE(Unsaved_File_Path(Archive_Kind::Washer_Work_Order, ""));
}

TEST(Archive_Paths, a_name_for_a_code_of_two_million_characters_is_made_in_well_under_a_second) {
    Temp_App_Dir app;
    QString code(2'000'000, u'7');
    // Every third character is a "/", which escapes to three characters, so the full name would
    // run to about 3.3 million characters.
    for (qsizetype i = 0; i < code.size(); i += 3) code[i] = u'/';
    std::optional<QString> path;
    // CPU time, not the clock: a loaded machine makes the wait longer, not the work.
    const double cpu_ms = paired_timing::Cpu_Ms([&] { path = Unsaved_File_Path(Archive_Kind::QD_Cycle, code); });
    ASSERT_TRUE(path);
    EXPECT_LT(cpu_ms, 1000);
    const QString name = QFileInfo(*path).fileName();
    // The name is measured in the bytes the file system gets, not in characters.
    EXPECT_LE(QFile::encodeName(name).size(), 255) << name.toStdString();
    // The code starts "/77/77", so the kept part begins with its escapes; "%~" marks where the
    // hash of a cut name starts.
    EXPECT_TRUE(name.startsWith(QStringLiteral("%2F77%2F77"))) << name.toStdString();
    EXPECT_TRUE(name.contains(QStringLiteral("%~"))) << name.toStdString();
}

TEST(Archive_Paths, a_code_too_long_for_a_name_is_cut_between_whole_escapes_and_characters_and_ends_in_its_hash) {
    // Cuts that would fall inside an escape, inside a character of two bytes on disk, between bytes.
    for (const char byte : {'/', '\xC4', 'A'}) {
        // The code is 300 copies of one byte; other differs from it only in its last byte.
        const QByteArray code(300, byte);
        QByteArray other = code;
        other[299] = 'x';
        const QString name = Unsaved_Base_Name(From_Ansi(code), ".LAV", 255);
        // Name and extension are counted together, in the bytes written to disk.
        const qsizetype on_disk = QFile::encodeName(name + ".LAV").size();
        EXPECT_LE(on_disk, 255) << name.toStdString();
        // At least 253 means the cut wastes at most two bytes, less than one three-byte escape:
        // with "/" 80 whole escapes fit into the 241 bytes left beside the ten-character tail and
        // ".LAV", 254 bytes in all.
        EXPECT_GE(on_disk, 253) << name.toStdString();
        const qsizetype tail = name.indexOf("%~");
        // The tail is "%~" and eight lowercase hex digits, ten characters at the very end.
        ASSERT_EQ(tail, name.size() - 10) << name.toStdString();
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(name.mid(tail + 2)).hasMatch()) << name.toStdString();
        // The part before the tail decodes to a prefix of the code, so no escape and no character
        // was split.
        EXPECT_TRUE(code.startsWith(Decoded(name.left(tail)))) << name.toStdString();
        // Codes that differ only beyond the cut keep names of their own.
        const QString other_name = Unsaved_Base_Name(From_Ansi(other), ".LAV", 255);
        // Both names keep the same cut prefix, but the hash differs because the codes differ
        // beyond it.
        EXPECT_EQ(other_name.left(tail), name.left(tail));
        EXPECT_NE(other_name, name);
    }
}

TEST(Archive_Paths, a_file_kept_aside_keeps_its_name_in_front_and_its_extension_at_the_end) {
    struct Case {
        const char* path;
        int n;
        const char* aside;
    } cases[] = {
        {"/srv/commesse/ZZ050500001.QD", 1, "/srv/commesse/ZZ050500001~1.QD"},
        {"/srv/commesse/ZZ050500001.QD", 12, "/srv/commesse/ZZ050500001~12.QD"},
        {"/srv/qd/F123/Report57.XML", 2, "/srv/qd/F123/Report57~2.XML"},
        {"/srv/qd/F123/NOEXT", 1, "/srv/qd/F123/NOEXT~1"},
        {"/srv/qd/F123/a.b.XML", 1, "/srv/qd/F123/a.b~1.XML"},
        {"/srv/commesse/ZZ050500001.QD", 0, ""},
    };
    // Kept_Aside_Path puts "~n" before the last extension, or at the end when there is none, and
    // gives no path for n = 0.
    for (const Case& c : cases)
        EXPECT_EQ(Kept_Aside_Path(c.path, c.n).value_or(QString()).toStdString(), c.aside) << c.path << " " << c.n;

    // Without_Kept_Aside_Mark drops one trailing "~" with digits only: a bare "~", letters after
    // the digits or nothing before the mark leave the name as it is, and in "A~1~2" only the last
    // mark goes.
    const char* const marked[][2] = {
        {"ZZ050500001~1", "ZZ050500001"}, {"ZZ050500001~23", "ZZ050500001"}, {"ZZ050500001", "ZZ050500001"},
        {"ZZ050500001~", "ZZ050500001~"}, {"ZZ05~1x", "ZZ05~1x"},            {"~1", "~1"},
        {"A~1~2", "A~1"},
    };
    for (const auto& m : marked) EXPECT_EQ(Without_Kept_Aside_Mark(m[0]).toStdString(), m[1]) << m[0];
    // What a name kept aside gives back is the name it had.
    EXPECT_EQ(Without_Kept_Aside_Mark(QFileInfo(*Kept_Aside_Path("/a/ZZ050500001.QD", 3)).completeBaseName()),
              QStringLiteral("ZZ050500001"));
}

}  // namespace archive_paths_test

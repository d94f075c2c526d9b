/*
 * Tests the ini table. Load_Ini_File fills the table Ini_Table with named sections,
 * Get_Ini_Section copies a section's lines to the caller, Put_Ini_Section replaces or appends one,
 * and Save_Ini_File writes the table back. A load returns 0 or 1, and it can hand an Ini_Line_Note
 * to a callback for each faulty line. Each test writes its file into its own Temp_App_Dir.
 */
#include <gtest/gtest.h>

#include "core/settings/ini_table.h"
#include "support/temp_app_dir.h"

namespace ini_table_test {

namespace {

// The section must be found. A missing one fails the expectation and returns an empty list.
QStringList Lines_Of(const QString& name) {
    Ini_Section section;
    section.Name = name;
    EXPECT_EQ(Get_Ini_Section(section), 0) << name.toStdString();
    return section.Lines;
}

}  // namespace

TEST(IniTable, crlf_lf_and_bom_files_load_alike) {
    Temp_App_Dir dir;
    const QByteArray crlf = "; comment\r\n[Language]\r\nINGLESE\r\n\r\n[Debug]\r\n1\r\n";
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    dir.Write("crlf.ini", crlf);
    dir.Write("lf.ini", lf);
    // The same bytes behind a UTF-8 byte order mark.
    dir.Write("bom.ini", "\xEF\xBB\xBF" + crlf);
    for (const char* name : {"crlf.ini", "lf.ini", "bom.ini"}) {
        ASSERT_EQ(Load_Ini_File(dir.Path(name)), 0) << name;
        EXPECT_EQ(Lines_Of("Language"), QStringList{"INGLESE"}) << name;
        EXPECT_EQ(Lines_Of("Debug"), QStringList{"1"}) << name;
    }
}

TEST(IniTable, structural_faults_fail_the_load_and_keep_what_came_before) {
    Temp_App_Dir dir;
    struct Case {
        const char* bytes;
        int result;
    } cases[] = {
        {"", 0},
        {"; only\r\n\r\n", 0},
        {" ;x\r\n[A]\r\n", 1},        // a value line before the first section
        {"[A]\r\n ;x\r\n", 0},        // after it, it is a value
        {"[A]\r\nv\r\n[\r\n[B]\r\n", 1},  // a section line of "[" alone
    };
    for (const Case& c : cases) {
        dir.Write("t.ini", c.bytes);
        EXPECT_EQ(Load_Ini_File(dir.Path("t.ini")), c.result) << c.bytes;
    }
    // Failed loads do not empty the table: the fault at "[" came after A was stored.
    EXPECT_EQ(Lines_Of("A"), QStringList{"v"});  // the last case kept section A

    dir.Write("t.ini", "[A]\r\n ;x\r\n");
    ASSERT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    EXPECT_EQ(Lines_Of("A"), QStringList{" ;x"});

    // After a missing file, A is no longer found, unlike after the structural faults above.
    EXPECT_EQ(Load_Ini_File(dir.Path("missing.ini")), 1);
    Ini_Section section;
    section.Name = "A";
    EXPECT_EQ(Get_Ini_Section(section), 1);
}

TEST(IniTable, a_reader_that_names_the_faults_reads_past_them) {
    Temp_App_Dir dir;
    using F = Ini_Line_Fault;
    struct Note {
        F fault;
        const char* section;
        int line;
        const char* text;
    };
    struct Case {
        QStringList lines;
        int result;
        std::vector<Note> notes;
        const char* later;  // a section after the faults, read whole (its one line "v")
    } cases[] = {
        {{"stray", "", " ;x", "[A]", "v"},
         1,
         {{F::Before_First_Section, "", 1, "stray"}, {F::Before_First_Section, "", 3, " ;x"}},
         "A"},
        {{"[A]", "a", "[", "b", "[B]", "v"}, 1, {{F::Incomplete_Section_Line, "A", 3, "["}}, "B"},
        {{"[", "[B]", "v"}, 1, {{F::Incomplete_Section_Line, "", 1, "["}}, "B"},
        {{"[A]", "a", "[B]", "v", "[A]", "b", "[A]"}, 0,
         {{F::Section_Named_Twice, "A", 5, "[A]"}, {F::Section_Named_Twice, "A", 7, "[A]"}}, "B"},
        {{"[000 Old]", "x", "[A]", "v", "[000 Old]"}, 0, {}, "A"},  // a skipped section is neither stored nor named
    };
    for (const Case& c : cases) {
        const std::string name = c.lines.join(" | ").toStdString();
        dir.Write_Lines("t.ini", c.lines);
        QList<Ini_Line_Note> notes;
        EXPECT_EQ(Load_Ini_File(dir.Path("t.ini"), [&](const Ini_Line_Note& note) { notes << note; }), c.result)
            << name;
        ASSERT_EQ(notes.size(), static_cast<qsizetype>(c.notes.size())) << name;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            const Ini_Line_Note& note = notes[static_cast<qsizetype>(i)];
            EXPECT_EQ(note.Fault, c.notes[i].fault) << name;
            EXPECT_EQ(note.Section, QString::fromLatin1(c.notes[i].section)) << name;
            EXPECT_EQ(note.File_Line, c.notes[i].line) << name;
            EXPECT_EQ(note.Text, QString::fromLatin1(c.notes[i].text)) << name;
        }
        EXPECT_EQ(Lines_Of(c.later), QStringList{"v"}) << name;
    }
}

TEST(IniTable, the_section_after_the_thousandth_is_named_and_its_lines_dropped) {
    Temp_App_Dir dir;
    QStringList lines;
    for (int i = 1; i <= kIni_Max_Sections + 1; ++i) lines << QStringLiteral("[S%1]").arg(i) << "v";
    dir.Write_Lines("t.ini", lines);
    QList<Ini_Line_Note> notes;
    EXPECT_EQ(Load_Ini_File(dir.Path("t.ini"), [&](const Ini_Line_Note& note) { notes << note; }), 1);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].Fault, Ini_Line_Fault::Too_Many_Sections);
    EXPECT_EQ(notes[0].File_Line, 2 * kIni_Max_Sections + 1);
    EXPECT_EQ(notes[0].Section, QStringLiteral("S1001"));
    EXPECT_EQ(Lines_Of("S1000"), QStringList{"v"});
}

// "[Language] " gives "Language]". "[X" loses both its characters and leaves an unnamed entry.
TEST(IniTable, section_names_are_the_line_without_its_first_and_last_character) {
    Temp_App_Dir dir;
    dir.Write("t.ini", "[Language]\r\nx\r\n[Language] \r\ny\r\n[X\r\nz\r\n");
    ASSERT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    EXPECT_EQ(Lines_Of("Language"), QStringList{"x"});
    EXPECT_EQ(Lines_Of("Language]"), QStringList{"y"});
    // "[X" stored an unnamed entry: not found, not saved, free for a put.
    Ini_Section put;
    put.Name = "New";
    put.Lines = {"n"};
    EXPECT_EQ(Put_Ini_Section(put), 0);
    // The put reuses the unnamed entry, the third one, instead of appending.
    EXPECT_EQ(Ini_Table.Entries()[2].Name, QStringLiteral("New"));
}

TEST(IniTable, a_long_section_is_kept_whole) {
    Temp_App_Dir dir;
    QStringList lines{"[Machine Cycles]"};
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("1,%1,P%1,121").arg(i);
    dir.Write_Lines("t.ini", lines);
    ASSERT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    const QStringList stored = Lines_Of("Machine Cycles");
    ASSERT_EQ(stored.size(), 150);
    EXPECT_EQ(stored.last(), QStringLiteral("1,150,P150,121"));
}

TEST(IniTable, a_thousand_sections_load_and_the_next_one_fails) {
    Temp_App_Dir dir;
    QStringList lines;
    for (int i = 1; i <= 1000; ++i) lines << QStringLiteral("[S%1]").arg(i) << "v";
    dir.Write_Lines("t.ini", lines);
    EXPECT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    lines << "[S1001]" << "v";
    dir.Write_Lines("t.ini", lines);
    EXPECT_EQ(Load_Ini_File(dir.Path("t.ini")), 1);
    EXPECT_EQ(Lines_Of("S1000"), QStringList{"v"});
    Ini_Section extra;
    extra.Name = "Another";
    // A full table also refuses a new section.
    EXPECT_EQ(Put_Ini_Section(extra), 1);
}

TEST(IniTable, skipped_prefixes_follow_the_armed_texts) {
    Temp_App_Dir dir;
    // Which prefixes are skipped depends on whether Init_Fixed_Texts has run.
    dir.Write_Lines("t.ini", {"[000 Old]", "a", "[050-A]", "b", "[051]", "c", "[052xyz]", "d", "[053-A]", "e"});
    ASSERT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    Ini_Section old;
    old.Name = "000 Old";
    EXPECT_EQ(Get_Ini_Section(old), 1);
    EXPECT_EQ(Lines_Of("050-A"), QStringList{"b"});

    Init_Fixed_Texts();
    ASSERT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
    EXPECT_EQ(Lines_Of("000 Old"), QStringList{"a"});
    for (const char* name : {"050-A", "051", "052xyz"}) {
        Ini_Section skipped;
        skipped.Name = name;
        EXPECT_EQ(Get_Ini_Section(skipped), 1) << name;
    }
    EXPECT_EQ(Lines_Of("053-A"), QStringList{"e"});

    // Lines of a skipped section before any stored one do not fail the load.
    dir.Write_Lines("t.ini", {"[050]", "x", "[A]", "y"});
    EXPECT_EQ(Load_Ini_File(dir.Path("t.ini")), 0);
}

TEST(IniTable, key_lookup_takes_the_first_line_beginning_with_the_key) {
    Ini_Section section;
    section.Lines = {"AB=1", "A=2"};
    // Keys match as prefixes: "AB=1" answers the key "A".
    EXPECT_EQ(Get_Ini_Key("A", section), QStringLiteral("1"));
    section.Lines = {"A", "A=2"};
    // The first line starting with the key has no '=', so the answer is empty even though a later
    // line holds one.
    EXPECT_EQ(Get_Ini_Key("A", section), QString());
    section.Lines = {"Key =  value  "};
    // The value is trimmed of its spaces.
    EXPECT_EQ(Get_Ini_Key("Key", section), QStringLiteral("value"));
    EXPECT_EQ(Get_Ini_Key("Other", section), QString());
}

TEST(IniTable, a_missing_section_leaves_the_callers_record_as_it_was) {
    Temp_App_Dir dir;
    Ini_Section section;
    section.Name = "Nope";
    section.Lines = {"kept"};
    // On failure the caller's lines are left untouched.
    EXPECT_EQ(Get_Ini_Section(section), 1);
    EXPECT_EQ(section.Lines, QStringList{"kept"});
}

TEST(IniTable, save_writes_the_table_byte_for_byte) {
    Temp_App_Dir dir;
    Ini_Section a;
    a.Name = "A";
    a.Lines = {"x", "", "y"};
    Ini_Section b;
    b.Name = "B";
    ASSERT_EQ(Put_Ini_Section(a), 0);
    ASSERT_EQ(Put_Ini_Section(b), 0);
    QString error;
    ASSERT_EQ(Save_Ini_File(dir.Path("out.ini"), error), 0);
    // The empty line is dropped. Each section ends with a blank line, and a section without lines
    // still writes its header.
    EXPECT_EQ(dir.Read("out.ini"), QByteArray("[A]\r\nx\r\ny\r\n\r\n[B]\r\n\r\n"));

    // Two sections of one name: the first is found and replaced, both are saved.
    dir.Write_Lines("dup.ini", {"[A]", "1", "[A]", "2"});
    ASSERT_EQ(Load_Ini_File(dir.Path("dup.ini")), 0);
    EXPECT_EQ(Lines_Of("A"), QStringList{"1"});
    Ini_Section replaced;
    replaced.Name = "A";
    replaced.Lines = {"3"};
    ASSERT_EQ(Put_Ini_Section(replaced), 0);
    ASSERT_EQ(Save_Ini_File(dir.Path("dup.ini"), error), 0);
    // The first A is replaced; the second is saved as it was.
    EXPECT_EQ(dir.Read("dup.ini"), QByteArray("[A]\r\n3\r\n\r\n[A]\r\n2\r\n\r\n"));

    // A missing folder fails the save and fills error.
    EXPECT_EQ(Save_Ini_File(dir.Path("no/folder/out.ini"), error), 1);
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace ini_table_test

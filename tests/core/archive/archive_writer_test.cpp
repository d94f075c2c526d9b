/*
 * Checks how Append_Download stores a downloaded cycle, a list of Archive_Block: scrambled by
 * Encode_Blocks, appended to a work order's file found by code, written whole over a ZZ or MM
 * file, skipped when its values are already stored, and refused when a link, second name or folder
 * stands at the file's name. Failures go to the operator through Prompts, played by
 * Scripted_Prompts or Acting_Prompts, and Refused_Download_Keeper then keeps the cycle in UNSAVED.
 * Archive_Folder fixes the archive folder and line key 32 so expected bytes come from
 * Encode_Blocks; Reset_Scrambler brings random keys back to show that comparisons use plain lines.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/common/operator_notices.h"
#include "core/common/regular_file.h"
#include "core/archive/download_result.h"
#include "core/archive/scrambler.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/strings.h"
#include "core/common/text_file.h"
#include "core/viewers/cycle_files.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "download_support.h"
#include "support/byte_named_files.h"
#include "support/file_size_limit.h"
#include "support/read_only_folders.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace archive_writer_test {

namespace {

// The archive folder of a test, with every line scrambled with key 32.
struct Archive_Folder {
    Temp_App_Dir app;
    // The folder is made and set before any append, and with every line keyed 32 a stored file's
    // bytes equal what Encode_Blocks gives for the same lines.
    Archive_Folder() {
        QDir().mkpath(app.Path("Commesse"));
        Commesse_Directory = app.Path("Commesse");
        Set_Scramble_Key_Source([] { return 32; });
    }
    // The path built the way the writer names it in its questions, so expected texts compare
    // exactly.
    QString File(const QString& name) const { return Commesse_Directory + u'/' + name; }
    // Hidden entries are listed too, so a temporary dot file left behind by a store would show.
    QStringList Files() const { return QDir(Commesse_Directory).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList Plain_Lines(const QString& name) const { return Unscramble_Lines(app.Read("Commesse/" + name)); }
};

// Every file under a folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& root) {
    // Folders and hidden entries are included, each mapped to its bytes or, when it cannot be
    // opened for reading, to "<folder>", so a new entry or a changed byte anywhere under the root
    // makes two snapshots differ.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>"));
    }
    return files;
}

QList<Archive_Block> Panel_Download() {
    // Section 51 with a factory number and one sample, then event section 52.
    return {Section_Block(51, {"Factory type number: F001", "01 121.5 02.05 121.3 02.04"}),
            Section_Block(52, {"0083-Start sterilizing: 10:30:45 134.0 02.10"})};
}

// A panel sterilizer cycle of one program; two real cycles differ at least in their start.
QList<Archive_Block> Cycle_Started_At(const QString& start) {
    return {Section_Block(51, {"Program: 3 - 134 STANDARD", "Start time: " + start, "01 121.5 02.05 121.3 02.04"}),
            Section_Block(52, {"0083-Start sterilizing: 10:40:00 134.0 02.10"})};
}

// The question expected for a work order whose file is missing: the quoted path between two texts,
// split by CR LF.
QString Missing_File_Question(const QString& path) {
    return Get_Text(246) + ": '" + path + "'\r\n" + Get_Text(244);
}

// The question expected after a failed store, with the writer's failure text where the path would
// be.
QString Save_Question(const QString& failure) { return Get_Text(351) + ": " + failure + "\r\n" + Get_Text(244); }

QStringList Plain_Of(const QList<Archive_Block>& blocks) {
    // The plain lines a download adds to a file, in order.
    QStringList lines;
    for (const Archive_Block& block : blocks) lines += block.Lines;
    return lines;
}

// An operator whose answers can act on the world (a file appearing, the disk freed) before they
// return; it records every question and notice.
class Acting_Prompts final : public Prompts {
public:
    // The answer given, and an action run on the disk before it is returned, so a test can change
    // files between question and answer.
    struct Answer {
        bool yes;
        std::function<void()> before = {};
    };
    // The object takes every question while it lives; its destructor lets go and fails the test if
    // scripted answers were never used.
    explicit Acting_Prompts(std::deque<Answer> answers) : answers_(std::move(answers)) { Set_Prompts(this); }
    ~Acting_Prompts() override {
        Set_Prompts(nullptr);
        EXPECT_TRUE(answers_.empty()) << "questions expected but not asked: " << answers_.size();
    }
    // A notice is only logged, as "message[icon]: text".
    void Show_Message(const QString& text, int icon) override { log.append(QStringLiteral("message[%1]: %2").arg(icon).arg(text)); }
    bool Ask_Yes_No(const QString& text, int icon, bool) override {
        log.append(QStringLiteral("question[%1]: %2").arg(icon).arg(text));
        // A question past the script fails the test and is answered no, so the writer gives up
        // instead of asking on.
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        // The answer is copied because pop_front destroys the front element.
        Answer answer = answers_.front();
        answers_.pop_front();
        if (answer.before) answer.before();
        return answer.yes;
    }
    // No progress window is opened: null is returned.
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override { return nullptr; }

    QStringList log;

private:
    std::deque<Answer> answers_;
};

}  // namespace

TEST(Archive_Writer, sections_carry_their_title_and_closing_empty_lines) {
    Temp_App_Dir app;
    // Language 1 chooses the texts the titles come from; the expected lines below take the same
    // texts.
    Language = 1;
    EXPECT_EQ(Section_Header_Line(50, "Cycle Data"), QStringLiteral("[050-Cycle Data]"));
    struct Case {
        int number;
        QString title;
        int empty_lines;
    } cases[] = {
        {50, Get_Text(347), 2},   {51, Get_Text(347), 1},   {52, Get_Text(347.5), 1},
        {53, Get_Text(347), 1},   {54, Get_Text(347.5), 1}, {55, Strip_Ampersands(Get_Text(348.5)), 1},
        {100, Get_Text(347), 0},  {101, Get_Text(347.5), 0},
    };
    // Section 50 closes with two empty lines, 51 to 55 with one each, 100 and 101 with none; the
    // title of 55 has its "&" marks stripped, and no section line keeps one.
    for (const Case& c : cases) {
        const Archive_Block block = Section_Block(c.number, {"line"});
        QStringList expected{Section_Header_Line(c.number, c.title), "line"};
        for (int i = 0; i < c.empty_lines; ++i) expected.append(QString());
        EXPECT_EQ(block.Lines, expected) << c.number;
        EXPECT_FALSE(block.Lines[0].contains(u'&'));
    }
}

TEST(Archive_Writer, blocks_are_stored_scrambled_with_cr_lf_and_empty_lines_stay_empty) {
    Temp_App_Dir app;
    // With a fixed key the stored bytes can be written out in full.
    Set_Scramble_Key_Source([] { return 32; });
    // "[" (0x5B) becomes "{" (0x7B), "A" becomes "a", and "°", 0xB0 in the code page, becomes
    // 0xD0; an empty line is a bare CR LF with no key, so the first block's closing line and the
    // second's leading one give "\r\n\r\n".
    const QByteArray bytes = Encode_Blocks({Archive_Block{{"[050-A]", "T: 134 \u00B0C", ""}}, Archive_Block{{"", "A"}}});
    EXPECT_EQ(bytes, QByteArray(" {PUPMa}\r\n"  // the key 32, then every plain byte + 32
                                " tZ@QST@\xD0" "c\r\n"
                                "\r\n\r\n"
                                " a\r\n"));
}

TEST(Archive_Writer, a_missing_zz_file_is_created_without_a_question) {
    Archive_Folder archive;
    Scripted_Prompts operator_;
    // A ZZ file is created by the first download with no question, as none is scripted.
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", Panel_Download()), 0);
    EXPECT_EQ(archive.Files(), QStringList{"ZZ0042.VRK"});
    EXPECT_EQ(archive.app.Read("Commesse/ZZ0042.VRK"), Encode_Blocks(Panel_Download()));
    EXPECT_EQ(archive.Plain_Lines("ZZ0042.VRK"),
              (QStringList{Section_Header_Line(51, Get_Text(347)), "Factory type number: F001",
                           "01 121.5 02.05 121.3 02.04", "", Section_Header_Line(52, Get_Text(347.5)),
                           "0083-Start sterilizing: 10:30:45 134.0 02.10", ""}));
}

TEST(Archive_Writer, a_missing_work_order_file_brings_the_question_until_the_operator_gives_up) {
    // "zz0042" in lower case is a work-order code, so it gets the same question as "AB12".
    for (const char* code_text : {"zz0042", "AB12"}) {
        const QString code = QString::fromLatin1(code_text);
        Archive_Folder archive;
        const QString question = Missing_File_Question(archive.File(code + ".VRK"));
        Scripted_Prompts operator_;
        // The question comes back after each yes; the third answer, no, ends with the not-saved
        // notice, result 1, and no file.
        operator_.Expect_Question(question, true, Icon_Critical)
            .Expect_Question(question, true, Icon_Critical)
            .Expect_Question(question, false, Icon_Critical)
            .Expect_Message(Get_Text(247), Icon_Exclamation);
        EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, code, Panel_Download()), 1);
        EXPECT_TRUE(archive.Files().isEmpty()) << code.toStdString();
    }
}

TEST(Archive_Writer, yes_checks_again_and_appends_to_the_file_that_appeared) {
    Archive_Folder archive;
    // During the one answer another program makes the file in lower case; the yes makes the writer
    // look again, find it ignoring case and append to it.
    Acting_Prompts operator_({{true, [&] { archive.app.Write("Commesse/ab12.vrk", "made elsewhere\r\n"); }}});
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", Panel_Download()), 0);
    EXPECT_EQ(operator_.log, QStringList{"question[1]: " + Missing_File_Question(archive.File("AB12.VRK"))});
    EXPECT_EQ(archive.Files(), QStringList{"ab12.vrk"});
    // The bytes written elsewhere stay in front and the download follows them.
    EXPECT_EQ(archive.app.Read("Commesse/ab12.vrk"), "made elsewhere\r\n" + Encode_Blocks(Panel_Download()));
}

TEST(Archive_Writer, a_work_order_file_named_in_other_letters_is_extended_without_a_question) {
    Archive_Folder archive;
    // The file exists only in lower case; it is found and extended without any question.
    archive.app.Write("Commesse/ab12.vrk", "set section\r\n");
    Scripted_Prompts operator_;
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", Panel_Download()), 0);
    EXPECT_EQ(archive.Files(), QStringList{"ab12.vrk"});
    EXPECT_EQ(archive.app.Read("Commesse/ab12.vrk"), "set section\r\n" + Encode_Blocks(Panel_Download()));
}

TEST(Archive_Writer, a_washer_file_is_created_by_its_first_append_and_then_grows) {
    Archive_Folder archive;
    const QList<Archive_Block> first = Cycle_Started_At("10:30:45");
    const QList<Archive_Block> second = Cycle_Started_At("12:02:11");
    Scripted_Prompts operator_;
    // A washer work order's file, unlike a sterilizer's, is made by its first append without a
    // question.
    EXPECT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "W0815", first), Download_Stored);
    EXPECT_EQ(archive.Files(), QStringList{"W0815.LAV"});
    EXPECT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "W0815", second), Download_Stored);
    // Both downloads are there whole, one after the other.
    EXPECT_EQ(archive.app.Read("Commesse/W0815.LAV"), Encode_Blocks(first) + Encode_Blocks(second));
}

TEST(Archive_Writer, a_cycle_its_file_already_ends_with_is_not_written_again_whatever_its_line_keys) {
    const QList<Archive_Block> cycle = Cycle_Started_At("10:30:45");
    struct Case {
        Archive_Kind kind;
        QString code;
        QString file;  // under the application folder, holding `before` and then the cycle
        QByteArray before;
    } cases[] = {
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "Commesse/AB12.VRK", "set section\r\n"},
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "Commesse/ab12.vrk", ""},
        {Archive_Kind::Washer_Work_Order, "W0815", "Commesse/W0815.LAV", ""},
        {Archive_Kind::Sterilizer_Work_Order, "ZZ0042", "Commesse/ZZ0042.VRK", ""},
        {Archive_Kind::Washer_Work_Order, "MM0042", "Commesse/MM0042.LAV", ""},
        // Kept aside when the archive refused it; the work order's file is still missing.
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "UNSAVED/AB12.VRK", "kept before\r\n"},
        {Archive_Kind::Washer_Work_Order, "W0815", "UNSAVED/W0815.LAV", ""},
    };
    for (const Case& c : cases) {
        Archive_Folder archive;
        // The file already ends with the cycle, after any bytes of `before`.
        archive.app.Write(c.file, c.before + Encode_Blocks(cycle));
        const auto before = Snapshot(archive.app.Path(""));
        Reset_Scrambler();  // random keys: stored again, the same lines would be other bytes
        Scripted_Prompts operator_;
        // Stored again with random keys the bytes would differ, so finding the repeat means plain
        // lines are compared; a copy in UNSAVED counts too while the archive file is missing.
        EXPECT_EQ(Append_Download(c.kind, c.code, cycle), Download_Already_Stored) << c.file.toStdString();
        // Not a byte changes anywhere under the application folder, and no question is asked.
        EXPECT_EQ(Snapshot(archive.app.Path("")), before) << c.file.toStdString();
        EXPECT_TRUE(operator_.Done());
    }
}

TEST(Archive_Writer, a_later_cycle_of_the_same_program_is_stored_though_only_its_start_differs) {
    const QList<Archive_Block> earlier = Cycle_Started_At("10:30:45");
    const QList<Archive_Block> later = Cycle_Started_At("10:30:46");
    // "zz0042" counts as a work order and so is appended to; only "ZZ0042" is written over.
    for (const QString& code : {QStringLiteral("AB12"), QStringLiteral("ZZ0042"), QStringLiteral("zz0042")}) {
        Archive_Folder archive;
        archive.app.Write("Commesse/" + code + ".VRK", Encode_Blocks(earlier));
        // The same earlier cycle kept in UNSAVED does not make the later one a repeat.
        archive.app.Write("UNSAVED/" + code + ".VRK", Encode_Blocks(earlier));
        Scripted_Prompts operator_;
        EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, code, later), Download_Stored)
            << code.toStdString();
        // A file without work order holds only its last cycle.
        const QByteArray kept = code == "ZZ0042" ? QByteArray() : Encode_Blocks(earlier);
        EXPECT_EQ(archive.app.Read("Commesse/" + code + ".VRK"), kept + Encode_Blocks(later)) << code.toStdString();
    }
}

TEST(Archive_Writer, a_file_without_work_order_that_cannot_be_replaced_keeps_its_cycle) {
    for (const auto& [kind, code] : {std::pair{Archive_Kind::Sterilizer_Work_Order, QStringLiteral("ZZ0042")},
                                     std::pair{Archive_Kind::Washer_Work_Order, QStringLiteral("MM0042")}}) {
        Archive_Folder archive;
        const QString name = code + Archive_Extension(kind);
        archive.app.Write("Commesse/" + name, Encode_Blocks(Cycle_Started_At("10:30:45")));
        const QByteArray before = archive.app.Read("Commesse/" + name);
        {
            // The file itself takes writes; its folder takes no new file.
            Read_Only_Folders read_only({Commesse_Directory});
            QFile::setPermissions(archive.File(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            Acting_Prompts operator_(std::deque<Acting_Prompts::Answer>{{false}});
            // The single no answer gives Download_Failed, and the log's first line must name the
            // file with the system's "Permission denied" text.
            EXPECT_EQ(Append_Download(kind, code, Cycle_Started_At("12:02:11")), Download_Failed) << name.toStdString();
            // The question names the file that could not be replaced.
            ASSERT_FALSE(operator_.log.isEmpty());
            EXPECT_EQ(operator_.log[0], "question[1]: " + Save_Question("'" + archive.File(name) + "': Permission denied"));
        }
        // The old cycle survives byte for byte, and no temporary file is left in the folder.
        EXPECT_EQ(archive.app.Read("Commesse/" + name), before) << name.toStdString();
        EXPECT_EQ(archive.Files(), QStringList{name});
    }
}

TEST(Archive_Writer, hostile_codes_touch_nothing_and_end_with_the_not_saved_notice) {
    Archive_Folder archive;
    archive.app.Write("x.VRK", "outside\r\n");
    archive.app.Write("Commesse/AB12.VRK", "work order\r\n");
    const auto before = Snapshot(archive.app.Path(""));
    // Each refused name is shown as it is, a control character by its code.
    const std::pair<QString, QString> hostile[] = {
        {"../x", "../x"},       {"a/b", "a/b"},         {"", ""},
        {"C:x", "C:x"},         {QString::fromUtf16(u"AB12\0", 5), "AB12\\x00"},
        {"ZZ/../../x", "ZZ/../../x"}, {"MM/../x", "MM/../x"}, {"AB\x1f", "AB\\x1F"}};
    // Each code and kind is asked twice: the yes retries and is refused again, the no ends with
    // the notice and result 1.
    for (const auto& [code, shown] : hostile) {
        for (Archive_Kind kind : {Archive_Kind::Sterilizer_Work_Order, Archive_Kind::Washer_Work_Order}) {
            // The failure text is "Bad file name or number", after the shown name with the kind's
            // extension in the archive folder.
            const QString refused = Save_Question("'" + archive.File(shown + Archive_Extension(kind)) + "': Bad file name or number");
            Scripted_Prompts operator_;
            operator_.Expect_Question(refused, true, Icon_Critical)
                .Expect_Question(refused, false, Icon_Critical)
                .Expect_Message(Get_Text(247), Icon_Exclamation);
            EXPECT_EQ(Append_Download(kind, code, Panel_Download()), 1) << code.toStdString();
        }
    }
    // Neither the file outside nor AB12.VRK nor anything else changed.
    EXPECT_EQ(Snapshot(archive.app.Path("")), before);
}

TEST(Archive_Writer, a_failed_append_leaves_the_file_byte_identical_and_a_retry_writes_one_whole_copy) {
    Archive_Folder archive;
    const QByteArray before = "set section\r\n";
    archive.app.Write("Commesse/AB12.VRK", before);
    // The bytes of the first section alone, used to place the disk limit inside the second.
    const QByteArray first_block = Encode_Blocks({Panel_Download()[0]});

    // The disk fills up in the middle of the second section.
    auto full_disk = std::make_unique<File_Size_Limit>(before.size() + first_block.size() + 5);
    // Holds the file as it stood while the question was shown.
    QByteArray seen_after_failure;
    // The yes answer reads the file and lifts the limit before returning, so the retry has room.
    Acting_Prompts operator_({{true, [&] {
                                   seen_after_failure = archive.app.Read("Commesse/AB12.VRK");
                                   full_disk.reset();
                               }}});
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", Panel_Download()), 0);
    // A second reset does nothing: the pointer was already emptied inside the answer.
    full_disk.reset();

    // After the failed write the file is back to its original bytes, holding no part of a section.
    EXPECT_EQ(seen_after_failure, before);
    ASSERT_EQ(operator_.log.size(), 1);
    EXPECT_TRUE(operator_.log[0].startsWith("question[1]: " + Get_Text(351) + ": ")) << operator_.log[0].toStdString();
    EXPECT_TRUE(operator_.log[0].endsWith("\r\n" + Get_Text(244)));
    // The retry writes the download exactly once, with nothing left of the failed try.
    EXPECT_EQ(archive.app.Read("Commesse/AB12.VRK"), before + Encode_Blocks(Panel_Download()));
}

TEST(Archive_Writer, giving_up_after_a_failed_first_append_leaves_no_file) {
    Archive_Folder archive;
    {
        // A limit of 0 stops the first write of a new file.
        File_Size_Limit full_disk(0);
        Acting_Prompts operator_(std::deque<Acting_Prompts::Answer>{{false}});
        EXPECT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "W1", {Section_Block(53, {"h1"})}), 1);
        // The log holds the question and then the notice, logged with icon number 2.
        ASSERT_EQ(operator_.log.size(), 2);
        EXPECT_EQ(operator_.log[1], "message[2]: " + Get_Text(247));
    }
    // Giving up leaves no empty or partial file behind.
    EXPECT_TRUE(archive.Files().isEmpty());
}

TEST(Archive_Writer, an_appended_download_reads_back_as_its_plain_lines) {
    Archive_Folder archive;
    // Random keys: only the plain lines can be compared.
    Reset_Scrambler();  // random keys
    Scripted_Prompts operator_;
    const QList<Archive_Block> cycle = {Section_Block(53, {"Temp: 093 \u00B0C", "01 10:00:00 093.5"}),
                                        Section_Block(54, {"0121-x: 10:05:30 \"Step\" 007 Anna Rossi"})};
    ASSERT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "MM1", cycle), 0);
    QStringList expected;
    for (const Archive_Block& block : cycle) expected += block.Lines;
    // Quote marks, a name with a space and "°" come back as they were written.
    EXPECT_EQ(archive.Plain_Lines("MM1.LAV"), expected);
}

namespace {

// A cycle as a station writes it: its section titles and labels in the current language.
QList<Archive_Block> Station_Cycle(const QString& station, const QString& start) {
    // Labels come from texts of the current Language, so the same cycle reads differently in
    // another language, while station and start tell two cycles apart.
    return {Section_Block(51, {Get_Text(349) + ": 14-05-2024", Get_Text(350) + ": " + start,
                               "Station: " + station, "01 121,5 02,05 121,3 02,04"}),
            Section_Block(52, {"0083-" + Get_Text(347.5) + ": 10:40:00 134.0 02.10"})};
}

}  // namespace

TEST(Archive_Writer, a_repeat_is_only_acknowledged_whatever_was_appended_since_and_after_a_restart) {
    struct Case {
        Archive_Kind kind;
        QString code;
        QString file;  // where both cycles end up
        bool restart;  // the repeat comes to a program started afresh: only the files tell
    } cases[] = {
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "Commesse/AB12.VRK", false},
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "Commesse/AB12.VRK", true},
        {Archive_Kind::Washer_Work_Order, "W0815", "Commesse/W0815.LAV", true},
        // Both stations report without a work order: the file holds only the newer cycle.
        {Archive_Kind::Sterilizer_Work_Order, "ZZ0042", "Commesse/ZZ0042.VRK", false},
        {Archive_Kind::Washer_Work_Order, "MM0042", "Commesse/MM0042.LAV", false},
        // The archive refused both: they wait in UNSAVED, the work order's file still missing.
        {Archive_Kind::Sterilizer_Work_Order, "AB12", "UNSAVED/AB12.VRK", true},
    };
    for (const Case& c : cases) {
        Archive_Folder archive;
        Language = 1;
        // A sterilizer work order's file must exist or the writer would ask about it; ZZ codes and
        // the UNSAVED case need none.
        if (c.kind == Archive_Kind::Sterilizer_Work_Order && !c.code.startsWith("ZZ") && c.file.startsWith("Commesse"))
            archive.app.Write(c.file, "set section\r\n");
        const QList<Archive_Block> first = Station_Cycle("1", "10:30:45");
        const QList<Archive_Block> second = Station_Cycle("2", "10:31:02");
        Scripted_Prompts operator_;
        // Cycles refused by the archive are put straight into UNSAVED, the work order's file never
        // made.
        if (c.file.startsWith("UNSAVED")) {
            archive.app.Write(c.file, Encode_Blocks(first) + Encode_Blocks(second));
        } else {
            ASSERT_EQ(Append_Download(c.kind, c.code, first), Download_Stored) << c.file.toStdString();
            ASSERT_EQ(Append_Download(c.kind, c.code, second), Download_Stored) << c.file.toStdString();
        }
        // Reset_Archive_Writer drops what the writer remembers of earlier stores, so only the
        // files can tell the repeat.
        if (c.restart) Reset_Archive_Writer();
        const auto before = Snapshot(archive.app.Path(""));
        Reset_Scrambler();  // random keys: stored again, the same lines would be other bytes
        // The first cycle is offered again after the second was stored; it is acknowledged, not
        // written.
        EXPECT_EQ(Append_Download(c.kind, c.code, first), Download_Already_Stored) << c.file.toStdString();
        EXPECT_EQ(Snapshot(archive.app.Path("")), before) << c.file.toStdString();
        EXPECT_TRUE(operator_.Done());
    }
}

TEST(Archive_Writer, a_repeat_is_the_same_cycle_in_another_language_and_a_later_cycle_is_not) {
    for (const QString& code : {QStringLiteral("AB12"), QStringLiteral("W0815")}) {
        const Archive_Kind kind = code == "AB12" ? Archive_Kind::Sterilizer_Work_Order : Archive_Kind::Washer_Work_Order;
        Archive_Folder archive;
        // An empty work order's file exists, so no missing-file question is asked.
        archive.app.Write("Commesse/" + code + Archive_Extension(kind), "");
        Scripted_Prompts operator_;
        Language = 1;
        ASSERT_EQ(Append_Download(kind, code, Station_Cycle("1", "10:30:45")), Download_Stored);
        ASSERT_EQ(Append_Download(kind, code, Station_Cycle("2", "10:31:02")), Download_Stored);
        const QStringList in_english = Plain_Of(Station_Cycle("1", "10:30:45"));
        // With Language 0 the labels differ, so the repeat cannot be found by equal text alone.
        Language = 0;
        ASSERT_NE(Plain_Of(Station_Cycle("1", "10:30:45")), in_english);
        // The same values in other words are a repeat; a start one second later or another station
        // makes a new cycle.
        EXPECT_EQ(Append_Download(kind, code, Station_Cycle("1", "10:30:45")), Download_Already_Stored);
        EXPECT_EQ(Append_Download(kind, code, Station_Cycle("1", "10:30:46")), Download_Stored);
        EXPECT_EQ(Append_Download(kind, code, Station_Cycle("3", "10:30:45")), Download_Stored);
    }
}

TEST(Archive_Writer, a_repeat_never_replaces_the_newer_cycle_of_a_shared_code_without_work_order) {
    Archive_Folder archive;
    Scripted_Prompts operator_;
    const QList<Archive_Block> first = Station_Cycle("1", "10:30:45");
    const QList<Archive_Block> second = Station_Cycle("2", "10:31:02");
    ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", first), Download_Stored);
    ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", second), Download_Stored);
    // The older cycle of the same ZZ code is acknowledged, not written over the newer one.
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", first), Download_Already_Stored);
    // The file still holds only the second cycle.
    EXPECT_EQ(archive.app.Read("Commesse/ZZ0042.VRK"), Encode_Blocks(second));
    // Another code's cycle is its own.
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0043", first), Download_Stored);
}

TEST(Archive_Writer, a_cut_store_is_read_as_the_short_cycle_it_is_and_hides_no_later_cycle) {
    const QList<Archive_Block> torn = Station_Cycle("1", "10:30:45");
    const QList<Archive_Block> next = Station_Cycle("2", "10:31:02");
    const QByteArray before = "set section\r\n";
    const QByteArray whole = Encode_Blocks(torn);
    // first_end is the CR that ends the cycle's first line.
    const qsizetype first_end = whole.indexOf("\r\n");
    // Cut after nothing, inside a line's key, inside a line, between CR and LF, after a whole line,
    // inside a later line, inside the closing empty lines, and one byte short of the end.
    const qsizetype cuts[] = {0, 1, 5, first_end + 1, first_end + 2, first_end + 9, whole.size() - 3, whole.size() - 1};
    for (const qsizetype cut : cuts) {
        Archive_Folder archive;
        // The cut copy follows the work order's own first line.
        archive.app.Write("Commesse/AB12.VRK", before + whole.left(cut));
        Scripted_Prompts operator_;
        ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", next), Download_Stored) << cut;
        // The viewers' reader finds the next cycle whole as the file's last.
        const QByteArray bytes = archive.app.Read("Commesse/AB12.VRK");
        // The viewers' reader takes the last cycle with data section 51; its first five lines must
        // be those of next.
        const auto found = Find_Stored_Cycle(bytes, std::array{51}, Cycle_Choice::Last);
        ASSERT_TRUE(found) << cut;
        EXPECT_EQ(Unscramble_Lines(found->In(bytes).toByteArray()).mid(0, 5), Plain_Of(next).mid(0, 5)) << cut;
        // A torn cycle is not whole: offered again, it is stored. Cut after its last CR it still is.
        const bool whole_still = cut == whole.size() - 1;
        ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", torn),
                  whole_still ? Download_Already_Stored : Download_Stored)
            << cut;
        // The block reader of the statistics and the search reads both whole at the end.
        Archive_Line_Reader reader;
        // Archive_Line_Reader gives each stored line through Next, and Plain_Line unscrambles it.
        ASSERT_TRUE(reader.Open(archive.File("AB12.VRK")));
        QStringList lines;
        QByteArrayView stored;
        while (reader.Next(stored)) lines.append(Plain_Line(stored));
        // Otherwise torn is appended after next, so the file ends with next, then torn.
        const QStringList expected = whole_still ? Plain_Of(torn) + Plain_Of(next) : Plain_Of(next) + Plain_Of(torn);
        ASSERT_GE(lines.size(), expected.size()) << cut;
        // Only the file's last lines are compared; the cut copy ahead of them may read as
        // anything.
        EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected) << cut;
    }
}

TEST(Archive_Writer, an_append_to_a_file_whose_last_line_has_no_end_starts_on_a_line_of_its_own) {
    // Three endings: no line end at all, a CR alone, and a CR LF inside the text but not at its
    // end.
    for (const QByteArray& before : {QByteArray("set section"), QByteArray("set section\r"), QByteArray("set\r\nsection")}) {
        Archive_Folder archive;
        archive.app.Write("Commesse/AB12.VRK", before);
        Scripted_Prompts operator_;
        ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", Panel_Download()), Download_Stored);
        const QStringList lines = Unscramble_Lines(archive.app.Read("Commesse/AB12.VRK"));
        ASSERT_GE(lines.size(), 7);
        // The download's seven lines come last, so it began on a line of its own.
        EXPECT_EQ(lines.mid(lines.size() - 7), Plain_Of(Panel_Download())) << before.toStdString();
        // The bytes already there stay as they were; only bytes after them are added.
        EXPECT_EQ(archive.app.Read("Commesse/AB12.VRK").left(before.size()), before);
    }
}

TEST(Archive_Writer, a_file_without_work_order_is_never_written_through_what_stands_at_its_name) {
    Archive_Folder archive;
    archive.app.Write("outside/target.VRK", "outside\r\n");
    // Name and target in the file system's byte form, as Blocking_Name_Device takes them.
    const QByteArray name = QFile::encodeName(archive.File("ZZ0042.VRK"));
    const QByteArray outside = QFile::encodeName(archive.app.Path("outside/target.VRK"));
    // Never /dev/null itself: a write through the link would replace it for the whole system.
    const Blocking_Name_Device device(QFile::encodeName(archive.app.Path("outside/null-device")));
    // Each case of kBlocking_Name_Cases is made at the ZZ file's name, given `outside` as its
    // target; cases the device skips on this system are left out.
    for (const Blocking_Name_Case& c : kBlocking_Name_Cases) {
        if (device.Skips(c)) continue;
        ASSERT_TRUE(device.Make(c, name, outside)) << c.What;
        const auto before = Snapshot(archive.app.Path(""));
        // A folder at the name is named by the system's EISDIR text, every other case by
        // Get_Text(645); the single no answer is followed by the notice.
        Scripted_Prompts operator_;
        // The question names the file and why, in the program's words.
        operator_
            .Expect_Question(Save_Question("'" + archive.File("ZZ0042.VRK") + "': " +
                                           (std::string(c.What) == "folder" ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                                                            : Get_Text(645))),
                             false, Icon_Critical)
            .Expect_Message(Get_Text(247), Icon_Exclamation);
        // The store fails, no file anywhere changes, and the device is still in place.
        EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", Cycle_Started_At("12:02:11")),
                  Download_Failed)
            << c.What;
        EXPECT_EQ(Snapshot(archive.app.Path("")), before) << c.What;
        EXPECT_TRUE(device.Stays()) << c.What;
        // Both removals run, so whatever the case made, a file, a link or an empty folder, is gone
        // before the next case.
        QFile::remove(archive.File("ZZ0042.VRK"));
        QDir().rmdir(archive.File("ZZ0042.VRK"));
    }
    // The temporary file is named by the program, whatever the code holds.
    Scripted_Prompts operator_;
    // After the store only ZZXXXXXX.VRK is in the folder, and no temporary file remains.
    ASSERT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZXXXXXX", Panel_Download()), Download_Stored);
    EXPECT_EQ(archive.Files(), QStringList{"ZZXXXXXX.VRK"});
}

TEST(Archive_Writer, a_repeat_is_told_by_its_values_not_by_the_words_and_marks_of_its_labels) {
    // Builds a two-section cycle from its title, one label, its value and an event text, so each
    // case changes one part.
    const auto cycle = [](const QString& title, const QString& label, const QString& value, const QString& event) {
        return QList<Archive_Block>{Archive_Block{{"[051-" + title + "]", label + ": " + value, "01 121.5 02.05", ""}},
                                    Archive_Block{{"[052-" + title + "]", event + ": 10:40:00 134.0 02.10", ""}}};
    };
    // The stored cycle's value has a decimal comma.
    const QList<Archive_Block> stored = cycle("Cycle Data", "Temp. (sensor 1)", "134,5 \u00B0C", "0083-Start sterilizing");
    // Italian or French words, other punctuation and a decimal point where the comma was still
    // make a repeat; a changed digit in the label, the value or the event code makes a new cycle.
    const struct {
        QList<Archive_Block> offered;
        int result;
    } cases[] = {
        {cycle("Dati ciclo", "Temperatura sonda 1", "134.5 \u00B0C", "0083-Inizio sterilizzazione"), Download_Already_Stored},
        {cycle("Donn\u00E9es", "Temp\u00E9rature : sonde 1", "134,5 \u00B0C", "0083-Phase : st\u00E9rilisation"),
         Download_Already_Stored},
        {cycle("Cycle Data", "Temp. (sensor 2)", "134,5 \u00B0C", "0083-Start sterilizing"), Download_Stored},
        {cycle("Cycle Data", "Temp. (sensor 1)", "134,6 \u00B0C", "0083-Start sterilizing"), Download_Stored},
        {cycle("Cycle Data", "Temp. (sensor 1)", "134,5 \u00B0C", "0084-Start sterilizing"), Download_Stored},
    };
    for (const auto& c : cases) {
        Archive_Folder archive;
        // Another download follows the stored cycle, so a repeat is found even when it is not the
        // file's last cycle.
        archive.app.Write("Commesse/AB12.VRK", Encode_Blocks(stored) + Encode_Blocks(Panel_Download()));
        Scripted_Prompts operator_;
        EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "AB12", c.offered), c.result)
            << Plain_Of(c.offered).join(" | ").toStdString();
    }
}


namespace {

// A download of each kind as its section writers lay it out: the section line, the factory number,
// the address, the start date and time first, then the cycle's values, `samples` samples and (not
// for a PCD record) its events.
struct Download_Shape {
    const char* What;
    Archive_Kind Kind;
    QString Code;
    QList<Archive_Block> Blocks;
};

QList<Download_Shape> Download_Shapes(int samples) {
    const auto head = [](const QString& address) {
        return QStringList{Get_Text(348) + ": F001", Get_Text(67) + ": " + address, Get_Text(349) + ": 14-05-2024",
                           Get_Text(350) + ": 10:30:45", Get_Text(143) + ": 3 - 134 STANDARD"};
    };
    // The three kinds differ in address and in how a sample is laid out.
    QStringList panel = head("2"), washer = head("127.0.0.1"), pcd = head("7");
    for (int i = 0; i < samples; ++i) {
        panel << QStringLiteral("01 %1 02.05 121.3 02.04").arg(100 + i);
        // Washer minutes wrap at 60 and are padded to two digits.
        washer << QStringLiteral("01 10:%1:00 093.5").arg(i % 60, 2, 10, QLatin1Char('0'));
        pcd << QStringLiteral("%1 134.1 2.10").arg(i);
    }
    // Panel has sections 51 and 52, washer 53, 54 and 55, and the PCD record 50 alone.
    return {
        {"panel", Archive_Kind::Sterilizer_Work_Order, "C0300001",
         {Section_Block(51, panel), Section_Block(52, {"0083-Start sterilizing: 10:40:00 134.0 02.10"})}},
        {"washer", Archive_Kind::Washer_Work_Order, "W0100001",
         {Section_Block(53, washer), Section_Block(54, {"0121-Pre-washing: 10:05:30"}), Section_Block(55, {"A 1"})}},
        {"pcd", Archive_Kind::Sterilizer_Work_Order, "C0700003", {Section_Block(50, pcd)}},
    };
}

// Where the `line`-th line of `bytes` ends (its CR), counted from 0.
qsizetype Line_End(const QByteArray& bytes, int line) {
    qsizetype at = -2;
    for (int i = 0; i <= line; ++i) at = bytes.indexOf("\r\n", at + 2);
    return at;
}

}  // namespace

TEST(Archive_Writer, a_copy_cut_short_at_the_end_of_its_file_is_replaced_by_the_whole_cycle_offered_again) {
    for (const Download_Shape& shape : Download_Shapes(41)) {
        const QByteArray before = "set section\r\n";
        Set_Scramble_Key_Source([] { return 32; });  // the keys every Archive_Folder below writes with
        const QByteArray whole = Encode_Blocks(shape.Blocks);
        // Only the cut inside the start time leaves the copy short of what tells it apart; every
        // other cut already holds the whole start time.
        struct Cut {
            const char* what;
            qsizetype at;
            bool removed;  // the cut copy holds the lines that tell it from any other cycle
        } const cuts[] = {
            {"inside the start time", Line_End(whole, 4) - 3, false},
            {"between the start time's CR and LF", Line_End(whole, 4) + 1, true},
            {"after the start time", Line_End(whole, 4) + 2, true},
            {"after a key byte", Line_End(whole, 6) + 3, true},
            {"inside a sample", Line_End(whole, 20) + 9, true},
            {"between a sample's CR and LF", Line_End(whole, 30) + 1, true},
            {"two bytes short", whole.size() - 2, true},
        };
        for (const Cut& cut : cuts) {
            const std::string name = std::string(shape.What) + ", " + cut.what;
            Archive_Folder archive;
            const QString file = "Commesse/" + shape.Code + Archive_Extension(shape.Kind);
            // The cut copy is the file's last bytes, after a line of the work order's own.
            archive.app.Write(file, before + whole.left(cut.at));
            Scripted_Prompts operator_;
            ASSERT_EQ(Append_Download(shape.Kind, shape.Code, shape.Blocks), Download_Stored) << name;
            const QByteArray bytes = archive.app.Read(file);
            // No CR is left without its LF, even when the cut fell between them.
            EXPECT_FALSE(Has_Lone_Cr(bytes)) << name;
            if (cut.removed) {
                // The cut copy is gone and exactly one whole copy follows the original line.
                EXPECT_EQ(bytes, before + whole) << name;
            } else {
                // Too little to be known as this cycle: kept, and the whole cycle follows on a line of its own.
                EXPECT_TRUE(bytes.startsWith(before + whole.left(cut.at))) << name;
                EXPECT_TRUE(bytes.endsWith("\r\n" + whole)) << name;
            }
            // The viewers' first cycle of the file is the whole one.
            const auto first = Find_Stored_Cycle(bytes, std::array{50, 51, 53}, Cycle_Choice::First);
            ASSERT_TRUE(first) << name;
            const QStringList data = shape.Blocks[0].Lines;
            if (cut.removed) {
                EXPECT_EQ(Unscramble_Lines(first->In(bytes).toByteArray()).mid(0, data.size()), data) << name;
            }
            EXPECT_TRUE(operator_.Done()) << name;
        }
    }
}

TEST(Archive_Writer, a_cut_copy_is_removed_only_when_it_is_this_cycle_and_nothing_follows_it) {
    // The panel shape with ten samples.
    const Download_Shape shape = Download_Shapes(10)[0];
    Set_Scramble_Key_Source([] { return 32; });
    const QByteArray whole = Encode_Blocks(shape.Blocks);
    QList<Archive_Block> other_start = shape.Blocks;
    other_start[0].Lines[4] = Get_Text(350) + ": 10:30:46";
    // The cut keeps nine whole lines, the start time among them, enough to know a copy of this
    // cycle.
    const QByteArray cut = whole.left(Line_End(whole, 8) + 2);
    const struct {
        const char* what;
        QByteArray in_file;
    } cases[] = {
        {"another cycle's cut copy", Encode_Blocks(other_start).left(cut.size())},
        {"a line of other software after the cut copy", cut + "appended elsewhere\r\n"},
        {"the cut copy before a later cycle", cut + Encode_Blocks(other_start)},
    };
    // In each case the file's bytes stay and the whole cycle is appended after them.
    for (const auto& c : cases) {
        Archive_Folder archive;
        const QString file = "Commesse/" + shape.Code + ".VRK";
        archive.app.Write(file, c.in_file);
        Scripted_Prompts operator_;
        ASSERT_EQ(Append_Download(shape.Kind, shape.Code, shape.Blocks), Download_Stored) << c.what;
        EXPECT_EQ(archive.app.Read(file), c.in_file + whole) << c.what;
    }
}

TEST(Archive_Writer, a_cycle_kept_in_unsaved_replaces_its_own_cut_copy_there) {
    // The washer shape with 41 samples.
    const Download_Shape shape = Download_Shapes(41)[1];
    Archive_Folder archive;
    const QByteArray whole = Encode_Blocks(shape.Blocks);
    archive.app.Write("UNSAVED/" + shape.Code + ".LAV", whole.left(Line_End(whole, 12) + 1));
    QString error;
    // Append_Blocks is called on the UNSAVED path itself and fills an error text on failure.
    ASSERT_TRUE(Append_Blocks(archive.app.Path("UNSAVED/" + shape.Code + ".LAV"), shape.Blocks, error)) << error.toStdString();
    // The file holds one whole copy and nothing of the cut one.
    EXPECT_EQ(archive.app.Read("UNSAVED/" + shape.Code + ".LAV"), whole);
}

TEST(Archive_Writer, a_work_order_file_is_never_appended_to_through_what_stands_at_its_name) {
    Language = 1;
    Archive_Folder archive;
    archive.app.Write("outside/target.VRK", "outside\r\n");
    const QByteArray other_order = Encode_Blocks(Cycle_Started_At("09:00:00"));
    archive.app.Write("Commesse/C0400002.VRK", other_order);
    const Blocking_Name_Device device(QFile::encodeName(archive.app.Path("outside/null-device")));
    // A link to another work order's file would file the cycle under that order.
    const Blocking_Name_Case to_other_order{"link to another work order's file", [](const QByteArray& n, const QByteArray&,
                                                                                    const QByteArray&, bool) {
        // The link target is relative, so it names C0400002.VRK in the same archive folder.
        return ::symlink("C0400002.VRK", n.constData()) == 0;
    }};
    // The shared cases plus the link to another work order.
    QList<Blocking_Name_Case> cases(std::begin(kBlocking_Name_Cases), std::end(kBlocking_Name_Cases));
    cases.append(to_other_order);
    for (const auto& [kind, code] : {std::pair{Archive_Kind::Sterilizer_Work_Order, QStringLiteral("C0300001")},
                                     std::pair{Archive_Kind::Washer_Work_Order, QStringLiteral("W0100001")}}) {
        const QString path = archive.File(code + Archive_Extension(kind));
        const QByteArray outside = QFile::encodeName(archive.app.Path("outside/target.VRK"));
        for (const Blocking_Name_Case& c : cases) {
            const std::string name = code.toStdString() + ", " + c.What;
            if (device.Skips(c)) continue;
            ASSERT_TRUE(device.Make(c, QFile::encodeName(path), outside)) << name;
            const auto before = Snapshot(archive.app.Path(""));
            Scripted_Prompts operator_;
            // Each case is asked twice, yes then no, and ends with the notice.
            const QString reason = std::string(c.What) == "folder" ? QString::fromLocal8Bit(std::strerror(EISDIR)) : Get_Text(645);
            operator_.Expect_Question(Save_Question("'" + path + "': " + reason), true, Icon_Critical)
                .Expect_Question(Save_Question("'" + path + "': " + reason), false, Icon_Critical)
                .Expect_Message(Get_Text(247), Icon_Exclamation);
            EXPECT_EQ(Append_Download(kind, code, Cycle_Started_At("12:02:11")), Download_Failed) << name;
            EXPECT_EQ(Snapshot(archive.app.Path("")), before) << name;
            EXPECT_TRUE(device.Stays()) << name;
            EXPECT_TRUE(operator_.Done()) << name;
            QFile::remove(path);
            QDir().rmdir(path);
        }
    }
    // The targets of the links kept their bytes.
    EXPECT_EQ(archive.app.Read("outside/target.VRK"), "outside\r\n");
    EXPECT_EQ(archive.app.Read("Commesse/C0400002.VRK"), other_order);
}

TEST(Archive_Writer, a_cycle_held_by_the_file_a_link_names_is_not_taken_as_stored) {
    Archive_Folder archive;
    const QList<Archive_Block> cycle = Cycle_Started_At("12:02:11");
    archive.app.Write("Commesse/C0400002.VRK", Encode_Blocks(cycle));
    // C0300001.VRK is a link to a file that already holds this exact cycle.
    ASSERT_EQ(::symlink("C0400002.VRK", QFile::encodeName(archive.File("C0300001.VRK")).constData()), 0);
    Acting_Prompts operator_(std::deque<Acting_Prompts::Answer>{{false}});
    // The cycle read through the link is not taken as stored; the no answer fails the download and
    // the linked file stays as it was.
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "C0300001", cycle), Download_Failed);
    EXPECT_EQ(archive.app.Read("Commesse/C0400002.VRK"), Encode_Blocks(cycle));
}

TEST(Archive_Writer, a_file_without_work_order_renamed_into_place_is_stored_though_its_folder_sync_fails) {
    Archive_Folder archive;
    archive.app.Write("Commesse/ZZ0042.VRK", Encode_Blocks(Cycle_Started_At("10:30:45")));
    const QList<Archive_Block> later = Cycle_Started_At("12:02:11");
    Scripted_Prompts operator_;
    // The sync of the archive folder after the new file takes its place now fails with EIO.
    Set_Folder_Sync_Failure(EIO);
    const int stored = Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", later);
    // Back to 0, so later syncs run normally.
    Set_Folder_Sync_Failure(0);
    // Reported as what it is: stored, so that no question and no copy in UNSAVED follow.
    EXPECT_EQ(stored, Download_Stored);
    EXPECT_EQ(archive.app.Read("Commesse/ZZ0042.VRK"), Encode_Blocks(later));
    EXPECT_TRUE(operator_.Done());
    // The line on record names the file stored and the folder whose sync failed.
    const QByteArray log = archive.app.Read("QUENVAR.LOG");
    EXPECT_TRUE(log.contains(QFile::encodeName("'" + archive.File("ZZ0042.VRK") + "' stored")) && log.contains(QFile::encodeName("'" + Commesse_Directory + "': ")))
        << log.toStdString();
}


TEST(Archive_Writer, a_cycle_is_never_kept_in_unsaved_through_a_link_at_its_name) {
    Archive_Folder archive;
    archive.app.Write("outside/elsewhere.LAV", "outside\r\n");
    QDir().mkpath(archive.app.Path("UNSAVED"));
    const QString kept = archive.app.Path("UNSAVED/W0100001.LAV");
    // The kept copy's name in UNSAVED is a link to a file outside.
    ASSERT_EQ(::symlink(QFile::encodeName(archive.app.Path("outside/elsewhere.LAV")).constData(),
                        QFile::encodeName(kept).constData()),
              0);
    // The archive refuses the cycle too: its folder is gone.
    QDir(Commesse_Directory).removeRecursively();
    Refused_Download_Keeper keeper;
    Acting_Prompts operator_(std::deque<Acting_Prompts::Answer>{{false}});
    ASSERT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "W0100001", Cycle_Started_At("12:02:11")), Download_Failed);
    // Save_Kept_Download hands back the cycle it could not keep, here with its code.
    const auto unstored = keeper.Save_Kept_Download();
    // Not kept: the machine goes on offering it, and the notice names the refused file and why.
    ASSERT_TRUE(unstored.has_value());
    EXPECT_EQ(unstored->Code, QStringLiteral("W0100001"));
    // The link target is untouched and the link is still there.
    EXPECT_EQ(archive.app.Read("outside/elsewhere.LAV"), "outside\r\n");
    EXPECT_TRUE(QFileInfo(kept).isSymLink());
    // Told after the poll, as every cycle left for a person to deal with.
    const QStringList told = Pending_Operator_Notices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.last().contains("'" + kept + "': " + Get_Text(645))) << told.last().toStdString();
}


namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// lstat reads the entry itself, not what a link names; a missing path gives 0.
nlink_t Names_Of(const QString& path) {
    struct stat status {};
    return ::lstat(Native(path).constData(), &status) == 0 ? status.st_nlink : 0;
}

}  // namespace

// A de-duplicating tool makes one file of two equal ones: the work order's name then also names
// another work order's file, or one outside the plant.
TEST(Archive_Writer, a_work_order_file_with_another_name_is_refused_by_name_and_the_cycle_kept_in_unsaved) {
    Language = 1;
    Archive_Folder archive;
    const QByteArray other_order = Encode_Blocks(Cycle_Started_At("09:00:00"));
    archive.app.Write("Commesse/C0400002.VRK", other_order);
    archive.app.Write("outside/elsewhere.LAV", "outside\r\n");
    const struct {
        Archive_Kind kind;
        QString code;
        QString other_name;
    } cases[] = {
        {Archive_Kind::Sterilizer_Work_Order, "C0300001", archive.File("C0400002.VRK")},
        {Archive_Kind::Washer_Work_Order, "W0100001", archive.app.Path("outside/elsewhere.LAV")},
    };
    for (const auto& c : cases) {
        const std::string name = c.code.toStdString();
        const QString path = archive.File(c.code + Archive_Extension(c.kind));
        // app.Read takes a path under the application folder, so the other name is made relative
        // to it.
        const QByteArray other_before = archive.app.Read(QDir(archive.app.Path("")).relativeFilePath(c.other_name));
        // A hard link gives the work order's name to the other file.
        ASSERT_EQ(::link(Native(c.other_name).constData(), Native(path).constData()), 0) << name;
        const QList<Archive_Block> cycle = Cycle_Started_At("12:02:11");
        Refused_Download_Keeper keeper;
        Scripted_Prompts operator_;
        // The refusal names the path and Other_Names_Text.
        const QString refused = Save_Question("'" + path + "': " + Other_Names_Text());
        operator_.Expect_Question(refused, true, Icon_Critical).Expect_Question(refused, false, Icon_Critical);
        // Not stored in the archive: the keeper puts it into UNSAVED, which tells where.
        EXPECT_EQ(Append_Download(c.kind, c.code, cycle), Download_Failed) << name;
        // No value back means the keeper stored the cycle in UNSAVED.
        EXPECT_FALSE(keeper.Save_Kept_Download().has_value()) << name;
        EXPECT_TRUE(operator_.Done()) << name;
        EXPECT_EQ(archive.app.Read("UNSAVED/" + c.code + Archive_Extension(c.kind)), Encode_Blocks(cycle)) << name;
        // Both names still name the one file, whose bytes are as they were.
        EXPECT_EQ(archive.app.Read(QDir(archive.app.Path("")).relativeFilePath(c.other_name)), other_before) << name;
        EXPECT_EQ(Names_Of(path), nlink_t{2}) << name;
        // The extra name is removed so the next case finds no file there.
        QFile::remove(path);
    }
    EXPECT_EQ(archive.app.Read("Commesse/C0400002.VRK"), other_order);
    EXPECT_EQ(archive.app.Read("outside/elsewhere.LAV"), "outside\r\n");
}

TEST(Archive_Writer, a_cycle_is_never_kept_in_unsaved_through_another_name_of_the_file_there) {
    Language = 1;
    Archive_Folder archive;
    archive.app.Write("outside/elsewhere.LAV", "outside\r\n");
    QDir().mkpath(archive.app.Path("UNSAVED"));
    const QString kept = archive.app.Path("UNSAVED/W0100001.LAV");
    // The UNSAVED name is a second name of a file outside.
    ASSERT_EQ(::link(Native(archive.app.Path("outside/elsewhere.LAV")).constData(), Native(kept).constData()), 0);
    QDir(Commesse_Directory).removeRecursively();
    Refused_Download_Keeper keeper;
    Acting_Prompts operator_(std::deque<Acting_Prompts::Answer>{{false}});
    ASSERT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, "W0100001", Cycle_Started_At("12:02:11")), Download_Failed);
    // Stored nowhere: the machine goes on offering the cycle, and the notice names the file and why.
    const auto unstored = keeper.Save_Kept_Download();
    ASSERT_TRUE(unstored.has_value());
    EXPECT_EQ(archive.app.Read("outside/elsewhere.LAV"), "outside\r\n");
    // The hard link is left as it was, still two names for one file.
    EXPECT_EQ(Names_Of(kept), nlink_t{2});
    const QStringList told = Pending_Operator_Notices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.last().contains("'" + kept + "': " + Other_Names_Text())) << told.last().toStdString();
}

// A file without a work order is replaced whole: its name gets a file of its own.
TEST(Archive_Writer, a_file_replaced_whole_at_a_name_with_another_leaves_the_other_name_as_it_was) {
    Archive_Folder archive;
    const QByteArray earlier = Encode_Blocks(Cycle_Started_At("10:30:45"));
    archive.app.Write("outside/ZZ0042.VRK", earlier);
    const QString path = archive.File("ZZ0042.VRK");
    // The archive name and a file outside name one file holding the earlier cycle.
    ASSERT_EQ(::link(Native(archive.app.Path("outside/ZZ0042.VRK")).constData(), Native(path).constData()), 0);
    const QList<Archive_Block> later = Cycle_Started_At("12:02:11");
    Scripted_Prompts operator_;
    EXPECT_EQ(Append_Download(Archive_Kind::Sterilizer_Work_Order, "ZZ0042", later), Download_Stored);
    EXPECT_EQ(archive.app.Read("Commesse/ZZ0042.VRK"), Encode_Blocks(later));
    // The outside name keeps the earlier cycle, and the archive name now has a file of its own
    // with one name.
    EXPECT_EQ(archive.app.Read("outside/ZZ0042.VRK"), earlier);
    EXPECT_EQ(Names_Of(path), nlink_t{1});
}

}  // namespace archive_writer_test

/*
 * Tests `Download_QD_Cycle`, which imports one sterilizer cycle from a report XML and a sample XML
 * on the share. It copies both files into the QD archive under the sterilizer's factory number,
 * then writes the scrambled cycle file `ZZ`+serial+cycle into Commesse, moving an earlier file
 * aside under a free `~N` name. `QD_Plant` builds the app folder, the share and sterilizer 1.
 * `Scripted_Prompts` or `Acting_Prompts` stand in for the operator and record every message,
 * question and progress step. `Test_Clock` replaces the import's clock, so the quiet two-minute
 * wait for files that are missing or do not yet parse can be stepped by hand. That wait shows up
 * as `Download_Out_Of_Step` results until a question is asked and answered.
 */
#include <gtest/gtest.h>

#include "core/common/operator_notices.h"

#include <QDirIterator>

#include <functional>

#include "core/archive/download_result.h"
#include "core/archive/qd_import.h"
#include "core/archive/unsaved_cycles.h"
#include "core/archive/qd_report.h"
#include "core/common/code_page.h"
#include "core/common/text_file.h"
#include "qd_plant.h"
#include "support/file_size_limit.h"
#include "support/read_only_folders.h"
#include "support/scripted_prompts.h"

namespace qd_import_test {

namespace {

// A cycle file that must still be there byte for byte after any failed import.
const QByteArray kEarlier_File = "earlier import\r\n";

// The import's clock, moved by hand.
qint64 now_ms = 0;
// Installed as the import clock by `Test_Clock`; tests move it by setting `now_ms`.
qint64 Test_Now() { return now_ms; }
constexpr qint64 kTwo_Minutes_Ms = 120'000;

// A settable clock for the wait for whole reports, from 0 on.
struct Test_Clock {
    // Resets the time to 0 before installing the clock, so each case's two minutes start at 0.
    Test_Clock() {
        now_ms = 0;
        Set_QD_Import_Clock(Test_Now);
    }
    // Uninstalls the clock so later tests do not run on a stale `now_ms`.
    ~Test_Clock() { Set_QD_Import_Clock(nullptr); }
};

QByteArray Replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    // Fails the test when the fixture no longer contains `from`, instead of silently testing
    // unchanged bytes.
    EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
    return bytes.replace(from, to);
}

// The question after two minutes of waiting for a file of cycle 57 on the share.
QString Wait_Question(const QD_Plant& plant, const QString& share_file, const QString& error) {
    // Fills the text's placeholders with the machine name, the cycle number, the full path of the
    // awaited share file and the parse or open error.
    return Get_Text(684.5).arg("Steri 1", "57", plant.app.Path(share_file), error);
}

// A caller that knows the cycle held already as the one it stored last.
QD_Import_Hooks Offered_Again() {
    QD_Import_Hooks hooks;
    // Claims every identity offered as the one stored last, which lets the import answer
    // `Download_Already_Stored`.
    hooks.Offered_Again = [](const QD_Cycle_Identity&) { return true; };
    return hooks;
}

// Every file under a folder, by path relative to it.
QStringList Files_Under(const QString& root) {
    QStringList files;
    // Hidden files are listed too, so a leftover temporary file would show up in the comparisons;
    // sorting makes the lists comparable.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// An operator whose answer can change the world before it returns.
class Acting_Prompts final : public Prompts {
public:
    Acting_Prompts() { Set_Prompts(this); }
    ~Acting_Prompts() override { Set_Prompts(nullptr); }
    void Show_Message(const QString& text, int icon) override { log.append(QStringLiteral("message[%1]: %2").arg(icon).arg(text)); }
    bool Ask_Yes_No(const QString& text, int icon, bool) override {
        log.append(QStringLiteral("question[%1]: %2").arg(icon).arg(text));
        // Runs between the question being logged and the answer being returned, so a test can
        // change files while the question is open.
        if (before_answer) before_answer();
        return answer;
    }
    // No progress window is given, so the import runs without one.
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override { return nullptr; }
    QStringList log;
    bool answer = false;
    std::function<void()> before_answer;
};

}  // namespace

TEST(QD_Import, cycle_57_of_serial_7_becomes_zz000700057_from_utf8_and_latin1_reports) {
    // Both encodings of the same report must give identical cycle lines and bytes.
    for (const char* fixture : {"Report57_utf8.XML", "Report57_latin1.XML"}) {
        QD_Plant plant;
        plant.Share_Cycle_57(fixture);
        Scripted_Prompts prompts;
        QString base_name = "unchanged";
        ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0) << fixture;
        EXPECT_EQ(base_name, QStringLiteral("ZZ000700057"));
        EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57())) << fixture;
        EXPECT_EQ(plant.Cycle_Bytes(), Stored_With_Key_32(Golden_Cycle_57())) << fixture;
        // The copies stay in the machine's folder; nothing else is left behind.
        EXPECT_EQ(Files_Under(plant.app.Path("QD")), (QStringList{"F123/AI57.XML", "F123/Report57.XML"}));
        EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), QStringList{"ZZ000700057.QD"});
        EXPECT_EQ(prompts.Log(), QStringList{"progress: Steri 1/Download Cycle 57 in progress. Please wait ..."} +
                                     QStringList{"progress: Steri 1/Download Cycle 57 in progress. Please wait ..."} +
                                     QStringList{"progress: Steri 1/Download Cycle 57 in progress. Please wait ..."});
        // 12 steps up to the header, one for each of the fixture's 2 samples and one for each of
        // its 3 events, following the count in the 250-sample test below.
        EXPECT_EQ(prompts.Progress_Steps(), 12 + 2 + 3);
    }
}

TEST(QD_Import, a_new_import_writes_the_file_whole_and_keeps_an_earlier_file_that_holds_no_cycle_aside) {
    QD_Plant plant;
    // 5000 bytes of 'x' hold no cycle, so the import moves them aside to `~1` instead of
    // overwriting them.
    plant.app.Write("Commesse/ZZ000700057.QD", QByteArray(5000, 'x'));
    plant.Share_Cycle_57();
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57()));
    EXPECT_EQ(plant.app.Read("Commesse/ZZ000700057~1.QD"), QByteArray(5000, 'x'));
}

// Files that do not parse are first waited for silently, then asked about, then given up. Files
// that parse but lack a tag or hold an out-of-range number fail at once with a critical message
// and `Download_Failed`. Either way, base_name, the earlier cycle file and Commesse are left as
// they were.
TEST(QD_Import, every_failure_shows_its_message_and_leaves_the_earlier_file_intact) {
    const QByteArray report = QD_Plant::Fixture("Report57_utf8.XML");
    const QByteArray samples = QD_Plant::Fixture("AI57.XML");
    struct Case {
        const char* name;
        QByteArray report;
        QByteArray samples;
        QString message;  // "%R" and "%S" stand for the local copies' paths
        bool parses = true;  // a file that does not parse is read again silently for two minutes first
    } cases[] = {
        {"report not well-formed", Replaced(report, "</Header>", ""), samples, "Error parsing file '%R'", false},
        {"sample file not well-formed", report, samples.left(samples.size() - 10), "Error parsing file '%S'", false},
        {"report in an unknown encoding", Replaced(report, "UTF-8", "EBCDIC-US"), samples, "Error parsing file '%R'", false},
        {"no header", Replaced(report, "Header>", "Head>"), samples, "Node '/root/Header' not found in '%R'"},
        {"no footer", Replaced(report, "Footer>", "Foot>"), samples, "Node '/root/Footer' not found in '%R'"},
        {"other document element", Replaced(report, "root>", "Root>"), samples, "Node '/root/Header' not found in '%R'"},
        {"no serial", Replaced(report, "<Serial>7</Serial>", ""), samples,
         "Invalid file format: <Serial> tag not found in %R"},
        {"no program", Replaced(report, "<Program> Prion 134 °C </Program>", ""), samples,
         "Invalid file format: <Program> tag not found in %R"},
        {"no end time", Replaced(report, "<EndTime>11:02:31</EndTime>", ""), samples,
         "Invalid file format: <EndTime> tag not found in %R"},
        {"no result", Replaced(report, "<Result>0</Result>", ""), samples,
         "Invalid file format: <Result> tag not found in %R"},
        {"an event without F0", Replaced(report, "<Fo_control>12.75</Fo_control>", ""), samples,
         "Invalid file format: <Fo_control> tag not found in %R"},
        {"an event without phase group", Replaced(report, "<Phase_Group>PRE</Phase_Group>", ""), samples,
         "Invalid file format: <Phase_Group> tag not found in %R"},
        {"a sample without recorder pressure", report, Replaced(samples, "<PT16>2090</PT16>", ""),
         "Invalid file format: <PT16> tag not found in %S"},
        {"cycle number beyond 32 bits", Replaced(report, "<Cnumber>57</Cnumber>", "<Cnumber>2147483648</Cnumber>"), samples,
         "Invalid file format: <Cnumber> value out of range in %R"},
        {"event number beyond 16 bits", Replaced(report, "<EventID>8</EventID>", "<EventID>32768</EventID>"), samples,
         "Invalid file format: <EventID> value out of range in %R"},
    };
    for (const Case& c : cases) {
        QD_Plant plant;
        plant.app.Write("Commesse/ZZ000700057.QD", kEarlier_File);
        plant.Share("Report57.XML", c.report);
        plant.Share("AI57.XML", c.samples);
        QString message = c.message;
        // The expected text names the local copies in the archive, not the files on the share.
        message.replace("%R", plant.Local_Copy("Report57.XML")).replace("%S", plant.Local_Copy("AI57.XML"));
        const Test_Clock clock;
        QString base_name = "unchanged";
        Scripted_Prompts prompts;
        if (c.parses) {
            prompts.Expect_Message(message, Icon_Critical);
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Failed) << c.name;
        } else {
            // Read again quietly for two minutes, then asked about once, naming the file on the share.
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step) << c.name;
            // Moves exactly to the end of the quiet wait, so the next call asks.
            now_ms += kTwo_Minutes_Ms;
            const bool report = message.contains("Report57");
            QString error;
            Xml_Document ignored;
            // Parses the same bytes the same way to get the exact error text the question quotes.
            plant.reader.Parse(report ? c.report : c.samples, report ? plant.Local_Copy("Report57.XML") : plant.Local_Copy("AI57.XML"),
                               ignored, error);
            prompts.Expect_Question(Wait_Question(plant, report ? "share/Report57.XML" : "share/AI57.XML", error), false,
                                    Icon_Exclamation);
            // The first call after two minutes asks and gets No; the next call turns that answer
            // into `Download_Given_Up` and sets `Given_Up_By_Operator`.
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step) << c.name;  // asked, answered No
            QD_Import_Hooks hooks;
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name, &hooks), Download_Given_Up) << c.name;
            EXPECT_TRUE(hooks.Given_Up_By_Operator) << c.name;
            EXPECT_TRUE(Files_Under(plant.app.Path("QD")).isEmpty()) << c.name;  // nothing cut is copied
        }
        EXPECT_TRUE(prompts.Done()) << c.name;
        EXPECT_EQ(base_name, QStringLiteral("unchanged")) << c.name;
        EXPECT_EQ(plant.Cycle_Bytes(), kEarlier_File) << c.name;
        EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), QStringList{"ZZ000700057.QD"}) << c.name;
    }
}

// The report is present and the sample file is not. Answer 0 keeps waiting and answer 1 gives up,
// covered by `wait` true and false.
TEST(QD_Import, a_file_missing_on_the_share_is_waited_for_quietly_then_asked_about_once) {
    for (const bool wait : {true, false}) {
        QD_Plant plant;
        const Test_Clock clock;
        plant.app.Write("Commesse/ZZ000700057.QD", kEarlier_File);
        plant.Share("Report57.XML", QD_Plant::Fixture("Report57_utf8.XML"));
        Scripted_Prompts prompts;
        QString base_name;
        // Every call before 120000 ms only waits, with no message, question or progress.
        for (const qint64 at : {qint64{0}, qint64{5'000}, kTwo_Minutes_Ms - 1}) {
            now_ms = at;
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step) << at;
        }
        EXPECT_TRUE(prompts.Log().isEmpty());  // not even a progress window
        now_ms = kTwo_Minutes_Ms;
        const QString question = Wait_Question(plant, "share/AI57.XML", "No such file or directory");
        // A machine question stays open until `Answer_Open_Question`, so the import is seen to
        // keep running while it is open.
        prompts.Expect_Machine_Question(question, Icon_Exclamation, Yes_No_Choices());
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
        // Asked once: while it stands open the import goes on waiting.
        now_ms = 3 * kTwo_Minutes_Ms;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
        prompts.Answer_Open_Question(question, wait ? 0 : 1);
        QD_Import_Hooks hooks;
        // The answer is taken at 360000 ms, which starts the next quiet period.
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name, &hooks), wait ? Download_Out_Of_Step : Download_Given_Up);
        EXPECT_EQ(hooks.Given_Up_By_Operator, !wait);
        EXPECT_EQ(plant.Cycle_Bytes(), kEarlier_File);
        if (!wait) continue;
        // Waited for: quiet for two minutes from the answer taken, then asked again; stored once the file is there.
        now_ms = 4 * kTwo_Minutes_Ms - 1;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
        EXPECT_TRUE(prompts.Done());
        prompts.Expect_Question(Wait_Question(plant, "share/AI57.XML", "No such file or directory"), true, Icon_Exclamation);
        now_ms = 4 * kTwo_Minutes_Ms;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
        EXPECT_TRUE(prompts.Done());
        // Once the file appears, the next call stores the cycle without asking.
        plant.Share("AI57.XML", QD_Plant::Fixture("AI57.XML"));
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored);
        EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57()));
        EXPECT_TRUE(prompts.Done());
    }
}

TEST(QD_Import, a_hostile_serial_names_no_file) {
    // Serials holding path separators, a drive colon or a control character would each make a file
    // name outside or unlike the archive's.
    for (const char* serial : {"../../escape", "a\\b", "C:7", "7\x01", "a/b"}) {
        QD_Plant plant;
        plant.app.Write("Commesse/ZZ000700057.QD", kEarlier_File);
        plant.Share("Report57.XML", Replaced(QD_Plant::Fixture("Report57_utf8.XML"), "<Serial>7</Serial>",
                                             QByteArray("<Serial>") + serial + "</Serial>"));
        plant.Share("AI57.XML", QD_Plant::Fixture("AI57.XML"));
        Scripted_Prompts prompts;
        // The message names the file the serial would make.
        prompts.Expect_Message_Starting("'" + Commesse_Directory + "/ZZ", Icon_Critical);
        QString base_name = "unchanged";
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1) << serial;
        ASSERT_FALSE(prompts.Log().isEmpty()) << serial;
        EXPECT_TRUE(prompts.Log().last().endsWith("00057.QD': Bad file name or number")) << prompts.Log().last().toStdString();
        EXPECT_EQ(base_name, QStringLiteral("unchanged"));
        EXPECT_EQ(plant.Cycle_Bytes(), kEarlier_File);
        // The archive copies are still made and kept; only the cycle file is refused.
        EXPECT_EQ(Files_Under(plant.app.Path("")),
                  (QStringList{"Commesse/ZZ000700057.QD", "QD/F123/AI57.XML", "QD/F123/Report57.XML", "share/AI57.XML",
                               "share/Report57.XML"}))
            << serial;
    }
}

TEST(QD_Import, a_hostile_factory_number_names_no_folder_and_nothing_is_copied) {
    // Each factory number would name a folder outside the QD archive or not a single folder in it,
    // so the import stops before copying anything.
    for (const char* factory_number : {"../escape", "..", ".", "a/b", "x\\..\\y"}) {
        QD_Plant plant;
        plant.Share_Cycle_57();
        Sterilizers[1].Factory_Number = factory_number;
        Scripted_Prompts prompts;
        prompts.Expect_Message(Get_Text(512.5).replace("%s", QD_Archive_Directory + "/" + factory_number), Icon_Critical);
        QString base_name;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1) << factory_number;
        EXPECT_EQ(Files_Under(plant.app.Path("")), (QStringList{"share/AI57.XML", "share/Report57.XML"})) << factory_number;
        EXPECT_TRUE(QDir(plant.app.Path("QD")).isEmpty());
    }
}

// Three ways to lack the machine's folder: an archive folder that does not exist, no archive
// folder set, and a file where the folder should be. Each shows the text 512.5 with the path and
// returns 1.
TEST(QD_Import, a_missing_archive_folder_or_machine_folder_writes_nothing_there_or_in_the_archive) {
    {
        QD_Plant plant;
        plant.Share_Cycle_57();
        QD_Archive_Directory = plant.app.Path("nowhere");
        Scripted_Prompts prompts;
        prompts.Expect_Message(Get_Text(512.5).replace("%s", QD_Archive_Directory), Icon_Critical);
        QString base_name;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1);
    }
    {
        QD_Plant plant;
        plant.Share_Cycle_57();
        QD_Archive_Directory.clear();
        Scripted_Prompts prompts;
        prompts.Expect_Message(Get_Text(512.5).replace("%s", ""), Icon_Critical);
        QString base_name;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1);
    }
    {
        QD_Plant plant;
        plant.Share_Cycle_57();
        plant.app.Write("QD/F123", "a file where the folder should be");
        const QString folder = plant.app.Path("QD/F123");
        Scripted_Prompts prompts;
        // With a file in its way the operator is first asked about the folder; No leads to the
        // critical message.
        prompts.Expect_Question(Get_Text(509.5).replace("%s", folder), false, Icon_Exclamation)
            .Expect_Message(Get_Text(512.5).replace("%s", folder), Icon_Critical);
        QString base_name;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1);
        EXPECT_FALSE(QFileInfo::exists(plant.Cycle_File()));
    }
}

TEST(QD_Import, a_failed_write_reports_the_system_error_and_keeps_the_earlier_file) {
    QD_Plant plant;
    plant.app.Write("Commesse/ZZ000700057.QD", kEarlier_File);
    plant.Share("Report57.XML", QD_Plant::Fixture("Report57_utf8.XML"));
    // Values of 300 digits make the cycle file larger than either XML file.
    QByteArray samples = "<root>";
    for (int i = 0; i < 3; ++i)
        samples += "<AI><LocalCol>14/05/2024 10:15:31</LocalCol><TE22>1e300</TE22><PT11>1e300</PT11>"
                   "<TE27>1e300</TE27><PT16>1e300</PT16></AI>";
    plant.Share("AI57.XML", samples + "</root>");
    Scripted_Prompts prompts;
    prompts.Expect_Message_Starting("", Icon_Critical);
    QString base_name;
    {
        // Limits writes only within this block, so the checks after it read files freely.
        File_Size_Limit limit(1500);
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), 1);
    }
    EXPECT_EQ(plant.Cycle_Bytes(), kEarlier_File);
    EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), QStringList{"ZZ000700057.QD"});
}

// Removes every ReportData element and gives an empty sample root, so the cycle file has only the
// header, an F0 of N.A. and an empty events section.
TEST(QD_Import, a_report_without_samples_or_events_writes_the_bare_sections) {
    QD_Plant plant;
    QByteArray report = QD_Plant::Fixture("Report57_utf8.XML");
    const qsizetype first = report.indexOf("  <ReportData>");
    // 14 is the 13 characters of `</ReportData>` plus the one byte after it.
    const qsizetype last = report.lastIndexOf("</ReportData>") + 14;
    report.remove(first, last - first);
    plant.Share("Report57.XML", report);
    plant.Share("AI57.XML", "<?xml version=\"1.0\"?>\r\n<root/>\r\n");
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    QStringList expected = Golden_Cycle_57().mid(0, 12);
    expected << "F0: N.A." << "" << "[101-Cycle events]";
    EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(expected));
}

TEST(QD_Import, report_values_missing_or_odd_are_read_as_their_defaults) {
    const QByteArray report = QD_Plant::Fixture("Report57_utf8.XML");
    struct Case {
        const char* name;
        QByteArray report;
        int line;  // index in the golden lines
        QString expected;
    } cases[] = {
        {"result 1", Replaced(report, "<Result>0</Result>", "<Result>1</Result>"), 10, "Sterilizing result: 0 - Cycle FAILED"},
        {"result 00", Replaced(report, "<Result>0</Result>", "<Result>00</Result>"), 10, "Sterilizing result: 0 - Cycle FAILED"},
        {"result with blanks", Replaced(report, "<Result>0</Result>", "<Result> 0 </Result>"), 10, "Sterilizing result: 1 - Cycle OK"},
        {"no temperature", Replaced(report, "<SterTemp>134.5</SterTemp>", ""), 11, QString::fromUtf8("Sterilizing temperature: 0 °C")},
        {"negative temperature", Replaced(report, "<SterTemp>134.5</SterTemp>", "<SterTemp>-1</SterTemp>"), 11,
         "Sterilizing temperature: N.A."},
        {"temperature with text", Replaced(report, "<SterTemp>134.5</SterTemp>", "<SterTemp> 121.0 C</SterTemp>"), 11,
         QString::fromUtf8("Sterilizing temperature: 121 °C")},
        {"no operator", Replaced(report, QString::fromUtf8("<Operator>José Müller</Operator>").toUtf8(), ""), 9,
         "Machine Operator: N.A."},
        {"no program number", Replaced(report, "<ProgNumber>3</ProgNumber>", ""), 8,
         QString::fromUtf8("PLC Cycle number: 0 - Prion 134 °C")},
        {"serial of five digits", Replaced(report, "<Serial>7</Serial>", "<Serial>12345</Serial>"), 1,
         "Factory type number: 12345"},
        {"unknown phase", Replaced(report, "<Phase>2</Phase>", "<Phase>7</Phase>"), 17,
         "0003-Chamge of phase --> ??? (7): 10:15:31 98.3 1.01"},
        {"event time not a number", Replaced(report, "14/05/2024 10:20:00", "14/05/2024 10:2x:00"), 18,
         QString::fromUtf8("0009-Alarm: 12 (Porte ouverte à 121 °C): 00:00:00 121.3 2.10")},
    };
    // Each case is imported fresh and only its one golden line is compared.
    for (const Case& c : cases) {
        QD_Plant plant;
        plant.Share("Report57.XML", c.report);
        plant.Share("AI57.XML", QD_Plant::Fixture("AI57.XML"));
        Scripted_Prompts prompts;
        QString base_name;
        ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0) << c.name;
        const QString file = plant.app.Path("Commesse/" + base_name + ".QD");
        const QStringList lines = Unscramble_Lines(plant.app.Read("Commesse/" + base_name + ".QD"));
        ASSERT_GT(lines.size(), c.line) << c.name;
        EXPECT_EQ(lines[c.line], c.expected) << c.name;
    }
}

TEST(QD_Import, file_names_and_event_tag_follow_the_settings) {
    QD_Plant plant;
    // Digits replace the zeros from the right: cycle 57 gives Rep00057 from "Rep00000", and
    // Samples57 from "Samples0", whose one-digit field widens to fit.
    Report_Filename_Format = "Rep00000";
    AI_Filename_Format = "Samples0";
    ReportData_Tag_Name = "Event";
    QByteArray report = QD_Plant::Fixture("Report57_utf8.XML");
    report.replace("ReportData>", "Event>");
    plant.Share("Rep00057.XML", report);
    plant.Share("Samples57.XML", QD_Plant::Fixture("AI57.XML"));
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57()));
    EXPECT_TRUE(QFileInfo::exists(plant.Local_Copy("Rep00057.XML")));
    EXPECT_TRUE(QFileInfo::exists(plant.Local_Copy("Samples57.XML")));
}

TEST(QD_Import, the_file_name_comes_from_the_report_not_the_requested_cycle) {
    QD_Plant plant;
    // Cycle 9 is requested and the file shared under that number, but the name is built from the
    // report's Cnumber.
    plant.Share("Report9.XML", Replaced(QD_Plant::Fixture("Report57_utf8.XML"), "<Cnumber>57</Cnumber>", "<Cnumber>12.5</Cnumber>"));
    plant.Share("AI9.XML", QD_Plant::Fixture("AI57.XML"));
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 9, base_name), 0);
    EXPECT_EQ(base_name, QStringLiteral("ZZ000700012"));  // 12.5 rounds to the even 12
}

TEST(QD_Import, an_empty_factory_number_files_the_copies_in_the_qd_archive_folder_itself) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    // With no factory number the copies go straight into the QD folder with no subfolder.
    Sterilizers[1].Factory_Number.clear();
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    EXPECT_EQ(base_name, QStringLiteral("ZZ000700057"));
    EXPECT_EQ(Files_Under(plant.app.Path("QD")), (QStringList{"AI57.XML", "Report57.XML"}));
    EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57()));
}

TEST(QD_Import, the_bar_moves_per_sample_and_the_window_is_painted_every_100_samples) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    const QByteArray fixture = QD_Plant::Fixture("AI57.XML");
    const qsizetype first = fixture.indexOf("<AI>");
    // One whole <AI> element of the fixture, where 5 is the length of "</AI>".
    const QByteArray sample = fixture.mid(first, fixture.indexOf("</AI>") + 5 - first);
    QByteArray samples = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    for (int k = 0; k < 250; ++k) samples += sample + '\n';
    plant.Share("AI57.XML", samples + "</root>\n");
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    EXPECT_EQ(prompts.Progress_Steps(), 12 + 250 + 3);
    // The 12 steps up to the header and the 3 events paint at each step; the samples at 100 and 200.
    EXPECT_EQ(prompts.Progress_Paints(), 12 + 2 + 3);
}

namespace {
// Paths handed to the sync observer, in the order they are synced.
QStringList synced;
void Note_Sync(const QString& path) { synced.append(path); }
}  // namespace

TEST(QD_Import, the_archive_folder_is_synced_after_the_cycle_file_is_renamed_into_it) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    Scripted_Prompts prompts;
    synced.clear();
    Set_Sync_Observer(Note_Sync);
    QString base_name;
    const int16_t result = Download_QD_Cycle(1, 57, base_name);
    Set_Sync_Observer(nullptr);
    ASSERT_EQ(result, 0);
    // The cycle file is the import's last write: its data, then the folder that now names it.
    ASSERT_GE(synced.size(), 2);
    // The last two syncs are the cycle file itself, then the Commesse folder with a trailing
    // slash.
    EXPECT_EQ(synced.mid(synced.size() - 2), (QStringList{plant.Cycle_File(), plant.app.Path("Commesse") + "/"}));
}

namespace {

// The report of cycle 57 as a later cycle under the same number gives it: started at `start`.
QByteArray Report_57_Started_At(const QByteArray& start) {
    // Only the start time differs, which makes a different cycle under the same number 57.
    return Replaced(QD_Plant::Fixture("Report57_utf8.XML"), "<StartTime>10:15:00</StartTime>",
                    "<StartTime>" + start + "</StartTime>");
}

int Data_Sections(const QByteArray& stored) {
    int count = 0;
    // Counts lines that open section 100, so a file holding one cycle gives 1 and a file appended
    // to twice gives 2.
    for (const QString& line : Unscramble_Lines(stored)) count += Section_Number(line) == 100;
    return count;
}

}  // namespace

// First import stores; a later start time moves the first file to `~1`. The same later cycle
// offered again under another language and decimal separator is `Download_Already_Stored`. The
// first cycle's report again is only waited on, and a third start time moves the second file to
// `~2`.
TEST(QD_Import, a_later_cycle_of_the_same_number_keeps_the_earlier_cycle_file_beside_it) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored);
    const QByteArray earlier = plant.Cycle_Bytes();

    plant.Share("Report57.XML", Report_57_Started_At("12:40:07"));
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored);
    EXPECT_EQ(base_name, QStringLiteral("ZZ000700057"));
    const QByteArray later = plant.Cycle_Bytes();
    // 12:40:07 is written as 124007.
    EXPECT_TRUE(Unscramble_Lines(later).contains("Time of cycle beginnig: 124007"));
    EXPECT_EQ(plant.app.Read("Commesse/ZZ000700057~1.QD"), earlier);

    // The later cycle imported again, even in another language and with a decimal comma, is the
    // same cycle, stored already: its file is left as it is and nothing more is moved aside.
    Language = 0;
    Set_Decimal_Separator(",");
    QD_Import_Hooks offered_again = Offered_Again();
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name, &offered_again), Download_Already_Stored);
    EXPECT_EQ(plant.Cycle_Bytes(), later);
    EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), (QStringList{"ZZ000700057.QD", "ZZ000700057~1.QD"}));
    // The first cycle's report again, held under its kept-aside name: an old report, not stored again.
    const Test_Clock clock;
    plant.Share("Report57.XML", QD_Plant::Fixture("Report57_utf8.XML"));
    // The clock is installed so this old report is held in the quiet wait and nothing is stored or
    // moved.
    EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
    EXPECT_EQ(plant.Cycle_Bytes(), later);
    EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), (QStringList{"ZZ000700057.QD", "ZZ000700057~1.QD"}));

    // A third cycle of the number takes the next free name; the first two stay as they were.
    Language = 1;
    Set_Decimal_Separator(".");
    const QByteArray second = plant.Cycle_Bytes();
    plant.Share("Report57.XML", Report_57_Started_At("15:02:44"));
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored);
    EXPECT_EQ(plant.app.Read("Commesse/ZZ000700057~1.QD"), earlier);
    EXPECT_EQ(plant.app.Read("Commesse/ZZ000700057~2.QD"), second);
    EXPECT_TRUE(Unscramble_Lines(plant.Cycle_Bytes()).contains("Time of cycle beginnig: 150244"));
}

// When the copies into the archive cannot be made, whether the folder is read-only, the disk is
// full or the archive folder is missing, no cycle file reaches Commesse and no copy stays in QD.
// `Refused_Download_Keeper` then puts the whole cycle into UNSAVED once `Save_Kept_Download`
// returns false.
TEST(QD_Import, report_copies_that_cannot_be_kept_leave_the_cycle_file_to_unsaved_not_the_archive) {
    struct Case {
        const char* name;
        bool read_only;
        bool disk_full;
        bool no_archive_folder;
    } cases[] = {
        {"copy folder read-only", true, false, false},
        {"disk full", false, true, false},
        {"no report archive folder", false, false, true},
    };
    for (const Case& c : cases) {
        QD_Plant plant;
        plant.Share_Cycle_57();
        QDir().mkpath(plant.app.Path("QD/F123"));
        if (c.no_archive_folder) QD_Archive_Directory = plant.app.Path("nowhere");
        Acting_Prompts prompts;
        QString base_name = "unchanged";
        Refused_Download_Keeper keeper;
        {
            // Read-only only for this block; an empty list leaves every folder writable.
            Read_Only_Folders read_only(c.read_only ? QStringList{plant.app.Path("QD/F123")} : QStringList{});
            std::optional<File_Size_Limit> full;
            // 300 bytes is less than either report, so the first copy already fails.
            if (c.disk_full) full.emplace(300);  // less than either report
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Failed) << c.name;
        }
        EXPECT_EQ(base_name, QStringLiteral("unchanged")) << c.name;
        EXPECT_TRUE(Files_Under(plant.app.Path("Commesse")).isEmpty()) << c.name;
        EXPECT_TRUE(Files_Under(plant.app.Path("QD")).isEmpty()) << c.name;
        // The log prefix is the icon number: 1 for the critical message, and 2 for the question
        // about the copy.
        const QString last = c.no_archive_folder ? "message[1]: " + Get_Text(512.5).replace("%s", QD_Archive_Directory)
                                                 : "message[1]: " + Get_Text(245);
        ASSERT_FALSE(prompts.log.isEmpty()) << c.name;
        EXPECT_EQ(prompts.log.last(), last) << c.name;
        if (!c.no_archive_folder) {
            EXPECT_TRUE(prompts.log.first().startsWith(
                "question[2]: " + Get_Text(293).arg(plant.app.Path("share/Report57.XML"), plant.app.Path("QD/F123/Report57.XML"))))
                << c.name << prompts.log.first().toStdString();
        }

        // Given up, the operator finds the whole cycle in UNSAVED.
        EXPECT_FALSE(keeper.Save_Kept_Download()) << c.name;
        EXPECT_EQ(Joined(Unscramble_Lines(plant.app.Read("UNSAVED/ZZ000700057.QD"))), Joined(Golden_Cycle_57())) << c.name;
    }
}

// With Commesse read-only each import ends in UNSAVED. The same cycle kept twice stays one file
// with one data section, and a later cycle under the same number moves the first to `~1` beside
// it.
TEST(QD_Import, a_cycle_kept_twice_in_unsaved_is_one_whole_file_and_another_cycle_is_kept_beside_it) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    const auto import_refused = [&] {
        Scripted_Prompts prompts;
        // Any critical text first, then the 643 notice, which is shown only by
        // `Show_Operator_Notices`.
        prompts.Expect_Message_Starting("", Icon_Critical).Expect_Message_Starting(Get_Text(643), Icon_Exclamation);
        Refused_Download_Keeper keeper;
        QString base_name;
        {
            Read_Only_Folders read_only({plant.app.Path("Commesse")});
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Failed);
        }
        EXPECT_FALSE(keeper.Save_Kept_Download());
        Show_Operator_Notices();  // told after the poll
        EXPECT_TRUE(prompts.Done());
    };
    import_refused();
    const QByteArray first = plant.app.Read("UNSAVED/ZZ000700057.QD");
    // Offered again, the cycle held in UNSAVED is stored already: nowhere else, not even in an
    // archive that takes writes again.
    {
        Scripted_Prompts prompts;
        QD_Import_Hooks offered_again = Offered_Again();
        QString base_name;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name, &offered_again), Download_Already_Stored);
        EXPECT_TRUE(prompts.Done());
    }
    EXPECT_EQ(plant.app.Read("UNSAVED/ZZ000700057.QD"), first);
    EXPECT_EQ(Data_Sections(first), 1);
    EXPECT_EQ(Files_Under(plant.app.Path("UNSAVED")), QStringList{"ZZ000700057.QD"});
    EXPECT_TRUE(Files_Under(plant.app.Path("Commesse")).isEmpty());

    plant.Share("Report57.XML", Report_57_Started_At("12:40:07"));
    import_refused();
    EXPECT_EQ(Files_Under(plant.app.Path("UNSAVED")), (QStringList{"ZZ000700057.QD", "ZZ000700057~1.QD"}));
    EXPECT_EQ(plant.app.Read("UNSAVED/ZZ000700057~1.QD"), first);
    EXPECT_EQ(Data_Sections(plant.app.Read("UNSAVED/ZZ000700057.QD")), 1);
    EXPECT_TRUE(Unscramble_Lines(plant.app.Read("UNSAVED/ZZ000700057.QD")).contains("Time of cycle beginnig: 124007"));
    EXPECT_TRUE(Files_Under(plant.app.Path("Commesse")).isEmpty());
}

namespace {

// The report of cycle 57 as the machine leaves it while still writing it: cut in the middle.
QByteArray Cut_Report_57() {
    // Half the bytes, so the XML ends mid-element and does not parse.
    const QByteArray whole = QD_Plant::Fixture("Report57_utf8.XML");
    return whole.left(whole.size() / 2);
}

}  // namespace

// A cut report or sample file is read again at 0, 1000 and 2000 ms without anything being shown or
// copied. When the file is whole at 2500 ms it is stored once, with only progress lines in the
// log.
TEST(QD_Import, a_report_cut_in_half_is_read_again_silently_and_stored_once_when_whole) {
    struct Case {
        const char* name;
        bool cut_samples;
    } cases[] = {{"report cut", false}, {"sample file cut", true}};
    for (const Case& c : cases) {
        QD_Plant plant;
        const Test_Clock clock;
        plant.Share_Cycle_57();
        const QByteArray samples = QD_Plant::Fixture("AI57.XML");
        if (c.cut_samples) plant.Share("AI57.XML", samples.left(samples.size() / 2));
        else plant.Share("Report57.XML", Cut_Report_57());
        Scripted_Prompts prompts;  // nothing is asked or shown but the progress
        QString base_name = "unchanged";
        for (const qint64 at : {0, 1000, 2000}) {
            now_ms = at;
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step) << c.name << " " << at;
        }
        EXPECT_EQ(base_name, QStringLiteral("unchanged"));
        // Nothing of the cut file is kept: neither a copy nor a cycle file.
        EXPECT_TRUE(Files_Under(plant.app.Path("QD")).isEmpty()) << c.name;
        EXPECT_TRUE(Files_Under(plant.app.Path("Commesse")).isEmpty()) << c.name;

        now_ms = 2500;
        plant.Share_Cycle_57();
        ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored) << c.name;
        EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(Golden_Cycle_57())) << c.name;
        EXPECT_EQ(Files_Under(plant.app.Path("QD")), (QStringList{"F123/AI57.XML", "F123/Report57.XML"})) << c.name;
        EXPECT_EQ(Files_Under(plant.app.Path("Commesse")), QStringList{"ZZ000700057.QD"}) << c.name;
        EXPECT_TRUE(prompts.Done());
        for (const QString& line : prompts.Log()) EXPECT_TRUE(line.startsWith("progress: ")) << line.toStdString();
    }
}

// A file still cut at 120000 ms is asked about, and answered No, which gives `Download_Given_Up`.
// Cycle 58 then starts its own quiet wait even though the clock is past two minutes.
TEST(QD_Import, a_report_still_cut_after_two_minutes_is_reported_and_a_new_cycle_waits_afresh) {
    QD_Plant plant;
    const Test_Clock clock;
    plant.Share_Cycle_57();
    plant.Share("Report57.XML", Cut_Report_57());
    QString base_name;
    {
        Scripted_Prompts quiet;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
        now_ms = kTwo_Minutes_Ms - 1;
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
    }
    now_ms = kTwo_Minutes_Ms;
    {
        Scripted_Prompts prompts;
        QString error;
        Xml_Document ignored;
        plant.reader.Parse(Cut_Report_57(), plant.Local_Copy("Report57.XML"), ignored, error);
        prompts.Expect_Question(Wait_Question(plant, "share/Report57.XML", error), false, Icon_Exclamation);
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);  // asked, answered No
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Given_Up);
        EXPECT_TRUE(prompts.Done());
    }
    EXPECT_TRUE(Files_Under(plant.app.Path("Commesse")).isEmpty());

    // The machine's next cycle gets its own two minutes.
    plant.Share("Report58.XML", Cut_Report_57());
    plant.Share("AI58.XML", QD_Plant::Fixture("AI57.XML"));
    Scripted_Prompts quiet;
    // The first call for cycle 58 only waits, although `now_ms` is still 120000.
    EXPECT_EQ(Download_QD_Cycle(1, 58, base_name), Download_Out_Of_Step);
}

TEST(QD_Import, with_the_archive_folder_missing_the_message_names_the_cycle_file_and_the_missing_folder) {
    QD_Plant plant;
    plant.Share_Cycle_57();
    Commesse_Directory = plant.app.Path("missing");
    Scripted_Prompts prompts;
    // The message names the cycle file's full path in the missing folder, and the import does not
    // create that folder.
    prompts.Expect_Message(Get_Text(512.5).replace("%s", Commesse_Directory + "/ZZ000700057.QD"), Icon_Critical);
    Refused_Download_Keeper keeper;
    QString base_name;
    EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Failed);
    EXPECT_TRUE(prompts.Done());
    EXPECT_FALSE(QFileInfo::exists(Commesse_Directory));
}

}  // namespace qd_import_test

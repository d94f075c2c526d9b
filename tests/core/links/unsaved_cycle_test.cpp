/*
 * Tests what happens to a finished cycle when the archive folder, the work-order file or the disk
 * refuses its download. Finished_Cycle builds a one-machine plant from a Machine_Kind, runs the
 * cycle to its end and sets the work order K123. Each test then makes folders read-only, limits
 * file sizes or leaves the work-order file out, and polls. It checks the filtered window log, the
 * answers scripted for each question and message, the machine's finished flag, the bytes in
 * UNSAVED and the archive, and the trace log. Healthy_Download runs the same cycle into an empty
 * work-order file, which gives the bytes a kept cycle must equal. The hand-over clock is
 * test_clock_ms, which moves only when a test adds to it, so a silent retry happens only when a
 * test steps time forward.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/archive/scrambler.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/code_page.h"
#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/file_size_limit.h"
#include "support/links/handshake_support.h"
#include "support/read_only_folders.h"

namespace unsaved_cycle_test {

namespace {

// One machine of each kind whose cycles the archive keeps, each machine 1 of its table: its first
// work order comes at 10 s and its cycle ends at 110 s.
struct Machine_Kind {
    // Plant name used by Poke, Peek and Machine. kPCD and kPanel both use "S1"; they never clash,
    // because each Finished_Cycle builds its own plant.
    const char* Id;
    // Ini lines the plant is built from. The first comma field of the last line is the machine's
    // name that the questions show, as Name_Of reads it.
    QStringList Settings;
    // Called with machine number 1 for every kind.
    void (*Poll)(int16_t machine);
    const char* Finished_Ok;  // the event the cycle's end raises
    // Address the constructor pokes to 0 once the cycle has ended.
    const char* Accepted;
    // Suffix of the work-order file, in both the archive and UNSAVED.
    const char* Extension;
    // Viewer name that appears in the "load" and "print" log lines.
    const char* Viewer;
};

// These wrappers give every kind one pointer type. Finished_Cycle also compares against Poll_PCD
// to choose how to set the code.
void Poll_PCD(int16_t machine) { Poll_PCD_Sterilizer(machine); }
void Poll_Panel(int16_t machine) { Poll_Hakko_Sterilizer(machine); }
void Poll_Washer(int16_t machine) { Poll_Hakko_Washer(machine); }

// The PCD flags are F addresses. The panel and the washer share the same pair of word addresses.
const Machine_Kind kPCD{"S1", {"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001"}, Poll_PCD, "F902",
                        "F901", ".VRK", "Graph"};
const Machine_Kind kPanel{"S1", {"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD"},
                          Poll_Panel, "0:952", "0:951", ".VRK", "Graph"};
const Machine_Kind kWasher{"W1", {"[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"},
                           Poll_Washer, "0:952", "0:951", ".LAV", "Washing_Graph"};

// Every file of a cycle is named kCode plus the extension, for example "K123.VRK" or "K123.LAV".
const QString kCode = QStringLiteral("K123");

// Reset to 0 by each Finished_Cycle. A test steps it forward by hand, for example 40'000 ms
// between two polls.
qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

// A machine whose first cycle has ended under the work order K123, its acceptance dealt with; every
// archive line is scrambled with key 32, so that two downloads of the cycle are the same bytes.
struct Finished_Cycle {
    // The members, including the plant, are built before this body runs. The scramble key and the
    // clock must be set before the first poll.
    explicit Finished_Cycle(const Machine_Kind& kind) : k(kind) {
        Set_Scramble_Key_Source([] { return 32; });
        test_clock_ms = 0;
        Set_Hand_Over_Clock(Test_Clock);
        Poll();  // a washer reads its program table at its first poll
        // One second past the 110 s end of the cycle, so the machine raises its finished event.
        plant.Step(111);
        plant.Poke(k.Id, k.Accepted, 0);
        // The washer and the panel sterilizer both take their code through Set_Panel_Code. Only
        // the PCD has its own setter.
        if (k.Poll == Poll_PCD)
            Set_PCD_Code(plant, k.Id, kCode.toLatin1());
        else
            Set_Panel_Code(plant, k.Id, kCode.toLatin1());
        // Auto-print is turned on, so a missing "print" line in a test shows that the refused
        // cycle was not printed.
        Auto_Print_Steril_Graph = Auto_Print_Wash_Graph = 1;
        // With Debug on, the poll's step lines reach QUENVAR.LOG for Last_Trace_Line. Tests that
        // set it back to false check what is logged without it.
        Debug = true;
    }
    // Returns only the question, notice, timer, load and print lines of one poll of machine 1. The
    // tests' expected lists leave the lamp, picture and views lines out.
    std::string Poll() {
        plant.window.log.clear();
        k.Poll(1);
        Show_Operator_Notices();  // as the polling step does at its end
        QStringList seen;
        for (const QString& line : plant.window.log)
            if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
        return Seen(seen);
    }
    // 1 while the machine still offers the cycle, 0 once the poll has reset its event.
    int32_t Finished_Flag() { return Peek(plant, k.Id, k.Finished_Ok); }
    QString Archive_File() const { return plant.dir.Path("archive/" + kCode + k.Extension); }
    QString Unsaved_Folder() const { return plant.dir.Path("UNSAVED"); }
    QString Unsaved_File() const { return Unsaved_Folder() + u'/' + kCode + k.Extension; }
    QByteArray Unsaved_Bytes() const { return plant.dir.Read("UNSAVED/" + kCode + k.Extension); }
    // Gives an empty string when QUENVAR.LOG is missing or empty. The read error is not checked.
    QString Last_Trace_Line() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.isEmpty() ? QString() : lines.last();
    }

    // k is declared before plant on purpose: plant's initializer reads k.Settings, so changing
    // this order would read an unset reference.
    const Machine_Kind& k;
    Link_Plant plant{k.Settings};
    // The comma expression opens the links and makes the archive while the members are built,
    // before the prompts start watching. Its value is always true.
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    // Records the viewer's load and print calls into the same window log that Poll filters.
    Recording_Cycle_Viewers viewers{plant.window.log};
};

// The bytes a healthy download of the cycle writes into an empty work-order file.
QByteArray Healthy_Download(const Machine_Kind& k) {
    // The fixture's name stays f, as in the tests.
    Finished_Cycle f(k);
    Put_Archive_File(f.plant, kCode + k.Extension, "");
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
    const QByteArray bytes = f.plant.dir.Read("archive/" + kCode + k.Extension);
    EXPECT_FALSE(bytes.isEmpty()) << k.Id;
    return bytes;
}

// Failure text as the save question words it, between two fixed texts and a CRLF.
QString Save_Question(const QString& failure) { return Get_Text(351) + ": " + failure + "\r\n" + Get_Text(244); }

// The questions of a hand-over name the machine and the cycle's work order.
QString Name_Of(const Machine_Kind& k) { return k.Settings.last().section(u',', 0, 0); }
// The question names the archive file of the code that refused, the machine and the cycle.
QString Save_Question(const Finished_Cycle& f, const QString& failure, const QString& code = kCode) {
    // The failure is prefixed by the quoted archive path of the code. The code parameter lets the
    // bad-code test name its own file.
    return About_Cycle(Save_Question("'" + f.plant.dir.Path("archive/" + code + f.k.Extension) + "': " + failure),
                       Name_Of(f.k), code);
}
QString Retry_Question(const Machine_Kind& k, const QString& code = kCode) {
    return Download_Retry_Question(Name_Of(k), code);
}

// Notice that the cycle was kept, naming the UNSAVED path in quotes.
QString Saved_Notice(const QString& path) { return Get_Text(643) + ": '" + path + "'"; }

// A washer's stored cycle names its work order in the first six words of its header, two
// characters a word, low byte first.
void Set_Stored_Washer_Code(Link_Plant& plant, const QByteArray& code) {
    for (int w = 0; w < 6; ++w) {
        // The cast to uint8_t stops a byte such as 0x81 from sign-extending into the high byte.
        // Past the end of the code the byte is 0: "K123" fills words 0 and 1, and words 2 to 5 are
        // zero.
        const auto low = 2 * w < code.size() ? static_cast<uint8_t>(code[2 * w]) : 0;
        const auto high = 2 * w + 1 < code.size() ? static_cast<uint8_t>(code[2 * w + 1]) : 0;
        // A 12-byte code fills all six words. Longer codes are cut at 12 bytes.
        plant.Poke("W1", QStringLiteral("2:%1").arg(230600 + w), static_cast<int16_t>(low | (high << 8)));
    }
}

}  // namespace

// Each case first takes the healthy bytes, then polls with the archive read-only. The scripted
// answers say No to saving again and No to a retry.
TEST(UnsavedCycle, a_cycle_a_read_only_archive_refuses_is_kept_in_unsaved_before_the_handshake_is_reset_and_not_printed) {
    struct Case {
        const Machine_Kind& kind;
        bool work_order_file;      // a sterilizer's file exists before its first cycle; a washer's does not
        QByteArray earlier_unsaved;  // what UNSAVED already holds for the code
    } cases[] = {
        {kPCD, true, {}},
        {kPanel, true, "kept before\r\n"},
        {kWasher, false, {}},
    };
    // The panel case shows that the kept cycle is appended after what UNSAVED held, not written
    // over it.
    for (const Case& c : cases) {
        const Machine_Kind& k = c.kind;
        const QByteArray healthy = Healthy_Download(k);
        Finished_Cycle f(k);
        // The sterilizers need an existing work-order file; the next test shows the question asked
        // when it is missing.
        if (c.work_order_file) Put_Archive_File(f.plant, kCode + k.Extension, "");
        if (!c.earlier_unsaved.isEmpty()) f.plant.dir.Write("UNSAVED/" + kCode + k.Extension, c.earlier_unsaved);
        const QString notice = Saved_Notice(f.Unsaved_File());
        // The order is enforced: save question, then retry question, then the notice.
        f.script.Expect_Question(Save_Question(f, "Permission denied"), false, Icon_Critical)
            .Expect_Question(Retry_Question(k), false, Icon_Exclamation)
            .Expect_Message(notice, Icon_Exclamation);
        // Runs while a box is open. It checks the state at the moment the notice box is shown, not
        // after the poll.
        f.prompts.during_box = [&](const QString& text) {
            if (text != notice) return;
            // Told once the poll has kept the cycle and reset the machine's event: never announced as lost.
            EXPECT_EQ(f.Unsaved_Bytes(), c.earlier_unsaved + healthy) << k.Id;
            EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
        };
        // No printing: the work order's file holds earlier cycles only, never this one.
        const QStringList expected{"timer off", "question: " + Save_Question(f, "Permission denied"),
                                   "question: " + Retry_Question(k), "timer on", "notices: " + notice};
        {
            // The folder becomes writable again when this scope ends, before the checks that
            // follow.
            Read_Only_Folders read_only({f.plant.dir.Path("archive")});
            EXPECT_EQ(f.Poll(), Seen(expected)) << k.Id;
        }
        EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
        EXPECT_EQ(f.Unsaved_Bytes(), c.earlier_unsaved + healthy) << k.Id;
        // The archive file holds no byte of the cycle.
        EXPECT_EQ(f.plant.dir.Read("archive/" + kCode + k.Extension), QByteArray()) << k.Id;
        // The notice is logged as well as shown.
        EXPECT_TRUE(f.Last_Trace_Line().endsWith(": " + notice)) << f.Last_Trace_Line().toStdString();
        EXPECT_TRUE(f.script.Done()) << k.Id;
    }
}

// No work-order file is put in place, so the poll asks the missing-file question instead of the
// save question.
TEST(UnsavedCycle, a_cycle_given_up_for_a_missing_work_order_file_is_kept_and_no_file_is_opened_for_printing) {
    for (const Machine_Kind* k : {&kPCD, &kPanel}) {
        const QByteArray healthy = Healthy_Download(*k);
        Finished_Cycle f(*k);
        const QString missing =
            About_Cycle(Get_Text(246) + ": '" + f.Archive_File() + "'\r\n" + Get_Text(244), Name_Of(*k), kCode);
        const QString notice = Saved_Notice(f.Unsaved_File());
        f.script.Expect_Question(missing, false, Icon_Critical)
            .Expect_Question(Retry_Question(*k), false, Icon_Exclamation)
            .Expect_Message(notice, Icon_Exclamation);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + missing, "question: " + Retry_Question(*k),
                                  "timer on", "notices: " + notice}))
            << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
        EXPECT_EQ(f.Unsaved_Bytes(), healthy) << k->Id;
        // Not even an empty work-order file is created for the viewer to print from.
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << k->Id;
    }
}

// Both the archive and UNSAVED are read-only. The first poll asks its questions, later polls try
// again silently, and once the read-only scope ends one try stores the cycle in the archive.
TEST(UnsavedCycle, a_cycle_neither_folder_takes_stays_offered_without_boxes_until_writes_work_again) {
    struct Case {
        const Machine_Kind& kind;
        // The operator's download request stands in for the machine's event in this case.
        bool requested;  // the operator's download request instead of the machine's event
    } cases[] = {{kPCD, false}, {kPanel, false}, {kWasher, false}, {kPanel, true}};
    for (const Case& c : cases) {
        const Machine_Kind& k = c.kind;
        const QByteArray healthy = Healthy_Download(k);
        Finished_Cycle f(k);
        if (c.requested) {
            // The finished event is cleared, so only the request offers the cycle.
            f.plant.Poke(k.Id, k.Finished_Ok, 0);
            Sterilizers[1].Download_Ok_Request = true;
        }
        Put_Archive_File(f.plant, kCode + k.Extension, "");
        // UNSAVED must exist before it can be made read-only.
        QDir().mkpath(f.Unsaved_Folder());
        const QString notice = Get_Text(644) + ": '" + f.Unsaved_File() + "': Permission denied";
        f.script.Expect_Question(Save_Question(f, "Permission denied"), false, Icon_Critical)
            .Expect_Question(Retry_Question(k), false, Icon_Exclamation)
            .Expect_Message(notice + "\r\n" + Get_Text(644.5), Icon_Critical);
        // In the event cases the refused cycle leaves the flag raised. In the request case the
        // flag stays 0, as the test cleared it.
        const int32_t offered = c.requested ? 0 : 1;
        {
            Read_Only_Folders read_only({f.plant.dir.Path("archive"), f.Unsaved_Folder()});
            EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + Save_Question(f, "Permission denied"),
                                      "question: " + Retry_Question(k), "timer on", "notices: " + notice}))
                << k.Id;
            EXPECT_TRUE(f.Last_Trace_Line().contains("left offered by the machine")) << f.Last_Trace_Line().toStdString();
            // Nothing asked, nothing shown, nothing printed while neither folder takes a write: a
            // silent try a minute later.
            for (int poll = 0; poll < 2; ++poll) {
                // The two polls come at 40 s and 80 s. Neither shows a box, whatever the retry
                // does.
                test_clock_ms += 40'000;
                EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << k.Id;
                EXPECT_EQ(f.Finished_Flag(), offered) << k.Id;
                // The request stays pending as long as the cycle is not stored.
                if (c.requested) { EXPECT_TRUE(Sterilizers[1].Download_Ok_Request); }
            }
        }
        EXPECT_TRUE(f.script.Done()) << k.Id;
        // The refused writes left no partial file in UNSAVED.
        EXPECT_TRUE(QDir(f.Unsaved_Folder()).isEmpty()) << k.Id;
        EXPECT_EQ(f.plant.dir.Read("archive/" + kCode + k.Extension), QByteArray()) << k.Id;

        // Writes work again: the next try stores the cycle in the archive once, without a box.
        test_clock_ms += 61'000;
        // Only a cycle stored in the archive is loaded into the viewer and printed.
        EXPECT_EQ(f.Poll(), Seen({"timer off", "load " + QString(k.Viewer) + " " + kCode, "print " + QString(k.Viewer),
                                  "timer on"}))
            << k.Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
        EXPECT_FALSE(Sterilizers[1].Download_Ok_Request);
        EXPECT_EQ(f.plant.dir.Read("archive/" + kCode + k.Extension), healthy) << k.Id;
        EXPECT_TRUE(QDir(f.Unsaved_Folder()).isEmpty()) << k.Id;
        // The event and the request are both cleared, so a further poll does nothing.
        EXPECT_EQ(f.Poll(), Seen({})) << k.Id;
        QStringList trace;
        QString error;
        Read_Text_Lines(f.plant.dir.Path("QUENVAR.LOG"), trace, error);
        const QString steps = trace.join(u'\n');
        // Exactly one silent try succeeded.
        EXPECT_EQ(steps.count("tried again silently; in the archive now"), 1) << steps.toStdString();
        EXPECT_TRUE(f.Last_Trace_Line().endsWith("tried again silently; in the archive now")) << steps.toStdString();
    }
}

// The first poll, with both folders read-only, leaves the cycle offered. A retry 61 s later, with
// only the archive read-only, keeps it in UNSAVED and resets the machine.
TEST(UnsavedCycle, a_cycle_a_silent_try_keeps_in_unsaved_is_told_once_after_the_poll_and_logged_without_debug) {
    for (const Machine_Kind* k : {&kPCD, &kPanel, &kWasher}) {
        const QByteArray healthy = Healthy_Download(*k);
        Finished_Cycle f(*k);
        Debug = false;
        Put_Archive_File(f.plant, kCode + k->Extension, "");
        QDir().mkpath(f.Unsaved_Folder());
        const QString refused =
            Get_Text(644) + ": '" + f.Unsaved_File() + "': Permission denied\r\n" + Get_Text(644.5);
        const QString kept = Saved_Notice(f.Unsaved_File());
        f.script.Expect_Question(Save_Question(f, "Permission denied"), false, Icon_Critical)
            .Expect_Question(Retry_Question(*k), false, Icon_Exclamation)
            .Expect_Message(refused, Icon_Critical)
            .Expect_Message(kept, Icon_Exclamation);
        {
            Read_Only_Folders read_only({f.plant.dir.Path("archive"), f.Unsaved_Folder()});
            f.Poll();
            ASSERT_EQ(f.Finished_Flag(), 1) << k->Id;
        }
        // Stays -1 if the kept notice is never shown.
        int32_t flag_when_told = -1;
        f.prompts.during_box = [&](const QString& text) {
            if (text == kept) flag_when_told = f.Finished_Flag();
        };
        {
            // UNSAVED takes files again, the archive still refuses: the silent try a minute later
            // keeps the cycle in UNSAVED, and someone must append it by hand.
            Read_Only_Folders read_only({f.plant.dir.Path("archive")});
            test_clock_ms += 61'000;
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on", "notices: " + kept})) << k->Id;
            // 0 shows the machine's event was reset before the notice box opened.
            EXPECT_EQ(flag_when_told, 0) << k->Id;  // told once the machine has been told
            EXPECT_EQ(f.Poll(), Seen({})) << k->Id;
        }
        EXPECT_EQ(f.Unsaved_Bytes(), healthy) << k->Id;
        EXPECT_TRUE(f.script.Done()) << k->Id;
        QStringList trace;
        QString error;
        Read_Text_Lines(f.plant.dir.Path("QUENVAR.LOG"), trace, error);
        // Both the kept notice and the refusal are traced once, even with Debug off.
        EXPECT_EQ(trace.filter(Get_Text(643)).size(), 1) << trace.join(u'\n').toStdString();
        EXPECT_EQ(trace.filter(Get_Text(644)).size(), 1) << trace.join(u'\n').toStdString();
    }
}

TEST(UnsavedCycle, a_full_disk_is_named_in_the_notice_and_the_cycle_stays_offered) {
    const QByteArray healthy = Healthy_Download(kWasher);
    Finished_Cycle f(kWasher);
    Debug = false;  // the trace log would meet the same limit
    // The failure text the question and the notice show for a file over the size limit.
    const QString full = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString notice = Get_Text(644) + ": '" + f.Unsaved_File() + "': " + full + "\r\n" + Get_Text(644.5);
    f.script.Expect_Question(Save_Question(f, full), false, Icon_Critical)
        .Expect_Question(Retry_Question(kWasher), false, Icon_Exclamation)
        .Expect_Message(notice, Icon_Critical);
    {
        // Each file can grow to a tenth of the cycle: the scratch files of the test writes too.
        File_Size_Limit limit(healthy.size() / 10);
        // With a cycle of, say, 5000 bytes, each file may grow to 500 bytes. Both the archive and
        // the UNSAVED write are cut short, so both fail.
        f.Poll();
        test_clock_ms += 61'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    }
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Finished_Flag(), 1);
    // The washer had no work-order file, and the failed write left none behind.
    EXPECT_FALSE(QFileInfo::exists(f.Archive_File()));
    EXPECT_TRUE(QDir(f.Unsaved_Folder()).isEmpty());
    // The limit is gone, so the next try after 61 s stores the whole cycle in the archive.
    test_clock_ms += 61'000;
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0);
    EXPECT_EQ(f.plant.dir.Read("archive/" + kCode + ".LAV"), healthy);
}

TEST(UnsavedCycle, a_download_the_machine_could_not_deliver_leaves_nothing_in_unsaved) {
    Finished_Cycle f(kPCD);
    Put_Archive_File(f.plant, kCode + ".VRK", "");
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 5);  // the download's count register
    // The link failed: only a cycle given up for good leaves the machine.
    f.script.Expect_Question(Retry_Question(kPCD), false, Icon_Exclamation)
        .Expect_Question(Link_Wait_Question("PCD One", kCode), false, Icon_Exclamation);
    // The retry question is answered No first, then the link-wait question.
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0);
    // UNSAVED is not even created. Only a delivered cycle that storing refused goes there.
    EXPECT_FALSE(QFileInfo::exists(f.Unsaved_Folder()));
}

// A code that cannot be a file name is kept under an escaped name. '/' becomes %2F, "." becomes
// %2E in "..", '%' becomes %25, and the byte 0x81 becomes %81. The first two are refused as bad
// names; the others by the read-only archive.
TEST(UnsavedCycle, a_code_that_cannot_be_a_file_name_is_kept_under_a_name_made_from_it_and_opens_in_the_viewer) {
    struct Case {
        QByteArray code;
        QString failure;
        QString kept_name;
    } cases[] = {
        {"W01/0001", kBad_File_Name, "W01%2F0001.LAV"},
        {"..", kBad_File_Name, "%2E%2E.LAV"},
        {"A%41", "Permission denied", "A%2541.LAV"},
        {"\x81K1", "Permission denied", "%81K1.LAV"},
    };
    for (const Case& c : cases) {
        Finished_Cycle f(kWasher);
        // Both the live code and the stored header get the code, so the cycle's lines and the file
        // name come from the same bytes.
        Set_Panel_Code(f.plant, "W1", c.code);
        Set_Stored_Washer_Code(f.plant, c.code);
        const QString kept = f.plant.dir.Path("UNSAVED/" + c.kept_name);
        f.script.Expect_Question(Save_Question(f, c.failure, From_Ansi(c.code)), false, Icon_Critical)
            .Expect_Question(Retry_Question(kWasher, From_Ansi(c.code)), false, Icon_Exclamation)
            .Expect_Message(Saved_Notice(kept), Icon_Exclamation);
        {
            Read_Only_Folders read_only({f.plant.dir.Path("archive")});
            f.Poll();
        }
        EXPECT_TRUE(f.script.Done()) << c.kept_name.toStdString();
        EXPECT_EQ(f.Finished_Flag(), 0) << c.kept_name.toStdString();
        // Exactly one file, under the escaped name.
        EXPECT_EQ(QDir(f.Unsaved_Folder()).entryList(QDir::Files), QStringList{c.kept_name});
        // The cycle's own lines keep the code as the washer sent it.
        EXPECT_TRUE(Viewer_Data_Text(true, kept).contains(Get_Text(132) + ": " + From_Ansi(c.code)))
            << c.kept_name.toStdString() << "\n" << Viewer_Data_Text(true, kept).toStdString();
    }
}

// Calls Append_Download directly, with no plant. That is why the question here is the bare save
// question without About_Cycle.
TEST(UnsavedCycle, a_code_too_long_for_a_file_name_is_kept_under_a_cut_name_that_ends_in_its_hash) {
    const QByteArray healthy = Healthy_Download(kWasher);
    Temp_App_Dir app;
    Set_Scramble_Key_Source([] { return 32; });
    Commesse_Directory = app.Path("archive");
    Archive_Block block;
    // Each stored line is unscrambled back to text. Appending scrambles it again with key 32, so
    // the kept files must equal the healthy bytes.
    for (const QByteArray& stored : Split_Lines(healthy)) block.Lines << From_Ansi(Unscramble_Line(stored));
    Scripted_Prompts script;
    QString notices[2];
    // 150 W, a '/', then 149 digits: 300 bytes. The two codes differ only in their last digit.
    const QByteArray codes[2] = {QByteArray(150, 'W') + '/' + QByteArray(149, '1'),
                                 QByteArray(150, 'W') + '/' + QByteArray(149, '2')};
    for (int i = 0; i < 2; ++i) {
        script.Expect_Question(Save_Question("'" + app.Path("archive/") + From_Ansi(codes[i]) + ".LAV': " + kBad_File_Name),
                               false, Icon_Critical)
            .Expect_Message_Starting(Get_Text(643), Icon_Exclamation);
        Refused_Download_Keeper keeper;
        // 1 is the failed result, matching the failure of the hand-over tests.
        EXPECT_EQ(Append_Download(Archive_Kind::Washer_Work_Order, From_Ansi(codes[i]), {block}), 1);
        EXPECT_FALSE(keeper.Save_Kept_Download());
        Show_Operator_Notices();
        notices[i] = script.Log().last();
    }
    EXPECT_TRUE(script.Done());
    const QStringList kept = QDir(app.Path("UNSAVED")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2);  // the two codes differ only after the cut
    for (const QString& name : kept) {
        // The name is 255 bytes: 150 W, 3 for %2F, 88 digits, 2 for "%~", 8 hex digits and 4 for
        // ".LAV". The hash keeps the two cut names apart.
        EXPECT_EQ(QFile::encodeName(name).size(), 255) << name.toStdString();
        EXPECT_TRUE(QRegularExpression("^W{150}%2F[12]{88}%~[0-9a-f]{8}\\.LAV$").match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(app.Read("UNSAVED/" + name), healthy);
        EXPECT_TRUE(Viewer_Data_Text(true, app.Path("UNSAVED/" + name)).contains(Get_Text(132) + ": "))
            << name.toStdString();
        EXPECT_TRUE(notices[0].endsWith("'" + app.Path("UNSAVED/" + name) + "'") ||
                    notices[1].endsWith("'" + app.Path("UNSAVED/" + name) + "'"))
            << name.toStdString();
    }
}

}  // namespace unsaved_cycle_test

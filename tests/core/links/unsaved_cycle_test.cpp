#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/text_file.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"
#include "support/read_only_folders.h"

namespace {

// One machine of each kind whose cycles the archive keeps, each machine 1 of its table: its first
// work order comes at 10 s and its cycle ends at 110 s.
struct Machine_Kind {
    const char* Id;
    QStringList Settings;
    void (*Poll)(int16_t machine);
    const char* Finished_Ok;  // the event the cycle's end raises
    const char* Accepted;
    const char* Extension;
    const char* Viewer;
};

void Poll_PCD(int16_t machine) { Poll_PCD_Sterilizer(machine); }
void Poll_Panel(int16_t machine) { Poll_Hakko_Sterilizer(machine); }
void Poll_Washer(int16_t machine) { Poll_Hakko_Washer(machine); }

const Machine_Kind kPCD{"S1", {"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001"}, Poll_PCD, "F902",
                        "F901", ".VRK", "Graph"};
const Machine_Kind kPanel{"S1", {"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD"},
                          Poll_Panel, "0:952", "0:951", ".VRK", "Graph"};
const Machine_Kind kWasher{"W1", {"[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"},
                           Poll_Washer, "0:952", "0:951", ".LAV", "Washing_Graph"};

const QString kCode = QStringLiteral("K123");

// A machine whose first cycle has ended under the work order K123, its acceptance dealt with; every
// archive line is scrambled with key 32, so that two downloads of the cycle are the same bytes.
struct Finished_Cycle {
    explicit Finished_Cycle(const Machine_Kind& kind) : k(kind) {
        Set_Scramble_Key_Source([] { return 32; });
        Poll();  // a washer reads its program table at its first poll
        plant.Step(111);
        plant.Poke(k.Id, k.Accepted, 0);
        if (k.Poll == Poll_PCD)
            Set_PCD_Code(plant, k.Id, kCode.toLatin1());
        else
            Set_Panel_Code(plant, k.Id, kCode.toLatin1());
        Auto_Print_Steril_Graph = Auto_Print_Wash_Graph = 1;
        Debug = true;
    }
    std::string Poll() {
        plant.window.log.clear();
        k.Poll(1);
        QStringList seen;
        for (const QString& line : plant.window.log)
            if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
        return Seen(seen);
    }
    int32_t Finished_Flag() { return Peek(plant, k.Id, k.Finished_Ok); }
    QString Archive_File() const { return plant.dir.Path("archive/" + kCode + k.Extension); }
    QString Unsaved_Folder() const { return plant.dir.Path("UNSAVED"); }
    QString Unsaved_File() const { return Unsaved_Folder() + u'/' + kCode + k.Extension; }
    QByteArray Unsaved_Bytes() const { return plant.dir.Read("UNSAVED/" + kCode + k.Extension); }
    QString Last_Trace_Line() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.isEmpty() ? QString() : lines.last();
    }

    const Machine_Kind& k;
    Link_Plant plant{k.Settings};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

// The bytes a healthy download of the cycle writes into an empty work-order file.
QByteArray Healthy_Download(const Machine_Kind& k) {
    Finished_Cycle f(k);
    Put_Archive_File(f.plant, kCode + k.Extension, "");
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
    const QByteArray bytes = f.plant.dir.Read("archive/" + kCode + k.Extension);
    EXPECT_FALSE(bytes.isEmpty()) << k.Id;
    return bytes;
}

QString Save_Question(const QString& failure) { return Get_Text(351) + ": " + failure + "\r\n" + Get_Text(244); }

QString Saved_Notice(const QString& path) { return Get_Text(643) + ": '" + path + "'"; }

}  // namespace

TEST(UnsavedCycle, a_cycle_a_read_only_archive_refuses_is_kept_in_unsaved_before_the_handshake_is_reset) {
    struct Case {
        const Machine_Kind& kind;
        bool work_order_file;      // a sterilizer's file exists before its first cycle; a washer's does not
        QByteArray earlier_unsaved;  // what UNSAVED already holds for the code
    } cases[] = {
        {kPCD, true, {}},
        {kPanel, true, "kept before\r\n"},
        {kWasher, false, {}},
    };
    for (const Case& c : cases) {
        const Machine_Kind& k = c.kind;
        const QByteArray healthy = Healthy_Download(k);
        Finished_Cycle f(k);
        if (c.work_order_file) Put_Archive_File(f.plant, kCode + k.Extension, "");
        if (!c.earlier_unsaved.isEmpty()) f.plant.dir.Write("UNSAVED/" + kCode + k.Extension, c.earlier_unsaved);
        const QString notice = Saved_Notice(f.Unsaved_File());
        f.script.Expect_Question(Save_Question("Permission denied"), false, Icon_Critical)
            .Expect_Message(Get_Text(247), Icon_Exclamation)
            .Expect_Question(Download_Retry_Question(), false, Icon_Exclamation)
            .Expect_Message(notice, Icon_Exclamation);
        f.prompts.during_box = [&](const QString& text) {
            if (text != notice) return;
            // Written before the machine is told the cycle has been dealt with.
            EXPECT_EQ(f.Unsaved_Bytes(), c.earlier_unsaved + healthy) << k.Id;
            EXPECT_EQ(f.Finished_Flag(), 1) << k.Id;
        };
        QStringList expected{"timer off", "question: " + Save_Question("Permission denied"),
                             "message: " + Get_Text(247), "question: " + Download_Retry_Question(),
                             "message: " + notice};
        // The automatic printing opens the work order's file only where it exists.
        if (c.work_order_file) expected << "load " + QString(k.Viewer) + " " + kCode << "print " + QString(k.Viewer);
        expected << "timer on";
        {
            Read_Only_Folders read_only({f.plant.dir.Path("archive")});
            EXPECT_EQ(f.Poll(), Seen(expected)) << k.Id;
        }
        EXPECT_EQ(f.Finished_Flag(), 0) << k.Id;
        EXPECT_EQ(f.Unsaved_Bytes(), c.earlier_unsaved + healthy) << k.Id;
        EXPECT_EQ(f.plant.dir.Read("archive/" + kCode + k.Extension), QByteArray()) << k.Id;
        EXPECT_TRUE(f.Last_Trace_Line().endsWith(": " + notice)) << f.Last_Trace_Line().toStdString();
        EXPECT_TRUE(f.script.Done()) << k.Id;
    }
}

TEST(UnsavedCycle, a_cycle_given_up_for_a_missing_work_order_file_is_kept_and_no_file_is_opened_for_printing) {
    for (const Machine_Kind* k : {&kPCD, &kPanel}) {
        const QByteArray healthy = Healthy_Download(*k);
        Finished_Cycle f(*k);
        const QString missing = Get_Text(246) + ": '" + f.Archive_File() + "'\r\n" + Get_Text(244);
        const QString notice = Saved_Notice(f.Unsaved_File());
        f.script.Expect_Question(missing, false, Icon_Critical)
            .Expect_Message(Get_Text(247), Icon_Exclamation)
            .Expect_Question(Download_Retry_Question(), false, Icon_Exclamation)
            .Expect_Message(notice, Icon_Exclamation);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + missing, "message: " + Get_Text(247),
                                  "question: " + Download_Retry_Question(), "message: " + notice, "timer on"}))
            << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
        EXPECT_EQ(f.Unsaved_Bytes(), healthy) << k->Id;
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << k->Id;
    }
}

TEST(UnsavedCycle, when_unsaved_cannot_be_written_either_the_notice_says_so_with_the_error) {
    for (const Machine_Kind* k : {&kPCD, &kPanel, &kWasher}) {
        Finished_Cycle f(*k);
        Put_Archive_File(f.plant, kCode + k->Extension, "");
        QDir().mkpath(f.Unsaved_Folder());
        const QString notice = Get_Text(644) + ": '" + f.Unsaved_File() + "': Permission denied";
        f.script.Expect_Question(Save_Question("Permission denied"), false, Icon_Critical)
            .Expect_Message(Get_Text(247), Icon_Exclamation)
            .Expect_Question(Download_Retry_Question(), false, Icon_Exclamation)
            .Expect_Message(notice, Icon_Critical);
        {
            Read_Only_Folders read_only({f.plant.dir.Path("archive"), f.Unsaved_Folder()});
            f.Poll();
        }
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
        EXPECT_TRUE(QDir(f.Unsaved_Folder()).isEmpty()) << k->Id;
        EXPECT_TRUE(f.Last_Trace_Line().endsWith(": " + notice)) << f.Last_Trace_Line().toStdString();
    }
}

TEST(UnsavedCycle, a_download_the_machine_could_not_deliver_leaves_nothing_in_unsaved) {
    Finished_Cycle f(kPCD);
    Put_Archive_File(f.plant, kCode + ".VRK", "");
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);  // the download's count register
    f.script.Expect_Question(Download_Retry_Question(), false, Icon_Exclamation);
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0);
    EXPECT_FALSE(QFileInfo::exists(f.Unsaved_Folder()));
}

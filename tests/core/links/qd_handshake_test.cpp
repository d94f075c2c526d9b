#include <QDir>

#include <gtest/gtest.h>

#include "core/archive/qd_sources.h"
#include "core/links/qd_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"
#include "platform/xml_document.h"

namespace {

constexpr int16_t kQD = 1;

// A network-attached sterilizer (factory number 0456) whose share is a folder of this computer:
// at the end of each cycle it leaves the cycle's reports there and counts the cycle in 3268. Every
// fifth cycle fails.
struct QD_Fixture {
    QD_Fixture() {
        QDir().mkpath(plant.dir.Path("share"));
        QDir().mkpath(plant.dir.Path("qd"));
        Set_Xml_Reader(&reader);
    }
    std::string Poll() {
        plant.window.log.clear();
        Poll_QD_Sterilizer(kQD);
        QStringList seen;
        for (const QString& line : plant.window.log)
            if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
        return Seen(seen);
    }
    int32_t Register(int number) { return Peek(plant, "S1", QString::number(number)); }
    // Runs the machine until it has finished `cycles` cycles; the host has dealt with `acknowledged`.
    void Run_To(int cycles, int acknowledged) {
        while (Register(3268) < cycles) plant.Step(10);
        plant.Poke("S1", "3269", acknowledged);
    }
    QString Cycle_File(int cycle) const { return QStringLiteral("ZZ0456%1.QD").arg(cycle, 5, 10, QChar(u'0')); }
    // The viewer stays open after printing, so the next printing closes it first.
    QStringList Printed(int cycle, bool first = true) const {
        return (first ? QStringList{} : QStringList{"unload Graph"}) +
               QStringList{"load Graph file " + plant.dir.Path("archive/" + Cycle_File(cycle)), "print Graph",
                           "print events Graph"};
    }

    Link_Plant plant{{"[Machines Configuration]", "COM1,9600", "QD One,3,127.0.0.2,1,0456,QD",
                      "[QD Archive Directory]", "<app>/qd", "[QD Shared Folder]", "<app>/share"}};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Pugi_Xml_Reader reader;
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

QString Acknowledge_Question() { return Get_Text(384.5).replace("%s", "3269"); }

}  // namespace

TEST(QDHandshake, counters_12_and_9_fetch_cycles_10_11_and_12_over_three_polls) {
    QD_Fixture f;
    f.Run_To(12, 9);
    Auto_Print_Steril_Graph = 1;
    Auto_Print_Steril_Events = true;
    for (int cycle = 10; cycle <= 12; ++cycle) {
        const QStringList expected = QStringList{"timer off"} + f.Printed(cycle, cycle == 10) + QStringList{"timer on"};
        EXPECT_EQ(f.Poll(), Seen(expected)) << cycle;
        EXPECT_EQ(f.Register(3269), cycle);
    }
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(10), f.Cycle_File(11), f.Cycle_File(12)}));
    // The machine's own reports: cycle 10 failed, cycle 11 ended OK.
    const QStringList failed = Archive_Lines(f.plant, f.Cycle_File(10));
    EXPECT_TRUE(failed.contains(Get_Text(330) + ": 0 - " + Get_Text(332))) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(Archive_Lines(f.plant, f.Cycle_File(11)).contains(Get_Text(330) + ": 1 - " + Get_Text(331)));
    EXPECT_TRUE(Archive_Lines(f.plant, f.Cycle_File(11)).contains(Get_Text(132) + ": " + "ZZ045600011"));
}

TEST(QDHandshake, a_request_fetches_the_last_finished_cycle_again_and_passes_over_older_ones) {
    QD_Fixture f;
    f.Run_To(7, 4);
    Sterilizers[kQD].Download_Ok_Request = true;
    EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"})));  // no automatic printing asked for
    EXPECT_FALSE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 7);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(7)});
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
}

TEST(QDHandshake, counters_that_say_nothing_is_pending_fetch_nothing) {
    struct Case {
        int finished;
        int acknowledged;
    } cases[] = {{5, 5}, {5, 65535}, {3, 4}};
    for (const Case& c : cases) {
        QD_Fixture f;
        f.plant.Poke("S1", "3268", c.finished);
        f.plant.Poke("S1", "3269", c.acknowledged);
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.finished << "/" << c.acknowledged;
        EXPECT_EQ(f.Register(3269), c.acknowledged);
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    }
}

TEST(QDHandshake, a_failed_fetch_is_retried_on_yes_and_on_no_acknowledged_without_printing) {
    for (const bool retry : {true, false}) {
        QD_Fixture f;
        f.Run_To(10, 9);
        Auto_Print_Steril_Graph = 2;
        QD_Archive_Directory = f.plant.dir.Path("missing");
        f.script.Expect_Message(Get_Text(512.5).replace("%s", QD_Archive_Directory), Icon_Critical)
            .Expect_Question(Download_Retry_Question(), retry, Icon_Exclamation);
        f.prompts.during_box = [&](const QString& text) {
            if (text == Download_Retry_Question()) QDir().mkpath(QD_Archive_Directory);
        };
        const QStringList printed = {"load Graph file " + f.plant.dir.Path("archive/" + f.Cycle_File(10)),
                                     "print 240mm/h Graph"};
        const QStringList expected = QStringList{"timer off",
                                                 "message: " + Get_Text(512.5).replace("%s", QD_Archive_Directory),
                                                 "question: " + Download_Retry_Question()} +
                                     (retry ? printed : QStringList{}) + QStringList{"timer on"};
        EXPECT_EQ(f.Poll(), Seen(expected)) << retry;
        EXPECT_EQ(f.Register(3269), 10) << retry;
        EXPECT_EQ(Archive_Files(f.plant), retry ? QStringList{f.Cycle_File(10)} : QStringList{}) << retry;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << retry;  // given up, the cycle is not fetched again
    }
}

TEST(QDHandshake, a_failed_acknowledgement_is_asked_again_and_on_no_leaves_the_cycle_to_fetch_again) {
    for (const bool retry : {true, false}) {
        QD_Fixture f;
        f.Run_To(10, 9);
        Auto_Print_Steril_Events = true;
        f.plant.Machine("S1").Faults().Refuse_Writes();
        f.script.Expect_Question(Acknowledge_Question(), retry, Icon_Critical);
        f.prompts.during_box = [&](const QString&) { f.plant.Machine("S1").Faults().Clear(); };
        const QStringList printed = {"load Graph file " + f.plant.dir.Path("archive/" + f.Cycle_File(10)),
                                     "print events Graph"};
        const QStringList expected =
            QStringList{"timer off", "question: " + Acknowledge_Question()} + printed + QStringList{"timer on"};
        EXPECT_EQ(f.Poll(), Seen(expected)) << retry;
        EXPECT_EQ(f.Register(3269), retry ? 10 : 9);

        // Unacknowledged, the cycle comes again at the next poll, its file written anew.
        f.prompts.during_box = nullptr;
        const QStringList again = QStringList{"timer off", "unload Graph"} + printed + QStringList{"timer on"};
        EXPECT_EQ(f.Poll(), Seen(retry ? QStringList{} : again));
        EXPECT_EQ(f.Register(3269), 10);
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    }
}

TEST(QDHandshake, a_pending_request_waits_while_the_registers_cannot_be_read) {
    QD_Fixture f;
    f.Run_To(3, 1);
    Sterilizers[kQD].Download_Ok_Request = true;
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_TRUE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 1);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());

    EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"})));
    EXPECT_FALSE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 3);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(3)});
}

TEST(QDHandshake, an_acknowledgement_retried_after_the_machine_dropped_the_connection_connects_again) {
    QD_Fixture f;
    f.Run_To(10, 9);
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 2);  // the write of 3269
    f.script.Expect_Question(Acknowledge_Question(), true, Icon_Critical);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + Acknowledge_Question(), "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
}

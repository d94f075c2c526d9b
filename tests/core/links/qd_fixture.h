#pragma once
// A network-attached sterilizer of the simulated plant polled by the real poll, with its share a
// folder of this computer, and the clocks its waits are measured by, moved by hand.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/archive/qd_import.h"
#include "core/archive/qd_sources.h"
#include "core/common/operator_notices.h"
#include "core/common/settable_clock.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/machine_memory.h"
#include "core/links/qd_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/xml_document.h"
#include "sim/qd_sterilizer_model.h"
#include "support/links/handshake_support.h"

namespace qd_fixture {

constexpr int16_t kQD = 1;

inline qint64 test_clock_ms = 0;
inline qint64 Test_Clock() { return test_clock_ms; }

// A network-attached sterilizer (factory number 0456) whose share is a folder of this computer:
// at the end of each cycle it leaves the cycle's reports there and counts the cycle in 3268. Every
// fifth cycle fails.
struct QD_Fixture {
    QD_Fixture() {
        QDir().mkpath(plant.dir.Path("share"));
        QDir().mkpath(plant.dir.Path("qd"));
        Set_Xml_Reader(&reader);
        test_clock_ms = 0;
        Set_Hand_Over_Clock(Test_Clock);
    }
    std::string Poll() {
        plant.window.log.clear();
        Poll_QD_Sterilizer(kQD);
        Show_Operator_Notices();  // as the polling step does at its end
        QStringList seen;
        for (const QString& line : plant.window.log)
            if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
        return Seen(seen);
    }
    int32_t Register(int number) { return Peek(plant, "S1", QString::number(number)); }
    // Runs the machine until its counter 3268 reads `finished`, through a wrap.
    void Run_Until(int finished) {
        for (int second = 0; Register(3268) != finished; second += 10) {
            ASSERT_LT(second, 100'000) << "3268 never reached " << finished;
            plant.Step(10);
        }
    }
    // Both counters at `counted`, as a machine left by a plant run before.
    void Count_From(int counted) {
        plant.Poke("S1", "3268", counted);
        plant.Poke("S1", "3269", counted);
    }
    // 3269 at 3000, then the counter restarted and counted `count` cycles whose reports stand on the
    // share: copies of the first, each under its own number and start.
    void Restart_With_Reports(int count) {
        Count_From(3000);
        plant.Poke("S1", "3268", 0);
        Run_Until(1);
        const QByteArray report = plant.dir.Read("share/Report1.XML");
        const QByteArray samples = plant.dir.Read("share/AI1.XML");
        for (int cycle = 2; cycle <= count; ++cycle) {
            QByteArray copy = report;
            copy.replace("<Cnumber>1</Cnumber>", QStringLiteral("<Cnumber>%1</Cnumber>").arg(cycle).toLatin1());
            const qsizetype time = copy.indexOf("<StartTime>") + 11;
            copy.replace(time, 8,
                         QStringLiteral("%1:%2:00").arg(cycle / 60 + 10).arg(cycle % 60, 2, 10, QChar(u'0')).toLatin1());
            plant.dir.Write(QStringLiteral("share/Report%1.XML").arg(cycle), copy);
            plant.dir.Write(QStringLiteral("share/AI%1.XML").arg(cycle), samples);
        }
        plant.Poke("S1", "3268", count);
    }
    // Runs the machine until it has finished `cycles` cycles; the host has dealt with `acknowledged`.
    void Run_To(int cycles, int acknowledged) {
        while (Register(3268) < cycles) plant.Step(10);
        plant.Poke("S1", "3269", acknowledged);
    }
    QString Cycle_File(int cycle) const { return QStringLiteral("ZZ0456%1.QD").arg(cycle, 5, 10, QChar(u'0')); }
    QD_Sterilizer_Model& Machine() { return *plant.plant.Find_QD("127.0.0.2"); }
    // What QUENVAR.LOG holds, one text.
    QString Log() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }
    // A restart of the program: only its files are left.
    static void Restart() {
        Reset_QD_Imports();
        Reset_QD_Polls();
        Reset_Hand_Overs();
        Reset_Machine_Memory();
    }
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

// The questions about a cycle of QD One name the machine and the cycle's number.
inline QString Acknowledge_Question(int cycle = 10) {
    return Get_Text(695).arg("QD One", QString::number(cycle), "3269");
}
inline QString Retry_Question(int cycle = 10) {
    return About_QD_Cycle(Get_Text(245) + " " + Get_Text(244), "QD One", cycle);
}

inline qint64 now_ms = 0;
inline qint64 Test_Now() { return now_ms; }
// The PC's wall clock: on with the steady one from 14 March 2024, 08:00 UTC, and stepped by hand.
inline qint64 wall_step_ms = 0;
inline qint64 Test_Wall() { return 1'710'403'200'000 + now_ms + wall_step_ms; }

// The import's and the hand-over's clocks, moved by hand from 0 on.
struct Test_Clocks {
    Test_Clocks() {
        now_ms = 0;
        wall_step_ms = 0;
        Set_QD_Import_Clock(Test_Now);
        Set_Hand_Over_Clock(Test_Now);
        Set_Wall_Clock(Test_Wall);
    }
    ~Test_Clocks() {
        Set_QD_Import_Clock(nullptr);
        Set_Hand_Over_Clock(nullptr);
        Set_Wall_Clock(nullptr);
    }
};

inline QString Wait_Question(int cycle, const QString& what, const QString& error) {
    return Get_Text(684.5).arg("QD One", QString::number(cycle), what, error);
}

inline QString Request_Question(const QString& cycle, const QString& passed_over) {
    return Get_Text(649).arg("QD One", cycle, passed_over);
}

}  // namespace qd_fixture

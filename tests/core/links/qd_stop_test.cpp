// A stop of the program that comes while a network-attached sterilizer's poll reads its share: the
// poll ends at the read under way, and nothing is waited, asked, told or acknowledged on what it did
// not read; a cycle whose files were read is stored and acknowledged whole. Looks read reports only.
// What a person was told of a missing report is told once, across restarts too.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "core/common/stop_asked.h"
#include "core/links/machine_memory.h"
#include "core/links/qd_cycle_state.h"
#include "core/links/qd_decision.h"
#include "core/links/qd_fixture.h"
#include "core/links/qd_roads/road_share.h"

namespace qd_stop_test {

using namespace qd_fixture;

namespace {

QString Report(int cycle) { return QStringLiteral("share/Report%1.XML").arg(cycle); }

// The machine's share reached as "\\127.0.0.2\Data" through a share that counts the files each poll
// opens; the program's stop comes while the n-th file of a poll is read (0: never).
struct Share_Fixture : QD_Fixture {
    Share_Fixture() {
        QD_Shared_Folder = QStringLiteral("\\Data");
        share.Add(QStringLiteral("127.0.0.2"), plant.dir.Path("share"));
        Set_Network_Share(&share);
        share.Read_Hook = [this](const QString& name) {
            order << name;
            if (++reads == stop_at_read) stopping = true;
        };
        Set_Stop_Check([this] { return stopping; });
    }
    ~Share_Fixture() {
        Set_Stop_Check(nullptr);
        Set_Network_Share(nullptr);
    }
    // One poll; the files it opened, in order.
    QStringList Poll_Opening() {
        share.Begin_Poll();
        reads = 0;
        order.clear();
        Poll();
        return order;
    }
    // The program started again after the stop.
    void Start_Again() {
        Restart();
        Set_QD_Import_Clock(Test_Now);
        stopping = false;
        stop_at_read = 0;
    }
    QByteArray Memory() const { return plant.dir.Read(kMachine_Memory_File); }

    Road_Share share;
    QStringList order;
    int reads = 0;
    int stop_at_read = 0;
    bool stopping = false;
};

}  // namespace

TEST(QDStop, a_stop_during_the_looks_ends_the_poll_at_the_read_under_way_and_the_next_run_takes_them_up) {
    for (const int stop_at : {1, 2, 25, 49}) {
        Share_Fixture f;
        const Test_Clocks clocks;
        f.Restart_With_Reports(120);
        const QByteArray memory = f.Memory();
        f.stop_at_read = stop_at;
        EXPECT_EQ(f.Poll_Opening().size(), stop_at) << "reads after the stop";
        EXPECT_TRUE(f.plant.window.log.filter("question").isEmpty()) << stop_at;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << stop_at;
        EXPECT_EQ(f.Register(3269), 3000) << stop_at;
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << stop_at;
        // What a look cut short found is not kept: the record stays as before the poll.
        EXPECT_EQ(f.Memory(), memory) << stop_at;

        // Started again, the program looks the reports through and fetches cycle 1: the looks read
        // reports only; the one sample file opened is the cycle stored.
        f.Start_Again();
        QStringList samples;
        for (int poll = 0; poll < 8 && f.Register(3269) != 1; ++poll) {
            f.Poll_Opening();
            samples << f.share.Use().Samples;
            EXPECT_LE(f.share.Use().Reports.size(), kQD_Most_Looks) << stop_at << " " << poll;
        }
        EXPECT_EQ(f.Register(3269), 1) << stop_at;
        EXPECT_EQ(samples, QStringList{"AI1.XML"}) << stop_at;
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(1)}) << stop_at;
        EXPECT_TRUE(f.script.Done()) << stop_at;
    }
}

TEST(QDStop, a_stop_during_a_fetch_leaves_the_cycle_offered_unless_its_files_were_read_then_it_is_stored_and_acknowledged) {
    // The reads of a poll that fetches cycle 10, without a stop.
    QStringList opened;
    {
        Share_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(10, 9);
        opened = f.Poll_Opening();
        ASSERT_EQ(f.Register(3269), 10);
    }
    // The sample file is read last, once the report said the cycle is new.
    ASSERT_GE(opened.size(), 2);
    ASSERT_EQ(opened.filter("AI"), QStringList{"AI10.XML"});
    ASSERT_EQ(opened.last(), "AI10.XML");
    for (int stop_at = 1; stop_at <= opened.size(); ++stop_at) {
        // A stop once the files are read finds the store under way: it completes, 3269 written.
        const bool files_read = stop_at == opened.size();
        Share_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(10, 9);
        f.stop_at_read = stop_at;
        EXPECT_EQ(f.Poll_Opening().size(), stop_at) << "reads after the stop";
        EXPECT_EQ(f.Register(3269), files_read ? 10 : 9) << stop_at;
        EXPECT_EQ(Archive_Files(f.plant), files_read ? QStringList{f.Cycle_File(10)} : QStringList{}) << stop_at;
        EXPECT_EQ(QDir(f.plant.dir.Path("qd/0456")).entryList(QDir::Files).size(), files_read ? 2 : 0) << stop_at;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << stop_at;
        EXPECT_TRUE(f.script.Open_Questions().isEmpty()) << stop_at;
        EXPECT_EQ(QD_State(kQD).Wait.Cycle, -1) << "no late-report wait on a read the stop cut short";

        // The next run stores it once: fetched when it was left offered, not fetched again otherwise.
        f.Start_Again();
        EXPECT_EQ(f.Poll_Opening().filter("AI").size(), files_read ? 0 : 1) << stop_at;
        EXPECT_EQ(f.Register(3269), 10) << stop_at;
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)}) << stop_at;
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(10)), 100), 1) << stop_at;
        EXPECT_TRUE(f.script.Done()) << stop_at;
    }
}

TEST(QDStop, the_idle_look_reads_the_report_after_3268_alone) {
    Share_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 10);
    // A report and its sample file left under the next number, as from a commissioning run.
    f.plant.dir.Write(Report(11), f.plant.dir.Read(Report(10)));
    f.plant.dir.Write("share/AI11.XML", f.plant.dir.Read("share/AI10.XML"));
    const QStringList opened = f.Poll_Opening();
    EXPECT_TRUE(opened.contains("Report11.XML")) << opened.join(' ').toStdString();
    EXPECT_TRUE(opened.filter("AI").isEmpty()) << opened.join(' ').toStdString();
    EXPECT_EQ(f.Register(3269), 10);
}

TEST(QDStop, a_missing_report_is_told_once_across_restarts_and_done_with_once_its_cycle_is_stored) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(11, 9);
    const QByteArray report = f.plant.dir.Read(Report(10));
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(10))));
    const QString notice = Get_Text(668).arg("QD One", "10", f.plant.dir.Path(Report(10)), "No such file or directory",
                                               "11", f.plant.dir.Path(Report(11)));
    const QString first_line = notice.section("\r\n", 0, 0);
    f.script.Expect_Message(notice, Icon_Exclamation);
    f.Poll();
    EXPECT_TRUE(f.script.Done());
    for (const qint64 at : {1000, 60'000}) {
        QD_Fixture::Restart();
        Set_QD_Import_Clock(Test_Now);
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
    }
    EXPECT_EQ(f.Log().count(first_line), 1);
    EXPECT_EQ(QD_State(kQD).Missing_Told, 10);
    // The report comes: cycle 10 is stored, and what was told of it is done with.
    f.plant.dir.Write(Report(10), report);
    f.Poll();
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(QD_State(kQD).Missing_Told, std::nullopt);
    EXPECT_TRUE(f.script.Done());
}

TEST(QDStop, what_was_told_of_a_missing_report_reads_back_and_an_older_line_without_it_still_reads) {
    struct Case {
        const char* line;
        bool reads;
        std::optional<int32_t> told;
    } cases[] = {
        {"2|C,5", true, std::nullopt},
        {"2|C,5|S,1710489600|M,10", true, 10},
        {"2|M,65535", true, 65535},
        {"2|M,65536", false, std::nullopt},
        {"2|M,", false, std::nullopt},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state;
        EXPECT_EQ(Decode_QD_State(c.line, state), c.reads) << c.line;
        EXPECT_EQ(state.Missing_Told, c.told) << c.line;
        if (c.reads) {
            EXPECT_EQ(Encode_QD_State(state), c.line) << c.line;
        }
    }
}

}  // namespace qd_stop_test

// vorandel-headless answers a stop signal at once even when its operator is inside a retry loop or
// a download is under way, and the cycle it was about stays offered by its machine.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/common/texts.h"
#include "plant_run.h"
#include "platform/link_errors.h"
#include "platform/sbus_transport.h"
#include "tools/headless/stop_between_telegrams.h"
#include "sim_run_log.h"

namespace headless_signal_test {

namespace {

// The demo plant cut down to its first panel sterilizer: no other machine, no Modbus port.
void Keep_One_Panel_Sterilizer(QByteArray& settings) {
    // If either section header is missing, or the polling-time header does not come after the
    // machines header, the asserts end the helper before the replace. Otherwise everything from
    // the machines header up to the next header is swapped for one COM1 line and one panel
    // sterilizer line. The trailing blank line keeps the following section apart.
    const qsizetype start = settings.indexOf("[Machines Configuration]");
    const qsizetype end = settings.indexOf("[Machines Polling Time]");
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    settings.replace(start, end - start,
                     "[Machines Configuration]\r\nCOM1,9600\r\nAutoclave 3,3,127.0.0.31,1,HK03,STANDARD\r\n\r\n");
}

// Every file under `folder` with a digest of its bytes.
QMap<QString, QByteArray> Folder_Digests(const QString& folder) {
    // Keys are the full paths the iterator returns. Comparing two maps therefore catches a file
    // added, removed or changed in content anywhere under the folder, sub-folders included.
    QMap<QString, QByteArray> digests;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // A file that cannot be opened gets no entry, so in a comparison it counts as absent, not
        // as changed.
        if (file.open(QIODevice::ReadOnly))
            digests.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return digests;
}

}  // namespace

TEST(Headless_Signal, each_stop_signal_closes_the_run_with_its_summary_and_its_stop_recorded) {
    // Each signal gets its own plant and simulator. The single stop line and single summary
    // checked below then belong to that signal alone.
    for (const int number : {SIGTERM, SIGHUP}) {
        Plant_Timing timing;
        timing.First_Start = 2;
        timing.Cycle_Seconds = 30;
        Plant_Run run(timing, 1, Keep_One_Panel_Sterilizer);
        QString error;
        ASSERT_TRUE(run.Start_Sim(error)) << error.toStdString();
        ASSERT_TRUE(run.Start_Program({QStringLiteral("--until-stopped")}, error)) << error.toStdString();
        // "host has reset" in the simulator log means a cycle was already taken and reset by the
        // program. The stop therefore lands in a run that has done real work, and the simulated
        // plant is stepped between checks.
        ASSERT_TRUE(Wait_For([&] { return run.Sim_Log().contains(QLatin1String("host has reset")); }, 120000, 100,
                             [&] { run.Step(5); }))
            << run.Sim_Log().toStdString();
        // This snapshot is taken before the stop and compared after it, so stopping must not add,
        // remove or alter any archive file.
        const QMap<QString, QByteArray> archive = Folder_Digests(run.Archive());

        QElapsedTimer clock;
        clock.start();
        // An empty result means the program did not end by itself within the 10000 limit. The
        // timing covers only the wait for the signalled program.
        const auto status = run.Stop_Program(10000, number);
        const qint64 took_ms = clock.elapsed();
        ASSERT_TRUE(status.has_value()) << number << ": vorandel-headless had to be killed";
        EXPECT_EQ(*status, 0) << number << run.Program_Log().right(2000).toStdString();
        EXPECT_LT(took_ms, 2000) << number;
        const QString log = run.Program_Log();
        // Exactly one summary. Two would mean the stop path wrote its summary twice.
        EXPECT_EQ(log.count(QStringLiteral("----- summary after")), 1) << number << log.right(2000).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("closed the normal way"))) << number << log.right(2000).toStdString();
        EXPECT_EQ(Folder_Digests(run.Archive()), archive) << number;
        QFile trace(run.Path(QStringLiteral("QUENVAR.LOG")));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly)) << number;
        // The trace log must record the program's stop once per run, not zero or twice.
        EXPECT_EQ(trace.readAll().count("Vorandel3_KX Stopped"), 1) << number;
    }
}

namespace {

// A PCD line whose replies never come: a receive waits until its deadline.
class Silent_Line final : public Saia_Line {
public:
    // Sent counts only telegrams that reach this inner line. Telegrams refused by the stopping
    // wrapper leave it unchanged.
    int Sent = 0;
    int32_t Open(int32_t, int) override { return Link_Ok; }
    void Close(int32_t) override {}
    int32_t Send(int32_t, const QByteArray&, Clock::time_point) override {
        ++Sent;
        return Link_Ok;
    }
    QByteArray Receive(int32_t, Clock::time_point deadline) override {
        // Sleeping to the deadline means any earlier return must come from the wrapper that
        // watches the stop check.
        std::this_thread::sleep_until(deadline);
        return {};
    }
    bool Lost(int32_t) const override { return false; }
};

class Counting_Panel final : public Panel_Transport {
public:
    // Reads and writes both count. Reads fill `count` zeros so the caller gets a full reply.
    int Calls = 0;
    int32_t Init(int32_t, int32_t, int32_t, int32_t) override { return Link_Ok; }
    void Close() override {}
    int32_t Read_Words(const QString&, int32_t, int32_t, int32_t count, int32_t, std::vector<int16_t>& words) override {
        ++Calls;
        words.assign(static_cast<size_t>(count), 0);
        return Link_Ok;
    }
    int32_t Write_Words(const QString&, int32_t, int32_t, const std::vector<int16_t>&, int32_t) override {
        ++Calls;
        return Link_Ok;
    }
};

// A Modbus machine that answers every exchange.
class Counting_Modbus final : public Modbus_Transport {
public:
    // Answering keeps a reference to Exchanges, so a connection must not outlive the
    // Counting_Modbus that made it.
    int Connects = 0, Exchanges = 0;
    std::unique_ptr<Modbus_Connection> Connect(const QString&, int, int32_t& error) override {
        struct Answering final : Modbus_Connection {
            explicit Answering(int& exchanges) : exchanges_(exchanges) {}
            int32_t Read_Registers(int32_t, int32_t, int32_t count, std::vector<uint16_t>& values) override {
                ++exchanges_;
                values.assign(static_cast<size_t>(count), 0);
                return Link_Ok;
            }
            int32_t Write_Registers(int32_t, int32_t, const std::vector<uint16_t>&) override {
                ++exchanges_;
                return Link_Ok;
            }
            int& exchanges_;
        };
        ++Connects;
        error = Link_Ok;
        return std::make_unique<Answering>(Exchanges);
    }
};

}  // namespace

TEST(Stop_Between_Telegrams, after_a_stop_a_modbus_connection_under_way_writes_its_acknowledgement_and_none_opens) {
    std::atomic_bool stop{false};
    Counting_Modbus machine;
    // Stopping_Modbus_Transport takes no inner transport here. The connects and exchanges counted
    // on `machine` show that its calls reach `machine` while this scope lives.
    Scoped_Modbus_Transport inner_scope(machine);
    Stopping_Modbus_Transport stopping(Stop_Check([&stop] { return stop.load(); }));
    int32_t error = Link_Ok;
    const auto connection = stopping.Connect(QStringLiteral("127.0.0.2"), 1000, error);
    ASSERT_TRUE(connection);
    // The stop comes while a cycle is stored: its 3269 write still leaves.
    stop = true;
    // A connection opened before the stop still sends, and the write reaches the machine once.
    EXPECT_EQ(connection->Write_Registers(1, 3269, {10}), Link_Ok);
    EXPECT_EQ(machine.Exchanges, 1);
    // A new connection after the stop is refused with an error code, and the machine sees no
    // second connect.
    EXPECT_FALSE(stopping.Connect(QStringLiteral("127.0.0.2"), 1000, error));
    EXPECT_NE(error, Link_Ok);
    EXPECT_EQ(machine.Connects, 1);
}

TEST(Stop_Between_Telegrams, after_a_stop_no_telegram_leaves_and_an_awaited_reply_is_waited_for_no_longer) {
    std::atomic_bool stop{false};
    const Stop_Check asked = [&stop] { return stop.load(); };

    Silent_Line line;
    Stopping_Saia_Line stopping_line(line, asked);
    using Clock = Saia_Line::Clock;
    // Before any stop, the send passes through to the inner line.
    EXPECT_EQ(stopping_line.Send(0, "request", Clock::now() + std::chrono::seconds(1)), Link_Ok);
    EXPECT_EQ(line.Sent, 1);
    // The stop comes while a reply is awaited with 10 s left.
    std::thread signal([&stop] {
        // The stop is raised 200 ms into a receive whose deadline is 10 s away.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer waited;
    waited.start();
    // The silent line would sleep the full 10 s. An empty reply in under 1000 ms shows the wrapper
    // gave up the wait once the stop was seen.
    EXPECT_TRUE(stopping_line.Receive(0, Clock::now() + std::chrono::seconds(10)).isEmpty());
    signal.join();
    EXPECT_LT(waited.elapsed(), 1000);
    // Nothing left: a reset written now is told apart from one the machine did not answer.
    EXPECT_EQ(stopping_line.Send(0, "request", Clock::now() + std::chrono::seconds(1)), Link_Error_Not_Sent);
    Sbus_Transport sbus(stopping_line);
    ASSERT_EQ(sbus.Open_Port(0, 7), Link_Ok);
    // The S-Bus layer passes the same Not_Sent code up for a flag write. line.Sent staying at 1
    // shows no byte reached the line.
    EXPECT_EQ(sbus.Write_Flags(0, 5, 902, {0}), Link_Error_Not_Sent);
    EXPECT_EQ(line.Sent, 1);

    // The same atomic drives both wrappers, so it is cleared here to show the panel wrapper passes
    // calls through before a stop.
    stop = false;
    Counting_Panel panel;
    Scoped_Panel_Transport inner_scope(panel);
    Stopping_Panel_Transport stopping_panel(asked);
    std::vector<int16_t> words;
    EXPECT_EQ(stopping_panel.Read_Words(QStringLiteral("127.0.0.31"), 0, 951, 4, 0, words), Link_Ok);
    EXPECT_EQ(panel.Calls, 1);
    stop = true;
    EXPECT_NE(stopping_panel.Read_Words(QStringLiteral("127.0.0.31"), 0, 951, 4, 0, words), Link_Ok);
    EXPECT_NE(stopping_panel.Write_Words(QStringLiteral("127.0.0.31"), 0, 951, {1}, 0), Link_Ok);
    // After the stop neither the read nor the write reaches the inner panel.
    EXPECT_EQ(panel.Calls, 1);
}

TEST(Headless_Signal, sigterm_inside_a_retry_loop_ends_the_run_within_a_second_and_leaves_the_cycle_offered) {
    Plant_Timing timing;
    timing.First_Start = 2;
    timing.Cycle_Seconds = 30;
    Plant_Run run(timing, 1, Keep_One_Panel_Sterilizer);
    // No work-order file: the finished cycle's download asks to try again, and the operator always
    // says Yes.
    for (const QString& name : QDir(run.Archive()).entryList(QDir::Files)) QFile::remove(QDir(run.Archive()).filePath(name));
    const QString question = Get_Text(246);
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    // The answers file replies Yes to that question every time, which keeps the program inside the
    // retry loop.
    answers.write((question + QStringLiteral(" -> Yes\n")).toUtf8());
    answers.close();

    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << error.toStdString();
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--until-stopped"), QStringLiteral("--answers"), answers.fileName()}, error))
        << error.toStdString();
    const auto Asked = [&] { return run.Program_Log().count(question) >= 3; };
    // Three askings prove the loop has gone round at least twice before the signal is sent.
    ASSERT_TRUE(Wait_For(Asked, 120000, 100, [&] { run.Step(5); })) << run.Program_Log().right(3000).toStdString();

    QElapsedTimer clock;
    clock.start();
    // No signal is named here. The printed line and the test name take it to be SIGTERM.
    const auto status = run.Stop_Program(10000);
    const qint64 took_ms = clock.elapsed();
    std::printf("vorandel-headless ended %lld ms after SIGTERM\n", static_cast<long long>(took_ms));
    ASSERT_TRUE(status.has_value()) << "vorandel-headless had to be killed";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(took_ms, 1000);

    const QString log = run.Program_Log();
    // The log must show the pending question was left unanswered because of the signal.
    EXPECT_TRUE(log.contains(QStringLiteral("not answered: the run ends on a signal"))) << log.right(2000).toStdString();
    // The machine still offers the cycle: nobody reset its finished event, nothing was kept aside.
    run.Step(1);
    const Sim_Run_Log sim(run.Sim_Log());
    ASSERT_EQ(sim.Machines().size(), 1);
    const QList<Sim_Run> runs = sim.Runs(sim.Machines().first());
    ASSERT_FALSE(runs.isEmpty()) << run.Sim_Log().toStdString();
    EXPECT_TRUE(runs.first().Finished);
    // The finished cycle was not reset, so the machine still offers it for the next run.
    EXPECT_FALSE(runs.first().Reset_By_Host) << run.Sim_Log().toStdString();
    // An empty UNSAVED folder shows the cycle was not set aside either.
    EXPECT_TRUE(QDir(run.Path(QStringLiteral("UNSAVED"))).entryList(QDir::Files).isEmpty());
    // The program's own end was recorded.
    QFile trace(run.Path(QStringLiteral("QUENVAR.LOG")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(trace.readAll().count("Vorandel3_KX Stopped"), 1);
}

}  // namespace headless_signal_test

// vorandel-headless waits for a PCD reply as the program does, until the reply's deadline, on a
// real serial device: a station on a pseudo-terminal answers byte by byte at 9,600-baud pace, at
// once or late, and the line the tool wraps for its stop signal takes every reply whole.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "core/settings/installation.h"
#include "core/settings/settings.h"
#include "platform/link_errors.h"
#include "platform/link_socket.h"
#include "platform/sbus_telegram.h"
#include "platform/sbus_transport.h"
#include "platform/serial_port_line.h"
#include "core/common/texts.h"
#include "plant_run.h"
#include "sim_run_log.h"
#include "support/temp_app_dir.h"
#include "tools/headless/stop_between_telegrams.h"

namespace headless_pcd_wait_test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud_Index_9600 = 7;
// One character at 9,600 baud: a start bit, 8 data bits and a stop bit.
constexpr auto kCharacter_Time = std::chrono::microseconds(1042);

// A PCD station at the far end of a pseudo-terminal: it answers each request for registers with
// `values` once `late` has passed since the request came, one character at a time at line pace.
class Paced_Station {
public:
    Paced_Station() {
        termios raw{};
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        char name[256] = {};
        ok_ = openpty(&master_, &peer_, name, &raw, nullptr) == 0;
        if (ok_) device_ = QString::fromLocal8Bit(name);
    }
    ~Paced_Station() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
        if (peer_ >= 0) close(peer_);
    }
    bool Ok() const { return ok_; }
    const QString& Device() const { return device_; }

    void Start(std::chrono::milliseconds late, std::vector<int32_t> values) {
        thread_ = std::thread([this, late, values] {
            while (!stop_) {
                pollfd entry{master_, POLLIN, 0};
                if (poll(&entry, 1, 20) <= 0) continue;
                char chunk[256];
                if (read(master_, chunk, sizeof(chunk)) <= 0) continue;
                ++requests_;
                std::this_thread::sleep_for(late);
                const QByteArray reply =
                    Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Registers, values));
                auto due = Clock::now();
                for (const char byte : reply) {
                    std::this_thread::sleep_until(due);
                    if (write(master_, &byte, 1) != 1) return;
                    due += kCharacter_Time;
                }
            }
        });
    }
    int Requests() const { return requests_; }

private:
    int master_ = -1;
    int peer_ = -1;
    bool ok_ = false;
    QString device_;
    std::thread thread_;
    std::atomic_bool stop_{false};
    std::atomic_int requests_{0};
};

std::vector<int32_t> Values_Of(int count) {
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(1000 + i * 7);
    return values;
}

}  // namespace

TEST(Headless_Pcd_Wait, a_reply_at_line_pace_is_taken_whole_at_once_and_when_it_starts_late) {
    // 32 registers take 139 ms on the line at 9,600 baud; the link time-out allows 1 s before that.
    for (const int late_ms : {0, 300, 700}) {
        Temp_App_Dir install;
        Paced_Station station;
        ASSERT_TRUE(station.Ok());
        install.Write(QStringLiteral("INSTALLATION.INI"),
                      "[Serial Ports]\r\nCOM1=" + QFile::encodeName(station.Device()) + "\r\n");
        ASSERT_EQ(Serial_Device_Of(0), station.Device());
        Set_Link_Time_Out_Ms(1000);
        const std::vector<int32_t> expected = Values_Of(kSbus_Max_Values);
        station.Start(std::chrono::milliseconds(late_ms), expected);

        Serial_Port_Line serial_ports;
        Stopping_Saia_Line stopping_line(serial_ports, [] { return false; });
        Sbus_Transport sbus(stopping_line);
        ASSERT_EQ(sbus.Open_Port(0, kBaud_Index_9600), Link_Ok) << late_ms;
        for (int read = 0; read < 3; ++read) {
            std::vector<int32_t> values;
            ASSERT_EQ(sbus.Read(0, 5, Pcd_Space::Registers, 900, kSbus_Max_Values, values), Link_Ok)
                << late_ms << " ms late, read " << read;
            EXPECT_EQ(values, expected) << late_ms;
        }
        // One request a read: none failed and went out again.
        EXPECT_EQ(station.Requests(), 3) << late_ms;
        EXPECT_EQ(sbus.Out_Of_Step_Count(0), 0U) << late_ms;
        Set_Link_Time_Out_Ms(0);
    }
}

namespace {

// Autoclave 1 of the demo, alone on COM1.
void Keep_The_First_Pcd_Station(QByteArray& settings) {
    QList<QByteArray> kept;
    for (const QByteArray& line : settings.split('\n'))
        if ((!line.startsWith("Autoclave ") || line.startsWith("Autoclave 1,")) && !line.startsWith("Washer "))
            kept << line;
    settings = kept.join('\n');
    ASSERT_TRUE(settings.contains("Autoclave 1,"));
    ASSERT_FALSE(settings.contains("Washer "));
}

}  // namespace

TEST(Headless_Pcd_Wait, a_station_whose_every_reply_comes_late_inside_the_time_out_has_its_cycle_stored) {
    for (const int late_ms : {300, 700}) {
        Plant_Timing timing;
        timing.First_Start = 2;
        timing.Cycle_Seconds = 30;
        timing.Fail_Every = 1000;
        Plant_Run run(timing, 1, Keep_The_First_Pcd_Station);
        QString error;
        ASSERT_TRUE(run.Start_Sim(error, {QStringLiteral("--near-ms"), QString::number(late_ms)})) << error.toStdString();
        ASSERT_EQ(run.Control(QStringLiteral("fault S1 near-late every")).value_or(QString()), QStringLiteral("ok"));
        ASSERT_TRUE(run.Start_Program({QStringLiteral("--until-stopped")}, error)) << error.toStdString();
        const auto stored = [&] {
            const Sim_Run_Log log(run.Sim_Log());
            return log.Runs(QStringLiteral("S1")).value(0).Reset_By_Host;
        };
        const bool done = Wait_For(stored, 180000, 250, [&] { run.Step(2); });
        const auto status = run.Stop_Program();
        const QString program_log = run.Program_Log();
        ASSERT_TRUE(done) << late_ms << run.Sim_Log().toStdString() << program_log.right(3000).toStdString();
        EXPECT_EQ(status, 0) << late_ms;
        const Sim_Run cycle = Sim_Run_Log(run.Sim_Log()).Runs(QStringLiteral("S1")).value(0);
        EXPECT_TRUE(cycle.Finished && cycle.Ok) << late_ms;
        EXPECT_TRUE(QFile::exists(QDir(run.Archive()).filePath(cycle.Code + QStringLiteral(".VRK"))))
            << late_ms << " " << cycle.Code.toStdString();
        EXPECT_FALSE(program_log.contains(Get_Text(419))) << late_ms << program_log.right(3000).toStdString();
        EXPECT_FALSE(program_log.contains(Get_Text(245))) << late_ms << program_log.right(3000).toStdString();
    }
}

}  // namespace headless_pcd_wait_test

// The PCD line's cost: bytes on the line for a live poll of one PCD sterilizer and for the
// download of a cycle of 3,000 samples, the time those bytes need at 9,600 and 38,400 baud (the
// serial line's physical floor: 10 bits a byte, no pauses), the program's own download of that
// record unchanged, with its checks (it fails above 1.1 times the line time of the record's own
// reads), and a live poll's measured time over a
// pseudo-terminal to the simulated station; the program's own poll of the station, idle and with a
// handshake flag raised (which it reads a second time before serving it); then how long a poll
// holds the window when a station on the line is dead (its own poll, the next poll of the line at
// once and after a pause), when a station's every answer comes late behind noise holding the frame
// sync, and while the line floods (noise for up to 5 s). Usage: bench_sbus_line [--polls N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/archive/download_result.h"
#include "core/archive/pcd_download.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/links/pcd_channel.h"
#include "core/links/pcd_poll.h"
#include "core/settings/installation.h"
#include "core/settings/settings.h"
#include "platform/link_silence.h"
#include "platform/link_socket.h"
#include "platform/platform_links.h"
#include "platform/saia_driver.h"
#include "core/settings/machine_tables.h"
#include "sim/in_process_links.h"
#include "sim/pcd_cycle_record.h"

namespace {

bool Write_Lines(const QString& path, const QStringList& lines) {
    QString error;
    return Write_File_Atomically(path, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n", error);
}

constexpr int kSamples = 3000;

struct Line_Bytes {
    qsizetype Sent = 0;
    qsizetype Received = 0;
    qsizetype Total() const { return Sent + Received; }
};

void Open_Com1(int baud_index) {
    PCD_Link_Params = PCD_Params_Record{};
    PCD_Link_Params.Station = 5;
    PCD_Link_Params.Baud_Index = baud_index;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    PcdComOpen(PCD_Channel);
}

bool Live_Poll() {
    std::array<uint8_t, 5> flags{};
    std::array<int32_t, 26> registers{};
    return PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags) == 0 &&
           PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers) == 0;
}

// As the download reads a record: its length from R2050, then blocks of 96 from DB 4100.
bool Download() {
    std::array<int32_t, 96> values{};
    if (PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, values) != 0) return false;
    const int32_t total = values[0];
    for (int32_t done = 0, block = 4100; done < total; done += 96, ++block) {
        int32_t count = std::min(96, total - done);
        if (PcdRdDB(PCD_Channel, block, count, values) != 0) return false;
    }
    return true;
}

// A cycle of `samples` seconds on a steady plateau, as the station records it.
std::vector<int32_t> Cycle_Record(int samples) {
    Sterilizer_Cycle cycle;
    cycle.Order.Code = QStringLiteral("ZZ0100001");
    cycle.Order.Program = 1;
    cycle.Start = QDateTime(QDate(2024, 3, 15), QTime(9, 0), Qt::UTC);
    cycle.End = cycle.Start.addSecs(samples);
    Sterilizer_Live live;
    live.Chamber_Temp = 134;
    live.Chamber_Pressure = 2.1;
    cycle.Samples.assign(static_cast<size_t>(samples), live);
    return Pcd_Cycle_Record(cycle, QStringLiteral("F001"), 5);
}

double Floor_Ms(qsizetype bytes, int baud) { return 1000.0 * 10.0 * static_cast<double>(bytes) / baud; }

// The operator of a bench: every notice is taken as read.
class Silent_Test_Prompts final : public Prompts {
public:
    void Show_Message(const QString&, int) override {}
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<Unseen_Progress>();
    }

private:
    class Unseen_Progress final : public Progress_Window {
    public:
        void Step() override {}
        void Set_Percent(int) override {}
    };
};

// The station of the pseudo-terminal's far end: the simulated station answers; a request to the
// noisy station is met at once by noise holding the frame sync, and its answer follows late.
constexpr int kNoisy_Station = 8;
constexpr int kNoisy_Late_Ms = 1600;

void Serve_Line(int far, Sim_Plant& plant, const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    Sbus_Slave slave(plant, 1);
    Sbus_Deframer deframer;
    std::vector<std::pair<Clock::time_point, QByteArray>> late;
    const auto put = [far](const QByteArray& bytes) { return write(far, bytes.constData(), bytes.size()) >= 0; };
    while (!stop) {
        for (auto it = late.begin(); it != late.end();) {
            if (it->first > Clock::now()) {
                ++it;
                continue;
            }
            put(it->second);
            it = late.erase(it);
        }
        pollfd entry{far, POLLIN, 0};
        if (poll(&entry, 1, 5) <= 0) continue;
        char chunk[512];
        const ssize_t n = read(far, chunk, sizeof(chunk));
        if (n <= 0) continue;
        deframer.Append(QByteArrayView(chunk, n));
        while (const auto telegram = deframer.Next(-1)) {
            const auto request = Sbus_Parse_Request(telegram->Payload);
            if (request && request->Station == kNoisy_Station) {
                put(QByteArray::fromHex("13b5137e00"));
                const std::vector<int32_t> values(static_cast<size_t>(request->Count), 0);
                late.emplace_back(Clock::now() + std::chrono::milliseconds(kNoisy_Late_Ms),
                                  Sbus_Serial_Frame(Sbus_Response_Payload(request->Command, values)));
                continue;
            }
            for (const Sbus_Slave_Output& output : slave.Take(Sbus_Serial_Frame(telegram->Payload)))
                if (!put(output.Bytes)) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int polls = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--polls") polls = std::max(1, QByteArray(argv[++i]).toInt());

    QTemporaryDir dir;
    App_Dir = dir.path() + u'/';
    Write_Lines(App_Dir + QStringLiteral("QUENVAR.INI"), {"[Commesse Directory]", dir.path(), "[Machines Configuration]",
                                                         "COM1,38400", "PCD One,1,5,1,F001,PCD"});
    if (Load_Settings() != 0) return 1;
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    QStringList notes;
    plant.Build_From_Settings(Machine_Timing{}, 0, notes);
    auto* pcd = plant.Find_Station(1, 5);
    pcd->Set_Cycle_Store(Cycle_Record(kSamples));
    const auto record_values = static_cast<int>(pcd->Cycle_Store().size());

    // Bytes on the line, counted on the in-memory line.
    Line_Bytes poll_bytes;
    Line_Bytes download_bytes;
    Line_Bytes program_download_bytes;
    int program_download = -1;
    {
        Sim_Saia_Transport saia(plant);
        Scoped_Saia_Transport scope(saia);
        Open_Com1(9);
        if (!Live_Poll()) return 1;
        poll_bytes = {saia.Line().Sent.size(), saia.Line().Received.size()};
        const Line_Bytes before{saia.Line().Sent.size(), saia.Line().Received.size()};
        if (!Download()) return 1;
        download_bytes = {saia.Line().Sent.size() - before.Sent, saia.Line().Received.size() - before.Received};

        // The program's download of the same record, unchanged: the header read before it, then
        // the record and its checks.
        Silent_Test_Prompts prompts;
        Set_Prompts(&prompts);
        Sterilizers[1].Codice_Commessa = QStringLiteral("ZZ0100001");
        const Line_Bytes start{saia.Line().Sent.size(), saia.Line().Received.size()};
        const auto header = Read_PCD_Record_Header();
        if (!header) return 1;
        PCD_Download_Request request{true, Sterilizers[1].Codice_Commessa};
        request.Header = &*header;
        program_download = Download_PCD_Cycle(1, request);
        program_download_bytes = {saia.Line().Sent.size() - start.Sent, saia.Line().Received.size() - start.Received};
        Set_Prompts(nullptr);
    }

    // A live poll over a pseudo-terminal, the station served by the simulator's S-Bus slave.
    termios raw{};
    cfmakeraw(&raw);
    int far = -1;
    int near = -1;
    char name[256] = {};
    if (openpty(&far, &near, name, &raw, nullptr) != 0) return 1;
    Write_Lines(App_Dir + QStringLiteral("INSTALLATION.INI"),
                {"[Serial Ports]", QStringLiteral("COM1=") + QString::fromLocal8Bit(name)});
    Read_Installation_File();  // the settings were loaded before the line existed
    std::atomic<bool> stop{false};
    std::thread station([&] { Serve_Line(far, plant, stop); });
    Open_Com1(9);
    QElapsedTimer timer;
    timer.start();
    int ok = 0;
    for (int i = 0; i < polls; ++i) ok += Live_Poll() ? 1 : 0;
    const double poll_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / polls;

    // The program's poll of the station (machine 1): idle, then with F901 raised and kept raised
    // (its reset refused), so that every poll serves it.
    Silent_Test_Prompts prompts;
    Set_Prompts(&prompts);
    const auto program_polls = [&] {
        QElapsedTimer poll_timer;
        poll_timer.start();
        for (int i = 0; i < polls; ++i) Poll_PCD_Sterilizer(1);
        return static_cast<double>(poll_timer.nsecsElapsed()) / 1e6 / polls;
    };
    const double idle_program_ms = program_polls();
    pcd->Faults().Refuse_Writes();
    pcd->Poke({kPcd_Type_Flag, 901}, 1);
    const double raised_program_ms = program_polls();
    pcd->Faults().Clear();
    pcd->Poke({kPcd_Type_Flag, 901}, 0);
    Set_Prompts(nullptr);

    // A poll as the program makes it: the calls after one that timed out fail at once.
    const auto timed_poll = [&](int station_address) {
        PCD_Link_Params.Station = station_address;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        const Poll_Silence_Scope silence;
        QElapsedTimer poll_timer;
        poll_timer.start();
        Live_Poll();
        return static_cast<double>(poll_timer.nsecsElapsed()) / 1e6;
    };
    const double dead_ms = timed_poll(7);  // no station 7 on the line
    const double next_ms = timed_poll(5);
    const double dead_again_ms = timed_poll(7);
    QThread::msleep(static_cast<unsigned long>(3 * Link_Time_Out_Ms()));
    const double later_ms = timed_poll(5);

    // At 9600 baud, as the demo's line runs: a round of the line with a dead station and with a
    // noisy one, each followed by the healthy station's poll.
    QThread::msleep(static_cast<unsigned long>(3 * Link_Time_Out_Ms()));
    Open_Com1(7);
    const double dead_9600_ms = timed_poll(7);
    const double after_dead_9600_ms = timed_poll(5);
    QThread::msleep(static_cast<unsigned long>(3 * Link_Time_Out_Ms()));
    const double noisy_9600_ms = timed_poll(kNoisy_Station);
    const double after_noisy_9600_ms = timed_poll(5);
    QThread::msleep(static_cast<unsigned long>(3 * Link_Time_Out_Ms()));
    Open_Com1(9);
    stop = true;
    station.join();

    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const QByteArray noise(64, '\x55');
        QElapsedTimer flood_timer;
        flood_timer.start();
        while (flooding && flood_timer.elapsed() < 5000) {
            if (write(far, noise.constData(), noise.size()) < 0) {
                // the line is full
            }
            poll(nullptr, 0, 1);
        }
    });
    const double flood_ms = timed_poll(5);
    const double flood_again_ms = timed_poll(5);
    flooding = false;
    flood.join();
    Reset_Platform_Links();
    close(far);
    close(near);

    std::printf("S-Bus serial data mode, one PCD sterilizer\n");
    std::printf("live poll (5 flags, 26 registers): %lld bytes on the line (%lld sent, %lld received)\n",
                static_cast<long long>(poll_bytes.Total()), static_cast<long long>(poll_bytes.Sent),
                static_cast<long long>(poll_bytes.Received));
    std::printf("  floor at 9600 baud: %.1f ms, at 38400 baud: %.1f ms\n", Floor_Ms(poll_bytes.Total(), 9600),
                Floor_Ms(poll_bytes.Total(), 38400));
    std::printf("cycle of %d samples (%d values): %lld bytes on the line (%lld sent, %lld received)\n", kSamples,
                record_values, static_cast<long long>(download_bytes.Total()),
                static_cast<long long>(download_bytes.Sent), static_cast<long long>(download_bytes.Received));
    std::printf("  floor at 9600 baud: %.2f s, at 38400 baud: %.2f s\n", Floor_Ms(download_bytes.Total(), 9600) / 1000,
                Floor_Ms(download_bytes.Total(), 38400) / 1000);
    // The program's download of a record that did not change, its header read before it and its
    // checks after it included, against the line time of the record's own reads (its count and its
    // blocks, requests and replies).
    const double download_ratio =
        static_cast<double>(program_download_bytes.Total()) / static_cast<double>(download_bytes.Total());
    std::printf("  the program's download of it, unchanged: %lld bytes (%lld sent, %lld received), %.3f of the "
                "record's own reads, %.3f of their replies%s\n",
                static_cast<long long>(program_download_bytes.Total()),
                static_cast<long long>(program_download_bytes.Sent),
                static_cast<long long>(program_download_bytes.Received), download_ratio,
                static_cast<double>(program_download_bytes.Received) / static_cast<double>(download_bytes.Received),
                program_download == Download_Stored ? "" : " (NOT STORED)");
    std::printf("live poll over a pseudo-terminal: %.3f ms (mean of %d, %d answered); %.3f of the 38400 baud floor\n",
                poll_ms, polls, ok, poll_ms / Floor_Ms(poll_bytes.Total(), 38400));
    std::printf("the program's poll of the station: idle %.3f ms; with a handshake flag raised %.3f ms (mean of %d)\n",
                idle_program_ms, raised_program_ms, polls);
    std::printf("window hold per poll, link time-out %d ms:\n", Link_Time_Out_Ms());
    std::printf("  dead station: %.0f ms; next poll of the line at once: %.0f ms; dead station again: %.0f ms;\n"
                "  next poll after a pause of three time-outs: %.0f ms\n",
                dead_ms, next_ms, dead_again_ms, later_ms);
    std::printf("  flooding line: %.0f ms, then %.0f ms\n", flood_ms, flood_again_ms);
    std::printf("at 9600 baud: dead station %.0f ms, then the healthy station %.0f ms (together %.0f ms);\n"
                "  noisy station (noise at once, its answer %d ms late) %.0f ms, then the healthy station %.0f ms"
                " (together %.0f ms)\n",
                dead_9600_ms, after_dead_9600_ms, dead_9600_ms + after_dead_9600_ms, kNoisy_Late_Ms, noisy_9600_ms,
                after_noisy_9600_ms, noisy_9600_ms + after_noisy_9600_ms);
    return ok == polls && program_download == Download_Stored && download_ratio <= 1.1 ? 0 : 1;
}

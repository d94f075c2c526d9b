#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "core/links/pcd_channel.h"
#include "core/settings/settings.h"
#include "platform/link_socket.h"
#include "platform/platform_links.h"
#include "platform/saia_driver.h"
#include "platform/sbus_telegram.h"
#include "platform/sim_process.h"

namespace saia_link_test {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds_Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Four characters a register, most significant byte first.
QString Register_Text(const int32_t* registers, int count) {
    QString text;
    for (int r = 0; r < count; ++r)
        for (int b = 3; b >= 0; --b) {
            const auto byte = static_cast<char>((static_cast<uint32_t>(registers[r]) >> (8 * b)) & 0xFF);
            if (byte != 0) text.append(QChar::fromLatin1(byte));
        }
    return text;
}

class SaiaLink : public ::testing::Test {
protected:
    void SetUp() override {
        Write_Plant_Settings(dir_);
        sim_ = std::make_unique<Sim_Process>(dir_);
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
        PCD_Link_Params.Port_Index = 1;  // COM2
        PCD_Link_Params.Constant_1 = 1;
        PCD_Link_Params.Station = 5;
        PCD_Link_Params.Baud_Index = 7;  // 9600
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        ASSERT_EQ(PcdComOpen(PCD_Channel), 0) << sim_->Output().toStdString();
    }
    void TearDown() override { sim_.reset(); }

    int32_t Read_Flags(std::array<uint8_t, 5>& flags) { return PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags); }

    Temp_App_Dir dir_;
    std::unique_ptr<Sim_Process> sim_;
};

}  // namespace

TEST_F(SaiaLink, reads_the_flags_registers_and_data_blocks_of_a_simulated_pcd) {
    ASSERT_EQ(sim_->Control("step 40"), "ok 40");
    std::array<uint8_t, 5> flags{};
    ASSERT_EQ(Read_Flags(flags), 0);
    EXPECT_EQ(flags, (std::array<uint8_t, 5>{'1', '1', '0', '0', '0'}));  // running, work order accepted

    std::array<int32_t, 1000> area{};
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, area), 0);
    EXPECT_GT(area[0], 1);                                // R900: a state of the running cycle (1 is the alarm)
    EXPECT_EQ(area[8], 1050);                             // R908: 105.0 degrees, end of the vacuum pulses
    EXPECT_EQ(area[11], 110);                             // R911: 1 min 10 s left
    EXPECT_EQ(Register_Text(&area[19], 3), "C0100001");   // R919 to R921: a ward work order

    ASSERT_EQ(sim_->Control("poke S1 DB4101:3 -7"), "ok");
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, area), 0);
    EXPECT_EQ(area[0], 100);
    int32_t count = 4;
    ASSERT_EQ(PcdRdDB(PCD_Channel, 4101, count, area), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(area[3], -7);
}

TEST_F(SaiaLink, writing_zero_to_a_flag_resets_it_on_the_machine) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    ASSERT_EQ(sim_->Peek("S1", "F901"), 1);
    const std::array<uint8_t, 2> zero{'0', 0};
    EXPECT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), 0);
    EXPECT_EQ(sim_->Peek("S1", "F901"), 0);
}

TEST_F(SaiaLink, failures_of_the_line_and_the_machine_fail_the_call) {
    // The reply's time-out: the 300 ms allowance and 26 registers at 9600 baud (225 ms).
    std::array<int32_t, 32> area{};
    struct Case {
        const char* fault;
        int32_t station;
        int32_t first;
        int32_t result;
        double at_least, below;  // seconds
    } cases[] = {
        {nullptr, 5, 926, Link_Error_Refused, 0, 0.3},      // R926 is not a register of the machine: NAK
        {nullptr, 7, 900, Link_Error_Time_Out, 0.5, 2},     // no station 7 on the line: silence
        {"fault S1 fail 1", 5, 900, Link_Error_Refused, 0, 0.3},
        {"fault S1 late 1", 5, 900, Link_Error_Time_Out, 0.5, 2},
        {"fault S1 drop 1", 5, 900, Link_Error_Dropped, 0.5, 2},
        {"fault S1 silent 1", 5, 900, Link_Error_Time_Out, 0.5, 2},
        {"fault S1 garbage 1", 5, 900, Link_Error_Time_Out, 0.5, 2},
        {"fault S1 bad-crc 1", 5, 900, Link_Error_Checksum, 0.5, 2},
        {"fault S1 noise-late 1", 5, 900, Link_Error_Dropped, 0.5, 2},
        {"fault S1 bad-crc-late 1", 5, 900, Link_Error_Checksum, 0.5, 2},
        {"fault S1 near-late 1", 5, 900, Link_Ok, 0.15, 0.5},  // 150 ms late, inside the time-out
    };
    for (const Case& c : cases) {
        if (c.fault) {
            ASSERT_EQ(sim_->Control(c.fault), "ok");
        }
        PCD_Link_Params.Station = c.station;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        area.fill(0x55);
        const auto start = Clock::now();
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, c.first, 26, area), c.result) << (c.fault ? c.fault : "");
        const double seconds = Seconds_Since(start);
        EXPECT_GE(seconds, c.at_least) << (c.fault ? c.fault : "");
        EXPECT_LT(seconds, c.below) << (c.fault ? c.fault : "");
        if (c.result != Link_Ok) {
            EXPECT_EQ(area[0], 0x55) << (c.fault ? c.fault : "");
            // A failed exchange leaves the line owing a drain until one reply time-out after its
            // deadline: waited out here, so that each case is timed on its own.
            QThread::msleep(1200);
        }
    }
    PCD_Link_Params.Station = 5;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, area), 0);  // the faults were used up
}

TEST_F(SaiaLink, a_refused_reset_leaves_the_flag_set) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    ASSERT_EQ(sim_->Control("fault S1 refuse-writes"), "ok");
    const std::array<uint8_t, 2> zero{'0', 0};
    EXPECT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), Link_Error_Refused);
    EXPECT_EQ(sim_->Peek("S1", "F901"), 1);
}

TEST_F(SaiaLink, a_stopped_simulator_fails_at_once_and_a_paused_one_after_the_time_out) {
    std::array<uint8_t, 5> flags{};
    sim_->Pause();
    auto start = Clock::now();
    EXPECT_EQ(Read_Flags(flags), Link_Error_Time_Out);
    EXPECT_GE(Seconds_Since(start), 0.25);
    sim_->Resume();
    sim_->Stop();
    start = Clock::now();
    EXPECT_EQ(Read_Flags(flags), Link_Error_Unreachable);
    EXPECT_LT(Seconds_Since(start), 0.2);
    EXPECT_EQ(flags, (std::array<uint8_t, 5>{}));
}

TEST_F(SaiaLink, calls_that_do_not_fit_their_buffer_or_port_fail_without_a_request) {
    std::array<int32_t, 10> small{};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, small), Link_Error_Argument);
    PCD_Link_Params.Station = 254;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 1, small), Link_Error_Argument);
    PCD_Link_Params.Station = 5;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Flag, 900, 5, small), Link_Error_Argument);
    int32_t count = 96;
    EXPECT_EQ(PcdRdDB(PCD_Channel, 4100, count, small), Link_Error_Argument);
    EXPECT_EQ(count, 96);
    std::array<uint8_t, 4> bytes{};
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, bytes), Link_Error_Argument);
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 0, bytes), Link_Error_Argument);

    PCD_Channel_Block other = PCD_Channel;
    Put_Buffer_Long(2, other, 1);  // COM3 was never opened
    EXPECT_EQ(PcdRdIOF(other, kPcd_Type_Flag, 900, 4, bytes), Link_Error_Not_Open);
    EXPECT_EQ(PcdComClose(PCD_Channel), 0);
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 4, bytes), Link_Error_Not_Open);
    Put_Buffer_Long(4, other, 1);
    EXPECT_EQ(PcdComOpen(other), Link_Error_Argument);
    EXPECT_EQ(PcdComUnloadDrv(0), 0);
}

namespace {

// A serial line on a pseudo-terminal pair whose far end the test plays: COM1 of INSTALLATION.INI.
class Scripted_Pty : public ::testing::Test {
protected:
    void SetUp() override {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        ASSERT_EQ(openpty(&far_, &near_, name, &raw, nullptr), 0);
        fcntl(far_, F_SETFL, fcntl(far_, F_GETFL) | O_NONBLOCK);
        dir_.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", QStringLiteral("COM1=") + QString::fromLocal8Bit(name)});
        Set_Link_Time_Out_Ms(200);
        PCD_Link_Params = PCD_Params_Record{};
        PCD_Link_Params.Station = 5;
        PCD_Link_Params.Baud_Index = 9;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
    }
    void TearDown() override {
        Reset_Platform_Links();
        close(far_);
        close(near_);
    }

    // Plays the station for `requests` requests: `answer` gives the bytes to send back for the
    // request's payload and its number (from 0); the far end's part of a call runs beside it.
    template <typename Call>
    auto Serve(int requests, const std::function<QByteArray(int, const QByteArray&)>& answer, Call call) {
        std::thread station([&] {
            Sbus_Deframer deframer;
            const auto give_up = Clock::now() + std::chrono::seconds(10);
            for (int served = 0; served < requests && Clock::now() < give_up;) {
                pollfd entry{far_, POLLIN, 0};
                if (poll(&entry, 1, 50) <= 0) continue;
                char chunk[512];
                const ssize_t n = read(far_, chunk, sizeof(chunk));
                if (n <= 0) continue;
                deframer.Append(QByteArrayView(chunk, n));
                while (const auto telegram = deframer.Next(-1)) {
                    const QByteArray reply = answer(served++, telegram->Payload);
                    if (!reply.isEmpty()) {
                        ASSERT_EQ(write(far_, reply.constData(), reply.size()), reply.size());
                    }
                }
            }
        });
        auto result = call();
        station.join();
        return result;
    }
    static bool Wait_Readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 5000) == 1;
    }
    QByteArray Registers(std::vector<int32_t> values) {
        return Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Registers, values));
    }

    Temp_App_Dir dir_;
    int far_ = -1;
    int near_ = -1;
};

}  // namespace

TEST_F(Scripted_Pty, a_silent_line_times_out_and_leaves_the_buffer_alone) {
    std::array<int32_t, 2> area{0x55, 0x55};
    const auto start = Clock::now();
    EXPECT_EQ(Serve(1, [](int, const QByteArray&) { return QByteArray(); },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area); }),
              Link_Error_Time_Out);
    EXPECT_GE(Seconds_Since(start), 0.2);
    EXPECT_EQ(area, (std::array<int32_t, 2>{0x55, 0x55}));
}

TEST_F(Scripted_Pty, the_lines_echo_of_the_request_is_skipped) {
    std::array<int32_t, 2> area{};
    EXPECT_EQ(Serve(1, [&](int, const QByteArray& request) { return Sbus_Serial_Frame(request) + Registers({7, -8}); },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area); }),
              Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{7, -8}));
}

TEST_F(Scripted_Pty, a_reply_after_the_time_out_is_not_taken_for_the_next_ones) {
    std::array<int32_t, 2> area{};
    ASSERT_EQ(Serve(1, [](int, const QByteArray&) { return QByteArray(); },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area); }),
              Link_Error_Time_Out);
    const QByteArray late = Registers({111, 111});
    ASSERT_EQ(write(far_, late.constData(), late.size()), late.size());
    EXPECT_EQ(Serve(1, [&](int, const QByteArray&) { return Registers({222, 222}); },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area); }),
              Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{222, 222}));
}

namespace {

// A station whose every register value is the first address it was asked for, so that a reply
// names the request it answers.
QByteArray Answer_Naming(const Sbus_Request& request) {
    return Sbus_Serial_Frame(
        Sbus_Response_Payload(request.Command, std::vector<int32_t>(static_cast<size_t>(request.Count), request.Address)));
}

// What the stations on a pseudo-terminal line do with one request: bytes at once, and the answer
// at once, late, or held back as a buffering converter holds it.
struct Station_Step {
    QByteArray Prefix;  // sent at once
    int Late_Ms = 0;    // the answer this long after the request, or as soon as the next request
                        // is on the line, whichever comes first; 0: at once
    bool Held = false;  // the answer held back, then sent, no earlier than Late_Ms after its request,
                        // back to back in front of the line's next answer
};

// The stations of one pseudo-terminal line. Request n (from 0) is served by script step n; every
// request beyond the script is answered at once.
class Scripted_Stations {
public:
    Scripted_Stations(int far, std::vector<Station_Step> script) : far_(far), script_(std::move(script)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Scripted_Stations() { Requests(); }
    std::vector<Sbus_Request> Requests() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return requests_;
    }

private:
    enum class Wait { Late, Held, Joined };
    struct Pending {
        Clock::time_point Due;
        QByteArray Bytes;
        Wait How;
    };
    void Put(const QByteArray& bytes) {
        if (write(far_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) ADD_FAILURE() << "line full";
    }
    // Sends what is due; with `next_request` also every late answer, which lands as it waits.
    void Release(bool next_request) {
        const auto now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            const bool go = it->How != Wait::Held && (it->Due <= now || (next_request && it->How == Wait::Late));
            if (!go) {
                ++it;
                continue;
            }
            Put(it->Bytes);
            it = pending_.erase(it);
        }
    }
    void Serve(const Sbus_Request& request) {
        const Station_Step step = requests_.size() < script_.size() ? script_[requests_.size()] : Station_Step{};
        requests_.push_back(request);
        if (!step.Prefix.isEmpty()) Put(step.Prefix);
        const auto due = Clock::now() + std::chrono::milliseconds(step.Late_Ms);
        if (step.Held || step.Late_Ms > 0) {
            pending_.push_back({due, Answer_Naming(request), step.Held ? Wait::Held : Wait::Late});
            return;
        }
        Pending joined{Clock::now(), {}, Wait::Joined};
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->How != Wait::Held) {
                ++it;
                continue;
            }
            joined.Due = std::max(joined.Due, it->Due);
            joined.Bytes += it->Bytes;
            it = pending_.erase(it);
        }
        joined.Bytes += Answer_Naming(request);
        pending_.push_back(joined);
        Release(false);
    }
    void Run() {
        Sbus_Deframer deframer;
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        while (!stop_ && Clock::now() < give_up) {
            Release(false);
            pollfd entry{far_, POLLIN, 0};
            if (poll(&entry, 1, 5) <= 0) continue;
            char chunk[512];
            const ssize_t n = read(far_, chunk, sizeof(chunk));
            if (n <= 0) continue;
            deframer.Append(QByteArrayView(chunk, n));
            while (const auto telegram = deframer.Next(-1)) {
                const auto request = Sbus_Parse_Request(telegram->Payload);
                if (!request) continue;
                Release(true);
                Serve(*request);
            }
        }
    }

    int far_;
    std::vector<Station_Step> script_;
    std::vector<Pending> pending_;
    std::atomic<bool> stop_{false};
    std::vector<Sbus_Request> requests_;
    std::thread thread_;
};

void Address_Station(int32_t station) {
    PCD_Link_Params.Station = station;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
}

}  // namespace

TEST_F(Scripted_Pty, an_answer_after_a_failed_exchange_is_never_taken_for_the_next_stations) {
    // Reply time-out 1 s: station 5's answer comes within a second time-out after it, while the
    // read of station 6 (a reply of the same size) waits to go out.
    Set_Link_Time_Out_Ms(1000);
    const QByteArray bad_crc = Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Registers, {900, 900}), 0x0101);
    const QByteArray noise = QByteArray::fromHex("13b5137e00");  // holds the frame sync
    struct Case {
        const char* what;
        QByteArray prefix;
        int late_ms;
        int32_t first_result;
    } cases[] = {
        {"no answer within the time-out", {}, 1300, Link_Error_Time_Out},
        {"noise at once, the answer 1.3 s late", noise, 1300, Link_Error_Dropped},
        {"noise at once, the answer 1.6 s late", noise, 1600, Link_Error_Dropped},
        {"noise at once, the answer 1.9 s late", noise, 1900, Link_Error_Dropped},
        {"a wrong CRC at once, the answer 1.3 s late", bad_crc, 1300, Link_Error_Checksum},
        {"a wrong CRC at once, the answer 1.6 s late", bad_crc, 1600, Link_Error_Checksum},
    };
    for (const Case& c : cases) {
        Scripted_Stations line(far_, {{c.prefix, c.late_ms}});
        std::array<int32_t, 2> area{0x55, 0x55};
        Address_Station(5);
        const auto start = Clock::now();
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), c.first_result) << c.what;
        // Noise is not the station's answer: the call waits for the real one up to its time-out.
        EXPECT_GE(Seconds_Since(start), 0.95) << c.what;
        EXPECT_EQ(area, (std::array<int32_t, 2>{0x55, 0x55})) << c.what;
        Address_Station(6);
        const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area), Link_Ok) << c.what;
        EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000})) << c.what;
        EXPECT_TRUE(Pcd_Line_In_Step_Since(mark)) << c.what;
        const std::vector<Sbus_Request> requests = line.Requests();
        ASSERT_EQ(requests.size(), 2u) << c.what;
        EXPECT_EQ(requests[1].Station, 6) << c.what;
        // Both calls together within two reply time-outs, a quiet gap and the station 6 exchange.
        EXPECT_LT(Seconds_Since(start), 2.5) << c.what;
    }
}

TEST_F(Scripted_Pty, noise_or_a_wrong_crc_before_the_answer_does_not_end_the_wait_for_it) {
    Set_Link_Time_Out_Ms(1000);
    const QByteArray bad_crc = Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Registers, {1, 1}), 0x0101);
    for (const QByteArray& prefix : {QByteArray::fromHex("13b5137e00"), bad_crc}) {
        Scripted_Stations line(far_, {{prefix, 400}});
        std::array<int32_t, 2> area{0x55, 0x55};
        const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), Link_Ok) << prefix.toHex().constData();
        EXPECT_EQ(area, (std::array<int32_t, 2>{900, 900}));
        // What came before it leaves the answer in doubt.
        EXPECT_FALSE(Pcd_Line_In_Step_Since(mark)) << prefix.toHex().constData();
    }
}

TEST_F(Scripted_Pty, a_stale_answer_later_than_the_drain_puts_the_line_out_of_step) {
    // A converter that buffers: station 5's answers come 2.5 s late (past the drain of two reply
    // time-outs), back to back in front of station 6's own answer. No drain can tell them apart;
    // the line says that its reads since station 6's mark cannot be trusted.
    Set_Link_Time_Out_Ms(1000);
    struct Case {
        const char* what;
        std::vector<Station_Step> script;
        int stale_requests;
    } cases[] = {
        {"one stale answer in flight", {{{}, 2500, true}}, 1},
        {"two stale answers in flight", {{{}, 2500, true}, {{}, 2500, true}}, 2},
    };
    for (const Case& c : cases) {
        Scripted_Stations line(far_, c.script);
        std::array<int32_t, 2> area{0x55, 0x55};
        Address_Station(5);
        for (int k = 0; k < c.stale_requests; ++k)
            EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900 + k, 2, area), Link_Error_Time_Out) << c.what;
        Address_Station(6);
        const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area), Link_Ok) << c.what;
        EXPECT_FALSE(Pcd_Line_In_Step_Since(mark)) << c.what << ": read " << area[0];
        // Once drained the line is in step again and station 6 answers for itself.
        const Pcd_Line_Mark again = Pcd_Mark_Line(PCD_Channel);
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1100, 2, area), Link_Ok) << c.what;
        EXPECT_EQ(area, (std::array<int32_t, 2>{1100, 1100})) << c.what;
        EXPECT_TRUE(Pcd_Line_In_Step_Since(again)) << c.what;
    }
}

TEST_F(Scripted_Pty, bytes_waiting_before_a_request_put_the_line_out_of_step) {
    std::array<int32_t, 2> area{};
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
    const QByteArray stale = Registers({111, 111});
    ASSERT_EQ(write(far_, stale.constData(), stale.size()), stale.size());
    ASSERT_TRUE(Wait_Readable(near_));
    EXPECT_EQ(Serve(1, [](int, const QByteArray& payload) { return Answer_Naming(*Sbus_Parse_Request(payload)); },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area); }),
              Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000}));
    EXPECT_FALSE(Pcd_Line_In_Step_Since(mark));
}

TEST_F(Scripted_Pty, a_send_cut_short_owes_quiet_for_two_reply_time_outs_after_it) {
    // A request that could not all leave may still be answered, up to two reply time-outs after
    // the sending ended.
    Set_Link_Time_Out_Ms(500);
    ASSERT_EQ(tcflow(near_, TCOOFF), 0);  // the far end takes no bytes
    std::array<int32_t, 2> area{0x55, 0x55};
    Address_Station(5);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), Link_Error_Time_Out);
    const auto cut = Clock::now();
    ASSERT_EQ(tcflow(near_, TCOON), 0);
    // The answer to the cut request comes 0.8 s after the cut, within two reply time-outs, or
    // in front of the next answer if a request goes out before.
    const QByteArray stale = Registers({900, 900});
    std::atomic<bool> stale_sent{false};
    std::thread late([&] {
        std::this_thread::sleep_until(cut + std::chrono::milliseconds(800));
        if (!stale_sent.exchange(true) && write(far_, stale.constData(), stale.size()) != stale.size())
            ADD_FAILURE() << "line full";
    });
    Address_Station(6);
    const int32_t result = Serve(
        1,
        [&](int, const QByteArray& payload) {
            const QByteArray own = Answer_Naming(*Sbus_Parse_Request(payload));
            return stale_sent.exchange(true) ? own : stale + own;
        },
        [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area); });
    late.join();
    EXPECT_EQ(result, Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000}));
    EXPECT_GE(Seconds_Since(cut), 1.0);
}

TEST_F(Scripted_Pty, a_line_that_never_goes_quiet_fails_each_call_while_it_goes_on) {
    Sbus_Request echo;
    echo.Station = 9;
    echo.Address = 900;
    const struct Case {
        const char* what;
        QByteArray burst;
    } cases[] = {
        {"noise", QByteArray(4096, '\x55')},
        {"a stream of echoes", Sbus_Serial_Frame(Sbus_Request_Payload(echo)).repeated(400)},
    };
    for (const Case& c : cases) {
        std::atomic<bool> stop{false};
        std::atomic<bool> gave_up{false};
        QByteArray sent;  // what the calls put on the line, as the far end reads it
        const auto take_sent = [&] {
            char chunk[512];
            for (ssize_t n; (n = read(far_, chunk, sizeof(chunk))) > 0;) sent.append(chunk, n);
        };
        std::thread flood([&] {
            const auto give_up = Clock::now() + std::chrono::seconds(30);
            while (!stop) {
                if (Clock::now() >= give_up) {
                    gave_up = true;
                    return;
                }
                take_sent();
                // The flood answers the first request: that call meets it once its request is out,
                // however late the call starts.
                if (sent.isEmpty()) {
                    pollfd request{far_, POLLIN, 0};
                    poll(&request, 1, 10);
                    continue;
                }
                // As fast as the line takes it: there is always more to read.
                pollfd entry{far_, POLLOUT, 0};
                if (poll(&entry, 1, 1) > 0 && write(far_, c.burst.constData(), static_cast<size_t>(c.burst.size())) < 0) {
                    // full again
                }
            }
        });
        std::array<int32_t, 2> area{0x55, 0x55};
        // The first call's request meets the flood; the second owes a drain that never ends.
        const int32_t first = PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area);
        const int32_t second = PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area);
        stop = true;
        flood.join();
        EXPECT_FALSE(gave_up) << c.what << ": the calls waited for the flood to end";
        EXPECT_EQ(first, Link_Error_Time_Out) << c.what;
        EXPECT_EQ(second, Link_Error_Time_Out) << c.what;
        // The line keeps its order: a mark written after the calls reaches the far end after all
        // they wrote, however late the system passes it on.
        const QByteArray mark = "(after the calls)";
        ASSERT_EQ(write(near_, mark.constData(), static_cast<size_t>(mark.size())), mark.size());
        for (const auto until = Clock::now() + std::chrono::seconds(30); !sent.contains(mark) && Clock::now() < until;) {
            pollfd entry{far_, POLLIN, 0};
            if (poll(&entry, 1, 100) > 0) take_sent();
        }
        ASSERT_TRUE(sent.contains(mark)) << c.what;
        Sbus_Deframer deframer;
        deframer.Append(QByteArrayView(sent).first(sent.indexOf(mark)));
        int requests = 0;
        while (const auto telegram = deframer.Next(-1)) requests += Sbus_Parse_Request(telegram->Payload) ? 1 : 0;
        // The second call owed a drain that never ended: it put no request into the flood.
        EXPECT_EQ(requests, 1) << c.what;
        EXPECT_EQ(area, (std::array<int32_t, 2>{0x55, 0x55})) << c.what;
        // Once the line is quiet again it serves the next call.
        EXPECT_EQ(Serve(1, [](int, const QByteArray& payload) { return Answer_Naming(*Sbus_Parse_Request(payload)); },
                        [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area); }),
                  Link_Ok)
            << c.what;
        EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000})) << c.what;
    }
}

TEST_F(Scripted_Pty, a_request_the_line_does_not_take_in_time_fails_and_is_never_sent_later) {
    ASSERT_EQ(tcflow(near_, TCOOFF), 0);  // the far end takes no bytes
    std::array<int32_t, 2> area{0x55, 0x55};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), Link_Error_Time_Out);
    ASSERT_EQ(tcflow(near_, TCOON), 0);
    std::vector<QByteArray> seen;
    EXPECT_EQ(Serve(1,
                    [&](int, const QByteArray& payload) {
                        seen.push_back(payload);
                        return Answer_Naming(*Sbus_Parse_Request(payload));
                    },
                    [&] { return PcdRdRTC(PCD_Channel, kPcd_Type_Register, 1000, 2, area); }),
              Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Sbus_Parse_Request(seen[0])->Address, 1000);
}

TEST_F(Scripted_Pty, a_96_value_read_whose_second_telegram_fails_leaves_the_buffer_untouched) {
    std::array<int32_t, 96> area{};
    area.fill(0x55);
    int32_t count = 96;
    const auto answer = [&](int served, const QByteArray&) {
        QByteArray reply = Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Data_Block, std::vector<int32_t>(32, 1)));
        if (served == 1) reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x10);  // a wrong CRC
        return reply;
    };
    EXPECT_EQ(Serve(2, answer, [&] { return PcdRdDB(PCD_Channel, 4100, count, area); }), Link_Error_Checksum);
    EXPECT_EQ(count, 96);
    EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](int32_t v) { return v == 0x55; }));
}

TEST_F(Scripted_Pty, a_station_outside_0_to_253_is_refused_before_anything_is_sent) {
    PCD_Link_Params.Station = 254;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    std::array<int32_t, 1> area{};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 1, area), Link_Error_Argument);
    const std::array<uint8_t, 2> zero{'0', 0};
    EXPECT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), Link_Error_Argument);
    pollfd entry{far_, POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 100), 0);
}

TEST(SaiaPort, a_port_whose_device_goes_away_is_opened_again_at_the_next_call) {
    Temp_App_Dir dir;
    Debug = true;
    Set_Link_Time_Out_Ms(300);
    const QString link = dir.Path("ttyUSB0");
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM1=" + link});
    // A pseudo-terminal linked at the device's path, whose station answers with the address read.
    struct Device {
        int far = -1;
        int near = -1;
        void Plug(const QString& at) {
            termios raw{};
            cfmakeraw(&raw);
            char name[256] = {};
            ASSERT_EQ(openpty(&far, &near, name, &raw, nullptr), 0);
            fcntl(far, F_SETFL, fcntl(far, F_GETFL) | O_NONBLOCK);
            QFile::remove(at);
            ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), at));
        }
        void Unplug(const QString& at) {
            QFile::remove(at);
            close(far);
            close(near);
        }
        int32_t Read_Through(int32_t address, std::array<int32_t, 2>& area) {
            std::thread station([this] {
                Sbus_Deframer deframer;
                const auto give_up = Clock::now() + std::chrono::seconds(10);
                while (Clock::now() < give_up) {
                    pollfd entry{far, POLLIN, 0};
                    if (poll(&entry, 1, 20) <= 0) continue;
                    char chunk[512];
                    const ssize_t n = read(far, chunk, sizeof(chunk));
                    if (n <= 0) continue;
                    deframer.Append(QByteArrayView(chunk, n));
                    if (const auto telegram = deframer.Next(-1)) {
                        const QByteArray reply = Answer_Naming(*Sbus_Parse_Request(telegram->Payload));
                        ASSERT_EQ(write(far, reply.constData(), reply.size()), reply.size());
                        return;
                    }
                }
            });
            const int32_t result = PcdRdRTC(PCD_Channel, kPcd_Type_Register, address, 2, area);
            station.join();
            return result;
        }
    } first, second;
    first.Plug(link);
    PCD_Link_Params = PCD_Params_Record{};
    PCD_Link_Params.Station = 5;
    PCD_Link_Params.Baud_Index = 9;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
    std::array<int32_t, 2> area{};
    ASSERT_EQ(first.Read_Through(900, area), Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{900, 900}));

    first.Unplug(link);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), Link_Error_Unreachable);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 2, area), Link_Error_Unreachable);  // still away
    second.Plug(link);
    EXPECT_EQ(second.Read_Through(1000, area), Link_Ok);
    EXPECT_EQ(area, (std::array<int32_t, 2>{1000, 1000}));

    const QString trace = QString::fromLocal8Bit(dir.Read("QUENVAR.LOG"));
    EXPECT_EQ(trace.count(QStringLiteral("COM1: %1 failed").arg(link)), 1) << trace.toStdString();
    EXPECT_EQ(trace.count(QStringLiteral("COM1: cannot open %1").arg(link)), 1) << trace.toStdString();
    EXPECT_EQ(trace.count(QStringLiteral("COM1: %1 open at 38400 baud").arg(link)), 2) << trace.toStdString();
    Reset_Platform_Links();
    second.Unplug(link);
}

TEST(SaiaPort, a_port_that_cannot_be_opened_gives_the_error_and_names_the_device_in_the_trace) {
    Temp_App_Dir dir;
    Debug = true;
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM3=" + dir.Path("no-such-device")});
    PCD_Link_Params = PCD_Params_Record{};
    PCD_Link_Params.Port_Index = 2;
    PCD_Link_Params.Baud_Index = 7;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdComOpen(PCD_Channel), Link_Error_Unreachable);
    EXPECT_TRUE(QString::fromLatin1(dir.Read("QUENVAR.LOG")).contains(dir.Path("no-such-device")));
    Reset_Platform_Links();
}

}  // namespace saia_link_test

// A machine that does not answer costs a poll one link time-out: after the first call of a poll
// that times out or loses its connection, the poll's further calls to that machine fail at once.

#include <gtest/gtest.h>

#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/qd_poll.h"
#include "core/links/washer_poll.h"
#include "support/links/handshake_support.h"
#include "platform/link_silence.h"

namespace silent_machine_test {

namespace {

// Counts the calls that reach the machines, and those that came back late or dropped: each of
// those cost the window a link time-out (or the wait for a connection to break).
struct Call_Count {
    int Calls = 0;
    int Waits = 0;
    int32_t Note(int32_t result) {
        ++Calls;
        if (result == Link_Error_Time_Out || result == Link_Error_Dropped) ++Waits;
        return result;
    }
};

class Counting_Saia final : public Saia_Transport {
public:
    Counting_Saia(Saia_Transport& inner, Call_Count& count) : inner_(inner), count_(count) {}
    int32_t Open_Port(int32_t port, int32_t baud) override { return inner_.Open_Port(port, baud); }
    void Close_Port(int32_t port) override { inner_.Close_Port(port); }
    int32_t Read(int32_t port, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override {
        return count_.Note(inner_.Read(port, station, space, address, count, values));
    }
    int32_t Write_Flags(int32_t port, int32_t station, int32_t first, const std::vector<int32_t>& values) override {
        return count_.Note(inner_.Write_Flags(port, station, first, values));
    }

private:
    Saia_Transport& inner_;
    Call_Count& count_;
};

class Counting_Panel final : public Panel_Transport {
public:
    Counting_Panel(Panel_Transport& inner, Call_Count& count) : inner_(inner), count_(count) {}
    int32_t Init(int32_t a, int32_t b, int32_t c, int32_t d) override { return inner_.Init(a, b, c, d); }
    void Close() override { inner_.Close(); }
    int32_t Read_Words(const QString& ip, int32_t area, int32_t address, int32_t count, int32_t mode,
                       std::vector<int16_t>& words) override {
        return count_.Note(inner_.Read_Words(ip, area, address, count, mode, words));
    }
    int32_t Write_Words(const QString& ip, int32_t area, int32_t address, const std::vector<int16_t>& words,
                        int32_t mode) override {
        return count_.Note(inner_.Write_Words(ip, area, address, words, mode));
    }

private:
    Panel_Transport& inner_;
    Call_Count& count_;
};

class Counting_Modbus final : public Modbus_Transport {
public:
    Counting_Modbus(Modbus_Transport& inner, Call_Count& count) : inner_(inner), count_(count) {}
    std::unique_ptr<Modbus_Connection> Connect(const QString& ip, int time_out_ms, int32_t& error) override {
        auto connection = inner_.Connect(ip, time_out_ms, error);
        return connection ? std::make_unique<Connection>(std::move(connection), count_) : nullptr;
    }

private:
    class Connection final : public Modbus_Connection {
    public:
        Connection(std::unique_ptr<Modbus_Connection> inner, Call_Count& count)
            : inner_(std::move(inner)), count_(count) {}
        int32_t Read_Registers(int32_t slave, int32_t first, int32_t count, std::vector<uint16_t>& values) override {
            return count_.Note(inner_->Read_Registers(slave, first, count, values));
        }
        int32_t Write_Registers(int32_t slave, int32_t first, const std::vector<uint16_t>& values) override {
            return count_.Note(inner_->Write_Registers(slave, first, values));
        }

    private:
        std::unique_ptr<Modbus_Connection> inner_;
        Call_Count& count_;
    };
    Modbus_Transport& inner_;
    Call_Count& count_;
};

// The mixed plant (S1 PCD, S2 panel sterilizer, S3 network-attached, W1 washer; handshakes on)
// with every call counted.
struct Silent_Fixture {
    Link_Plant plant{Mixed_Plant_Settings()};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Call_Count count;
    Counting_Saia saia{plant.saia, count};
    Counting_Panel panel{plant.panel, count};
    Counting_Modbus modbus{plant.modbus, count};
    Scoped_Saia_Transport saia_scope{saia};
    Scoped_Panel_Transport panel_scope{panel};
    Scoped_Modbus_Transport modbus_scope{modbus};
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
};

struct Machine_Case {
    const char* Id;
    std::function<void()> Poll;
};

const Machine_Case kMachines[] = {
    {"S1", [] { Poll_PCD_Sterilizer(1); }},
    {"S2", [] { Poll_Hakko_Sterilizer(2); }},
    {"S3", [] { Poll_QD_Sterilizer(3); }},
    {"W1", [] { Poll_Hakko_Washer(1); }},
};

}  // namespace

TEST(SilentMachine, a_machine_that_never_answers_costs_each_poll_one_time_out) {
    for (const Machine_Case& m : kMachines) {
        for (const Call_Fault_Kind fault : {Call_Fault_Kind::Late, Call_Fault_Kind::Drop}) {
            Silent_Fixture f;
            f.plant.Machine(m.Id).Faults().Add_Call_Fault(fault, 0);
            for (int poll = 1; poll <= 3; ++poll) {
                f.count = {};
                m.Poll();
                EXPECT_EQ(f.count.Waits, 1) << m.Id << " poll " << poll;
                EXPECT_EQ(f.count.Calls, 1) << m.Id << " poll " << poll;
            }
            EXPECT_TRUE(f.script.Log().isEmpty()) << m.Id;  // a live read that fails asks nothing
        }
    }
}

TEST(SilentMachine, a_machine_that_answers_again_is_called_in_full_at_the_next_poll) {
    for (const Machine_Case& m : kMachines) {
        Silent_Fixture f;
        m.Poll();  // the washer reads its program table here
        f.count = {};
        m.Poll();
        const int healthy_calls = f.count.Calls;
        EXPECT_EQ(f.count.Waits, 0) << m.Id;

        f.plant.Machine(m.Id).Faults().Add_Call_Fault(Call_Fault_Kind::Late, 1);
        f.count = {};
        m.Poll();
        EXPECT_EQ(f.count.Calls, 1) << m.Id;

        f.count = {};
        m.Poll();
        EXPECT_EQ(f.count.Calls, healthy_calls) << m.Id;
        EXPECT_EQ(f.count.Waits, 0) << m.Id;
    }
}

TEST(SilentMachine, the_silence_of_one_machine_leaves_the_other_machines_of_the_tick_alone) {
    Silent_Fixture f;
    Poll_Hakko_Washer(1);
    f.plant.Machine("S2").Faults().Add_Call_Fault(Call_Fault_Kind::Late, 0);
    f.count = {};
    Poll_Hakko_Sterilizer(2);
    Poll_Hakko_Washer(1);
    EXPECT_EQ(f.count.Waits, 1);
    EXPECT_EQ(Washers[1].Hakko_Status, 1);
    EXPECT_EQ(Sterilizers[2].Hakko_Status, 0);
}

TEST(SilentMachine, the_program_table_stops_at_its_first_late_read_and_a_retry_asked_for_calls_the_washer_again) {
    for (const bool retry : {true, false}) {
        Silent_Fixture f;
        // Calls 1 and 2 are the handshake words and the live block; the table's reads follow.
        f.plant.Machine("W1").Faults().Add_Call_Fault(Call_Fault_Kind::Late, 4);
        f.script.Expect_Question(Get_Text(494.5), retry, Icon_Critical);
        Poll_Hakko_Washer(1);
        // Two table reads, the second one late; on Yes the whole table is read again (39 reads).
        EXPECT_EQ(f.count.Waits, 1) << retry;
        EXPECT_EQ(f.count.Calls, retry ? 4 + 39 : 4) << retry;
        EXPECT_EQ(Washers[1].Programs_Loaded, retry);
        EXPECT_EQ(Washers[1].Handshake_Enabled, retry);
    }
}

TEST(SilentMachine, outside_a_poll_every_call_goes_out) {
    Silent_Fixture f;
    f.plant.Machine("S2").Faults().Add_Call_Fault(Call_Fault_Kind::Late, 1);
    Read_Hakko_Sterilizer(2);  // the handshake words late, then the live block
    EXPECT_EQ(f.count.Calls, 2);
    EXPECT_EQ(Sterilizers[2].Hakko_Status, 1);
}

}  // namespace silent_machine_test

#pragma once
// A PCD sterilizer on the simulated line, polled by the real poll on a fake clock: the fixture
// and the helpers the tests of its finished cycles share.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/machine_memory.h"
#include "core/links/pcd_handshake.h"
#include "core/links/pcd_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/link_errors.h"
#include "platform/saia_driver.h"
#include "core/archive/pcd_section.h"
#include "core/links/link_state.h"
#include "sim/pcd_cycle_record.h"
#include "sim/pcd_sterilizer_model.h"
#include "support/links/handshake_support.h"

namespace pcd_station_fixture {
// Each test program of its own: a test file holds its own clock and fixture.
namespace {

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

void Start_Clocks() {
    Set_Hand_Over_Clock(Test_Clock);
    Set_PCD_Handshake_Clock(Test_Clock);
}

// PCD One (station 5) has ended its first cycle OK under work order AB0001, started 15 March 2024
// at 09:30:15: F902 is raised.
struct Station_Fixture {
    Station_Fixture() {
        test_clock_ms = 0;
        Start_Clocks();
        Debug = false;
        plant.Step(111);
        plant.Poke("S1", "F901", 0);
        Set_PCD_Code(plant, "S1", "AB0001");
        plant.Poke("S1", "DB4100:3", 150324);
        plant.Poke("S1", "DB4100:4", 93015);
        Set_End(150324, 120000);
        Put_Archive_File(plant, "AB0001.VRK", "");
        first_record = Station().Cycle_Store();
    }
    // The date and time in the record's end-of-cycle record (its last three values).
    void Set_End(int32_t date, int32_t time) {
        std::vector<int32_t> values = Station().Cycle_Store();
        values[values.size() - 3] = date * 100 + 2;
        values[values.size() - 2] = time * 100;
        Station().Set_Cycle_Store(values);
    }
    // One poll, a few seconds after the last as the scheduler makes them; what the main window
    // and the viewers saw meanwhile.
    std::string Poll() {
        test_clock_ms += 3'000;
        plant.window.log.clear();
        Poll_PCD_Sterilizer(1);
        return Seen_Without_Repaints(plant.window.log);
    }
    // Whether a poll downloads (reads the record's count).
    bool Poll_Reads_Record() {
        const qsizetype from = plant.saia.Line().Sent.size();
        Poll();
        return Reads_PCD_Record(PCD_Requests_Since(plant, from));
    }
    // The program stops (killed or closed) and starts again on the same folder: what it knows of
    // the machine is what HANDSHAKES.DAT holds.
    void Restart() {
        Reset_PCD_Handshakes();
        Reset_Hand_Overs();
        Reset_Machine_Memory();
        Start_Clocks();
        test_clock_ms += 20'000;
    }
    // The line answers nothing for a few polls.
    void Line_Down(int polls) {
        Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);
        for (int poll = 0; poll < polls; ++poll) Poll();
        Station().Faults().Clear();
    }
    int32_t Flag(int flag) { return Peek(plant, "S1", QStringLiteral("F%1").arg(flag)); }
    // QUENVAR.LOG as it stands.
    QString Trace() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }
    int Sections() { return Section_Count(Archive_Lines(plant, "AB0001.VRK"), 50); }
    Pcd_Sterilizer_Model& Station() { return dynamic_cast<Pcd_Sterilizer_Model&>(plant.Machine("S1")); }
    // The record of the controller's next cycle: the first one's, started an hour later.
    std::vector<int32_t> Next_Record() const {
        std::vector<int32_t> values = first_record;
        values[4] = 103015;
        return values;
    }

    // The program stops as it begins the reset of F902; it starts again with HANDSHAKES.DAT as it
    // was then.
    void Stop_At_The_Reset();

    Link_Plant plant{{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1"}};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
    std::vector<int32_t> first_record;
};

// The line of a program stopped as it begins the reset of F902: HANDSHAKES.DAT as it is at that
// moment, and the reset never sent.
// `result`: what the reset's write gives: a time-out, as when a byte may have left, or nothing sent,
// as a line that stops sends no further telegram.
class Stop_At_Reset final : public Saia_Transport {
public:
    explicit Stop_At_Reset(Link_Plant& plant, int32_t result = Link_Error_Time_Out) : plant_(plant), result_(result) {
        Set_Saia_Transport(this);
    }
    ~Stop_At_Reset() override { Set_Saia_Transport(&plant_.saia); }
    int32_t Open_Port(int32_t port, int32_t baud) override { return plant_.saia.Open_Port(port, baud); }
    void Close_Port(int32_t port) override { plant_.saia.Close_Port(port); }
    int32_t Read(int32_t port, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override {
        return plant_.saia.Read(port, station, space, address, count, values);
    }
    int32_t Write_Flags(int32_t port, int32_t station, int32_t first, const std::vector<int32_t>& values) override {
        if (first != 902) return plant_.saia.Write_Flags(port, station, first, values);
        memory = plant_.dir.Read(QLatin1String(kMachine_Memory_File));
        return result_;
    }
    uint64_t Out_Of_Step_Count(int32_t port) const override { return plant_.saia.Out_Of_Step_Count(port); }
    void Await_Quiet(int32_t port) override { plant_.saia.Await_Quiet(port); }
    QByteArray memory;

private:
    Link_Plant& plant_;
    int32_t result_;
};

inline void Station_Fixture::Stop_At_The_Reset() {
    QByteArray memory;
    {
        Stop_At_Reset stop(plant);
        Poll();
        memory = stop.memory;
    }
    ASSERT_FALSE(memory.isEmpty());
    plant.dir.Write(QLatin1String(kMachine_Memory_File), memory);
    Restart();
}

// The operator's side of a program stopped once a download's store has ended: HANDSHAKES.DAT as it
// is when the store's progress window steps, before the poll goes on to acknowledge the cycle.
class Memory_When_Stored final : public Prompts {
public:
    Memory_When_Stored(Link_Plant& plant, Prompts& inner) : plant_(plant), inner_(inner) { Set_Prompts(this); }
    ~Memory_When_Stored() override { Set_Prompts(&inner_); }
    void Show_Message(const QString& text, int icon) override { inner_.Show_Message(text, icon); }
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override {
        return inner_.Ask_Yes_No(text, icon, default_no);
    }
    void Show_Notices(const QStringList& texts, int icon) override { inner_.Show_Notices(texts, icon); }
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps, int icon,
                                                   int min_width) override {
        auto window = inner_.Open_Progress(title, message, steps, icon, min_width);
        if (message != Get_Text(346)) return window;
        return std::make_unique<Watched_Window>(std::move(window), [this] {
            if (memory.isEmpty()) memory = plant_.dir.Read(QLatin1String(kMachine_Memory_File));
        });
    }
    QByteArray memory;

private:
    class Watched_Window final : public Progress_Window {
    public:
        Watched_Window(std::unique_ptr<Progress_Window> inner, std::function<void()> on_step)
            : inner_(std::move(inner)), on_step_(std::move(on_step)) {}
        void Step() override {
            on_step_();
            if (inner_) inner_->Step();
        }
        void Set_Percent(int percent) override {
            if (inner_) inner_->Set_Percent(percent);
        }

    private:
        std::unique_ptr<Progress_Window> inner_;
        std::function<void()> on_step_;
    };
    Link_Plant& plant_;
    Prompts& inner_;
};

// Notice 694: the flag left raised over a record dealt with already.
QString Stale_Notice(const QString& start, const QString& flag = "F902") {
    return Get_Text(694).arg("PCD One", flag, start);
}

// A record of `samples` samples at `tenths` tenths of a degree and 1 bar, started at `time`, with
// the header and end of the station's own record.
std::vector<int32_t> Steady_Record(const std::vector<int32_t>& like, int32_t time, int samples, int32_t tenths) {
    std::vector<int32_t> values(like.begin(), like.begin() + 13);
    values[4] = time;
    for (int n = 0; n < samples; ++n) values.push_back((tenths * 10'000 + 200) * 100 + 1);
    values.insert(values.end(), like.end() - 3, like.end());  // the end-of-cycle record
    return values;
}

// The PCD line at 9,600 baud on the plant's clock: each exchange moves it on by the time its
// request and reply take on the line (10 bits a byte) and 10 ms of turn-around, so that a
// controller writing at its own pace meets the program's reads as on a real line.
class Paced_Line final : public Saia_Transport {
public:
    explicit Paced_Line(Link_Plant& plant) : plant_(plant) { Set_Saia_Transport(this); }
    ~Paced_Line() override { Set_Saia_Transport(&plant_.saia); }
    int32_t Open_Port(int32_t port, int32_t baud) override { return plant_.saia.Open_Port(port, baud); }
    void Close_Port(int32_t port) override { plant_.saia.Close_Port(port); }
    int32_t Read(int32_t port, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override {
        return Paced([&] { return plant_.saia.Read(port, station, space, address, count, values); });
    }
    int32_t Write_Flags(int32_t port, int32_t station, int32_t first, const std::vector<int32_t>& values) override {
        return Paced([&] { return plant_.saia.Write_Flags(port, station, first, values); });
    }
    uint64_t Out_Of_Step_Count(int32_t port) const override { return plant_.saia.Out_Of_Step_Count(port); }
    void Await_Quiet(int32_t port) override { plant_.saia.Await_Quiet(port); }

private:
    template <typename Exchange>
    int32_t Paced(Exchange exchange) {
        const qsizetype before = plant_.saia.Line().Sent.size() + plant_.saia.Line().Received.size();
        const int32_t result = exchange();
        const qsizetype bytes = plant_.saia.Line().Sent.size() + plant_.saia.Line().Received.size() - before;
        plant_.Step(static_cast<double>(bytes) * 10.0 / 9600.0 + 0.010);
        return result;
    }
    Link_Plant& plant_;
};

// Each section of the file as the record it came from: "old", "new", or "torn" when it mixes them.
QStringList Section_Records(const QStringList& lines) {
    QStringList records;
    int old_samples = 0, new_samples = 0;
    QString time;
    const auto close = [&] {
        if (time.isEmpty()) return;
        const bool is_old = time.endsWith("093015") && old_samples == 300 && new_samples == 0;
        const bool is_new = time.endsWith("103015") && new_samples == 270 && old_samples == 0;
        records << (is_old ? "old" : is_new ? "new" : "torn");
    };
    for (const QString& line : lines) {
        if (line.startsWith("[050-")) {
            close();
            old_samples = new_samples = 0;
            time.clear();
        }
        if (line.startsWith(Get_Text(350) + ": ")) time = line;
        old_samples += line.startsWith("01 121.0 ");
        new_samples += line.startsWith("01 134.0 ");
    }
    close();
    return records;
}

}  // namespace
}  // namespace pcd_station_fixture

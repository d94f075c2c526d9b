#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <functional>

#include "core/archive/archive_reader.h"
#include "core/archive/hakko_download.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "core/viewers/plateau.h"
#include "core/viewers/sterilizer_cycle.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/plant_fixture.h"
#include "sim/washer_model.h"
#include "support/scripted_prompts.h"

namespace physics_test {

namespace {

// Programs 0 to 3 of the PCD sterilizer (1) and the panel sterilizer (2) all sterilizing at
// `temperature`.
QStringList Programs_At(const QString& temperature) {
    QStringList lines{"[Machine Cycles]"};
    for (int machine : {1, 2})
        for (int program = 0; program <= 3; ++program)
            lines << QStringLiteral("%1,%2,Program %2,%3").arg(machine).arg(program).arg(temperature);
    return lines;
}

std::array<int32_t, 26> Pcd_Registers() {
    std::array<int32_t, 26> registers{};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers), 0);
    return registers;
}

int16_t Panel_Word(const QString& ip, int32_t area, int32_t address) {
    EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 1, area, address, ip, -1), 1);
    return static_cast<int16_t>(Panel_Read_Buffer(1) & 0xFFFF);
}

// The time (seconds of the day) and chamber temperature of the event list's first line of `code`.
struct Listed_Event {
    int Time = -1;
    float Temperature = 0;
};

Listed_Event Event_Of(const QString& events_text, int code) {
    static const QRegularExpression line(QStringLiteral("^(\\d{4})-[^:]*: (\\d\\d):(\\d\\d):(\\d\\d) (\\S+) "));
    for (const QString& text : events_text.split(QStringLiteral("\r\n"))) {
        const auto match = line.match(text);
        if (!match.hasMatch() || match.captured(1).toInt() != code) continue;
        return {match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60 + match.captured(4).toInt(),
                match.captured(5).toFloat()};
    }
    return {};
}

// The first cycle of a washer whose cycles last as long as the demo's.
Washer_Cycle Demo_Washer_Cycle() {
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    Machine_Timing timing;
    timing.First_Start = 1;
    timing.Cycle_Seconds = 180;
    auto machine = std::make_unique<Washer_Model>("W1", "Washer One", 1, false, timing, "127.0.0.31", 0.1);
    Washer_Model& washer = *machine;
    plant.Add(std::move(machine), "W001");
    clock.Advance(185);
    plant.Update();
    EXPECT_EQ(washer.Finished_Cycles(), 1);
    return washer.Last_Cycle();
}

}  // namespace

TEST(Sterilizer_Physics, saturated_steam_is_at_the_gauge_pressure_of_the_steam_tables) {
    const struct {
        double celsius;
        double gauge_bar;
    } cases[] = {{100, 0.00}, {121, 1.04}, {134, 2.03}};
    for (const auto& c : cases) EXPECT_NEAR(Saturated_Steam_Gauge(c.celsius), c.gauge_bar, 0.005) << c.celsius;
}

TEST(Sterilizer_Physics, each_program_holds_its_set_point_in_saturated_steam_and_its_plateau_is_where_its_events_say) {
    const struct {
        const char* temperature;  // the settings' sterilizing temperature of every program
        int set_tenths;           // chamber set point, degrees C x 10
        int set_hundredths;       // pressure set point, bar x 100
        int plateau_tenths;       // chamber on the plateau
        int plateau_hundredths;   // pressure on the plateau
        bool analysed;            // the viewer finds a plateau at the programs' temperature
    } cases[] = {
        {"121", 1210, 104, 1214, 106, true},
        {"134", 1340, 203, 1344, 206, true},
        {"160", 1340, 203, 1344, 206, false},  // no steam program: the usual 134 degrees C course
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        Plant_Fixture f({}, Programs_At(QLatin1String(c.temperature)));
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        f.Open_Saia();
        ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
        const QString panel = QStringLiteral("127.0.0.21");
        f.Step(65);  // 55 s into the first cycle: on the plateau
        const auto registers = Pcd_Registers();
        EXPECT_EQ(registers[908 - 900], c.plateau_tenths);
        EXPECT_EQ(registers[910 - 900], c.plateau_hundredths);
        EXPECT_EQ(registers[913 - 900], c.set_tenths);
        EXPECT_EQ(registers[915 - 900], c.set_hundredths);
        EXPECT_EQ(Panel_Word(panel, 0, 1838), c.plateau_tenths);
        EXPECT_EQ(Panel_Word(panel, 0, 1839), c.plateau_hundredths);
        EXPECT_EQ(Panel_Word(panel, 0, 1834), c.set_tenths);
        EXPECT_EQ(Panel_Word(panel, 0, 1835), c.set_hundredths);

        f.Step(45);  // the cycle ends
        auto* machine = dynamic_cast<Panel_Sterilizer_Model*>(f.plant.Find("S2"));
        ASSERT_EQ(machine->State(), Cycle_State::Holding);
        const QString code = machine->Last_Cycle().Order.Code;
        Sterilizers[2].Codice_Commessa = code;
        ASSERT_TRUE(QDir().mkpath(f.dir.Path("archive")));
        {
            Scripted_Prompts prompts;
            ASSERT_EQ(Download_Hakko_Cycle(2, true), 0);
        }
        QFile file(f.dir.Path("archive/" + code + ".VRK"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Sterilizer_Cycle_State cycle;
        ASSERT_EQ(Read_Sterilizer_Bytes(file.readAll(), Cycle_Choice::First, cycle), Read_Outcome::Read);
        const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
        const Listed_Event start = Event_Of(Events_Text(cycle), 83);  // start sterilizing
        EXPECT_FLOAT_EQ(start.Temperature, c.plateau_tenths / 10.0f) << Events_Text(cycle).toStdString();
        if (!c.analysed) {
            EXPECT_EQ(plateau.Plateau_Start, 0);
            continue;
        }
        ASSERT_GT(plateau.Plateau_Start, 0);
        EXPECT_EQ(plateau.Plateau_Start_Time, start.Time);
        // The last second of the plateau is the last before the end of sterilization.
        EXPECT_EQ(plateau.Plateau_Stop_Time + 1, Event_Of(Events_Text(cycle), 84).Time);
        EXPECT_FLOAT_EQ(cycle.Tc_Values[static_cast<size_t>(plateau.Plateau_Start - 1)], start.Temperature);
        EXPECT_FLOAT_EQ(plateau.Plateau_Tc_Max, c.plateau_tenths / 10.0f);
    }
}

TEST(QD_Sterilizer_Physics, its_vacuum_is_a_positive_absolute_pressure_live_and_in_its_reports) {
    Temp_App_Dir dir;
    ASSERT_TRUE(QDir().mkpath(dir.Path("share")));
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    Machine_Timing timing;
    timing.First_Start = 10;
    timing.Cycle_Seconds = 100;
    auto machine = std::make_unique<QD_Sterilizer_Model>("S1", "QD One", 1, false, timing, "127.0.0.2");
    machine->Publish_Reports(dir.Path("share"), QD_Sim_Layout());
    QD_Sterilizer_Model& qd = *machine;
    plant.Add(std::move(machine), "0456");

    const auto live_bar = [&](int reg) {
        const Sim_Answer answer = qd.Read_Registers(kQD_Unit, reg, 1);
        EXPECT_EQ(answer.Status, 0);
        return answer.Values.empty() ? -1.0 : static_cast<int16_t>(answer.Values[0]) / 100.0;
    };
    const struct {
        double at;         // seconds on the plant's clock
        double chamber;    // bar, absolute
    } moments[] = {
        {5, 1.01},   // at rest: the air's pressure
        {15, 0.21},  // the deepest of the first vacuum pulse
        {65, 2.08},  // the plateau of its first work order's program 2, at 121.4 degrees C: 1.06 bar gauge
        {95, 0.16},  // the drying vacuum
    };
    for (const auto& m : moments) {
        clock.Advance(m.at - clock.Now());
        plant.Update();
        EXPECT_NEAR(live_bar(3249), m.chamber, 0.005) << m.at;         // chamber
        EXPECT_NEAR(live_bar(3252), m.chamber - 0.01, 0.005) << m.at;  // recorder
    }
    EXPECT_NEAR(live_bar(3255), 2.05, 0.005);  // the pressure set point at 121 degrees C, absolute

    clock.Advance(20);
    plant.Update();
    QFile samples(dir.Path("share/AI1.XML"));
    ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
    QFile report(dir.Path("share/Report1.XML"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(samples.readAll() + report.readAll());
    QList<double> millibars;
    static const QRegularExpression pressure(QStringLiteral("<PT1[16]>([^<]*)</PT1[16]>"));
    for (auto match = pressure.globalMatch(xml); match.hasNext();) millibars << match.next().captured(1).toDouble();
    ASSERT_EQ(millibars.size(), 2 * 100 + 6);  // two a sample, one an event
    EXPECT_NEAR(*std::min_element(millibars.begin(), millibars.end()), 153, 1);  // recorder, drying vacuum
    EXPECT_NEAR(*std::max_element(millibars.begin(), millibars.end()), 2076, 1);
}

TEST(Washer_Physics, a_cycle_of_the_demos_length_disinfects_to_an_a0_of_600_or_more) {
    const Washer_Cycle cycle = Demo_Washer_Cycle();
    ASSERT_FALSE(cycle.Samples.empty());
    EXPECT_TRUE(cycle.Ok);
    EXPECT_GE(cycle.A0, 600);
    EXPECT_DOUBLE_EQ(cycle.Disinfection_Temperature, 93.0);
    EXPECT_GE(cycle.Disinfection_Time, 35);
}

// The scales of the live windows' gauges (their design captions): a value off its scale pins its
// bar at an end.
TEST(Live_Values, a_simulated_cycle_keeps_every_value_on_its_live_gauge) {
    struct Scale {
        const char* name;
        double low, high;
        std::function<double(const Washer_Live&)> value;
    };
    const Scale washer_scales[] = {
        {"tank", 0, 120, [](const Washer_Live& l) { return l.Tank_Temp; }},
        {"tank recorder", 0, 120, [](const Washer_Live& l) { return l.Recorder_Temp; }},
        {"drying", 0, 150, [](const Washer_Live& l) { return l.Drying_Temp; }},
        {"boiler", 0, 150, [](const Washer_Live& l) { return l.Boiler_Temp; }},
        {"A0", 0, 20000, [](const Washer_Live& l) { return l.A0; }},
        {"impeller pressure", 0, 150, [](const Washer_Live& l) { return l.Impeller_Pressure; }},
        {"basket pressure", 0, 150, [](const Washer_Live& l) { return l.Basket_Pressure; }},
        {"conductivity", 0, 150, [](const Washer_Live& l) { return l.Conductivity; }},
    };
    const Washer_Cycle cycle = Demo_Washer_Cycle();
    ASSERT_FALSE(cycle.Samples.empty());
    for (const Washer_Live& live : cycle.Samples)
        for (const Scale& scale : washer_scales) {
            EXPECT_GE(scale.value(live), scale.low) << scale.name;
            EXPECT_LE(scale.value(live), scale.high) << scale.name;
        }

    // A sterilizer's temperatures on 50 to 150, its gauge pressures on -1 to 3 (a network-attached
    // machine's absolute ones on 0 to 4 are the same range moved by the air's pressure).
    for (const double set_point : {121.0, 134.0})
        for (const bool fails : {false, true})
            for (int step = 0; step <= 1000; ++step) {
                const Sterilizer_Live l = Sterilizer_At(step / 1000.0, step > 0, fails, set_point);
                for (const double t : {l.Chamber_Temp, l.Jacket_Temp, l.Recorder_Temp, l.Chamber_Temp_Set, l.Jacket_Temp_Set}) {
                    EXPECT_GE(t, 50.0) << step;
                    EXPECT_LE(t, 150.0) << step;
                }
                for (const double p : {l.Chamber_Pressure, l.Recorder_Pressure, l.Chamber_Pressure_Set}) {
                    EXPECT_GE(p, -1.0) << step;
                    EXPECT_LE(p, 4.0 - kAtmosphere_Bar) << step;
                }
            }
}

}  // namespace physics_test

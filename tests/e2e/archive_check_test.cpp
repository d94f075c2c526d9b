// The end-to-end check itself, held against the real downloads: cycles of the demo plant's machines
// run in this process, downloaded by the program's own download routines, pass the check, and the
// faults the end-to-end run must catch (a duplicated, partial or altered cycle) are found.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include "archive_check.h"
#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/archive/hakko_download.h"
#include "core/archive/pcd_download.h"
#include "core/archive/washer_download.h"
#include "core/archive/washer_programs.h"
#include "core/common/formats.h"
#include "core/common/text_file.h"
#include "core/links/pcd_channel.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "expected_cycles.h"
#include "plant_run.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"
#include "sim/in_process_links.h"
#include "sim/panel_sterilizer_model.h"
#include "sim_run_log.h"
#include "tools/work_orders/work_order_files.h"

namespace archive_check_test {

namespace {

// The demo plant's first cycles, downloaded in this process into the archive of a copy of the demo.
// The machines start 37 s later than those the expected cycles are taken from, so that only the
// times from each cycle's start can agree.
struct Downloaded_Plant {
    Temp_App_Dir dir;
    Stepped_Clock clock;
    // Members are built in the order they are declared, so the clock must come before the plant
    // that takes it, and the plant before the two transports that take it.
    Sim_Plant plant{clock};
    Sim_Saia_Transport saia{plant};
    Sim_Panel_Transport panel{plant};
    // The scopes are held by pointer so that they can be made only after the plant is built, and
    // ended explicitly in the destructor.
    std::unique_ptr<Scoped_Saia_Transport> saia_scope;
    std::unique_ptr<Scoped_Panel_Transport> panel_scope;
    Machine_Timing timing;
    // The same stagger goes to Build_From_Settings here and to Expected_Cycles in every test, so
    // both sides space the machines alike.
    static constexpr double kStagger = 5;

    Downloaded_Plant() {
        Copy_Demo_Plant(dir, 1);
        // With the comma as decimal separator, sample lines read as "100,0", the form the
        // altered-sample case below writes.
        Set_Decimal_Separator(QStringLiteral(","));
        timing.First_Start = 5;
        timing.Cycle_Seconds = 100;
        timing.Idle_Seconds = 20;
        Machine_Timing later = timing;
        // The plant runs with First_Start 42 while `timing` keeps 5 and goes to Expected_Cycles,
        // so every absolute time differs by 37 s and only times counted from a cycle's start can
        // match.
        later.First_Start += 37;
        QStringList notes;
        plant.Build_From_Settings(later, kStagger, notes);
        saia_scope = std::make_unique<Scoped_Saia_Transport>(saia);
        panel_scope = std::make_unique<Scoped_Panel_Transport>(panel);
        // The link layers are initialised only once both scoped transports are in place.
        EXPECT_EQ(HKEtn_Init(0, 0, 0, 0), 1);
        PCD_Link_Params.Port_Index = 0;
        PCD_Link_Params.Station = 1;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        EXPECT_EQ(PcdComOpen(PCD_Channel), 0);
        // 250 s lies well past 42 + 100 s, so the first cycles have ended when the tests download
        // them; Download_Sterilizer expects its machine to be Holding.
        clock.Advance(250);
        plant.Update();
    }

    // The scopes end panel first, then Saia, the reverse of their creation, while the transports
    // they wrap still exist.
    ~Downloaded_Plant() {
        panel_scope.reset();
        saia_scope.reset();
    }

    // The work-order code the simulated machine holds now; tests call it again after downloads and
    // get the same code as long as the machine still holds that order.
    QString Code(const QString& id) { return plant.Find(id)->Order().Code; }

    QString Download_Sterilizer(int machine) {
        const QString id = QStringLiteral("S%1").arg(machine);
        // The settings' entry is given the code the machine runs, the same code the returned path
        // is built from.
        Sterilizers[machine].Codice_Commessa = Code(id);
        // The work order's file, as the other software makes it (none for a "ZZ" code).
        QString note;
        // Any outcome but Failed is accepted, so a skipped file for a "ZZ" code passes.
        EXPECT_NE(Write_Work_Order_File(Code(id), note), Work_Order_Outcome::Failed) << note.toStdString();
        // Only a machine in Holding has a finished cycle to hand over.
        const bool ok = plant.Find(id)->State() == Cycle_State::Holding;
        EXPECT_TRUE(ok) << id.toStdString();
        // Kind_PCD picks the PCD routine; any other kind goes through the Hakko routine, as
        // machine 3 does.
        const int result = Sterilizers[machine].Kind == Kind_PCD ? Download_PCD_Cycle(static_cast<int16_t>(machine), true)
                                                                 : Download_Hakko_Cycle(static_cast<int16_t>(machine), true);
        EXPECT_EQ(result, 0) << id.toStdString();
        return Path(Code(id) + QStringLiteral(".VRK"));
    }

    QString Download_Washer(int machine) {
        // The washer's programs are read before its cycle is downloaded.
        EXPECT_EQ(Read_Washer_Programs(static_cast<int16_t>(machine)), 0);
        const QString id = QStringLiteral("W%1").arg(machine);
        Washers[machine].Codice_Commessa = Code(id);
        EXPECT_EQ(Download_Washer_Cycle(static_cast<int16_t>(machine), true), 0);
        return Path(Code(id) + QStringLiteral(".LAV"));
    }

    QString Path(const QString& name) const { return dir.Path(QStringLiteral("archive/") + name); }
};

QByteArray Bytes(const QString& path) {
    QFile file(path);
    // An unopenable file gives empty bytes, hence no lines.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Rewrite(const QString& path, const QStringList& lines) {
    QString error;
    // The lines are written back as one block through Encode_Blocks; an ASSERT failing here only
    // leaves Rewrite, and the calling test goes on.
    ASSERT_TRUE(Write_File_Atomically(path, Encode_Blocks({Archive_Block{lines}}), error)) << error.toStdString();
}

// The plain lines of a file from its cycle's data section on (without a work order's section 028).
QStringList Cycle_Lines(const QString& path) {
    // Lines before the first numbered section other than 28 are dropped, so a section 028 and its
    // contents vanish; a file with no such section gives an empty list.
    const QStringList lines = Unscramble_Lines(Bytes(path));
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (Section_Number(lines[i]) >= 0 && Section_Number(lines[i]) != 28) return lines.mid(i);
    return {};
}

// A missing or non-numeric key gives -1, which no expected count or kind equals.
int Json_Int(const QJsonObject& json, const char* key) { return json.value(QLatin1String(key)).toInt(-1); }

}  // namespace

TEST(End_To_End_Check, the_cycle_tool_reads_downloaded_cycles_as_the_machines_ran_them) {
    Downloaded_Plant plant;
    // Expected cycles come from the unshifted timing: their absolute times are 37 s early.
    const Expected_Cycles expected(plant.timing, Downloaded_Plant::kStagger, 1);
    const QString pcd = plant.Download_Sterilizer(1);
    const QString panel = plant.Download_Sterilizer(3);
    const QString washer = plant.Download_Washer(1);
    const Sterilizer_Cycle* pcd_cycle = expected.Sterilizer("S1", plant.Code("S1"));
    const Sterilizer_Cycle* panel_cycle = expected.Sterilizer("S3", plant.Code("S3"));
    const Washer_Cycle* washer_cycle = expected.Washer("W1", plant.Code("W1"));
    ASSERT_TRUE(pcd_cycle && panel_cycle && washer_cycle);

    // File_Kind 1 is expected for the PCD file and 2 for the panel file.
    for (const auto& [path, kind, cycle] : {std::tuple{pcd, 1, pcd_cycle}, std::tuple{panel, 2, panel_cycle}}) {
        const QJsonObject json = Cycle_Tool_Json(path);
        EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("read")) << path.toStdString();
        EXPECT_EQ(Json_Int(json, "File_Kind"), kind);
        // One stored sample a sample line, one line a second the machine ran.
        EXPECT_EQ(Json_Int(json, "Sample_Count"), int(cycle->Samples.size()) + 1) << path.toStdString();
        const QJsonObject tc = json.value(QStringLiteral("channels")).toObject().value(QStringLiteral("Tc_Values")).toObject();
        // The tool's values carry one decimal, so rounding can be off by up to 0.05; 0.051 allows
        // exactly that.
        EXPECT_NEAR(tc.value(QStringLiteral("first")).toDouble(), cycle->Samples.front().Chamber_Temp, 0.051);
        EXPECT_NEAR(tc.value(QStringLiteral("last")).toDouble(), cycle->Samples.back().Chamber_Temp, 0.051);
        const QJsonObject header = json.value(QStringLiteral("header")).toObject();
        // The header's result is 1 for a good cycle and 2 for a failed one.
        EXPECT_EQ(header.value(QStringLiteral("Cycle_Result")).toInt(), cycle->Ok ? 1 : 2);
    }
    const QJsonObject json = Cycle_Tool_Json(washer);
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("read"));
    // Unlike the sterilizer files, the washer file's sample count equals the expected samples with
    // no extra line.
    EXPECT_EQ(Json_Int(json, "Sample_Count"), int(washer_cycle->Samples.size()));
    EXPECT_EQ(json.value(QStringLiteral("header")).toObject().value(QStringLiteral("Machine_Cycle_Counter")).toString(),
              QString::number(washer_cycle->Machine_Cycle));
}

TEST(End_To_End_Check, cycles_downloaded_by_the_program_pass_the_check) {
    Downloaded_Plant plant;
    const Expected_Cycles expected(plant.timing, Downloaded_Plant::kStagger, 1);
    const QString pcd = plant.Download_Sterilizer(1);
    const QString panel = plant.Download_Sterilizer(3);
    const QString washer = plant.Download_Washer(1);

    const Sterilizer_Cycle* pcd_cycle = expected.Sterilizer("S1", plant.Code("S1"));
    const Sterilizer_Cycle* panel_cycle = expected.Sterilizer("S3", plant.Code("S3"));
    const Washer_Cycle* washer_cycle = expected.Washer("W1", plant.Code("W1"));
    ASSERT_TRUE(pcd_cycle && panel_cycle && washer_cycle);
    // An empty list is the check's way of saying the file is right.
    EXPECT_EQ(Check_Sterilizer_File(Cycle_Kind::PCD_Sterilizer, pcd, plant.Code("S1"), *pcd_cycle), QStringList());
    EXPECT_EQ(Check_Sterilizer_File(Cycle_Kind::Panel_Sterilizer, panel, plant.Code("S3"), *panel_cycle), QStringList());
    EXPECT_EQ(Check_Washer_File(washer, plant.Code("W1"), *washer_cycle), QStringList());
}

TEST(End_To_End_Check, a_cycle_appended_to_its_work_order_file_passes_after_section_028) {
    Downloaded_Plant plant;
    const Expected_Cycles expected(plant.timing, Downloaded_Plant::kStagger, 1);
    const QString code = plant.Code("S3");
    // The machine's code stands for a work order the other software has filed.
    const QString path = plant.Download_Sterilizer(3);
    // Cycle_Lines strips any section 028 the download wrote, so the rewritten file opens with
    // exactly one, that of AB1234, and then the cycle.
    Rewrite(path, Work_Order_Lines(QStringLiteral("AB1234")) + Cycle_Lines(path));
    EXPECT_EQ(Check_Sterilizer_File(Cycle_Kind::Panel_Sterilizer, path, code, *expected.Sterilizer("S3", code)),
              QStringList());
}

TEST(End_To_End_Check, a_duplicated_partial_or_altered_cycle_is_found) {
    struct Case {
        const char* what;
        std::function<QStringList(const QStringList&)> tamper;
        const char* problem;
    } cases[] = {
        {"the cycle twice", [](const QStringList& l) { return l + l; }, "sections 51 52 51 52"},
        {"its events lost", [](const QStringList& l) { return l.mid(0, l.indexOf(QRegularExpression("\\[052-.*"))); },
         "sections 51"},
        {"a sample lost", [](QStringList l) { l.removeAt(20); return l; }, "holds 99 samples"},
        {"a sample altered", [](QStringList l) { l[20] = "01 100,0 00,50 099,8 00,49"; return l; }, "sample 8: value 1"},
        {"an event lost", [](QStringList l) { l.removeAt(l.size() - 2); return l; }, "events, the machine logged"},
        {"the closing empty line lost", [](QStringList l) { l.removeAt(l.indexOf(QString()));  return l; },
         "should be the empty line"},
        {"another work order's cycle", [](QStringList l) { l[7] = "Work Order Code: ZZ0300002"; return l; },
         "names work order"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh plant and download, because the rewrite before it changed the
        // archive file.
        Downloaded_Plant plant;
        const Expected_Cycles expected(plant.timing, Downloaded_Plant::kStagger, 1);
        const QString code = plant.Code("S3");
        const QString path = plant.Download_Sterilizer(3);
        Rewrite(path, c.tamper(Cycle_Lines(path)));
        const QStringList problems =
            Check_Sterilizer_File(Cycle_Kind::Panel_Sterilizer, path, code, *expected.Sterilizer("S3", code));
        // Only the expected problem must appear among the messages; others may accompany it.
        EXPECT_TRUE(problems.join(u'\n').contains(QLatin1String(c.problem)))
            << c.what << ": " << problems.join(u'\n').toStdString();
    }
}

TEST(End_To_End_Check, a_washer_cycle_without_its_consumptions_is_found) {
    Downloaded_Plant plant;
    const Expected_Cycles expected(plant.timing, Downloaded_Plant::kStagger, 1);
    const QString code = plant.Code("W1");
    const QString path = plant.Download_Washer(1);
    const QStringList lines = Cycle_Lines(path);
    // Everything from the first "[055-" line on is dropped, leaving sections 53 and 54.
    Rewrite(path, lines.mid(0, lines.indexOf(QRegularExpression("\\[055-.*"))));
    EXPECT_TRUE(Check_Washer_File(path, code, *expected.Washer("W1", code)).join(u'\n').contains("sections 53 54"));
}

TEST(End_To_End_Check, the_simulator_log_tells_each_work_order_and_its_end) {
    const Sim_Run_Log log(QStringLiteral(
        "S1 Autoclave 1 (PCD sterilizer, COM1 station 1): idle, work order 0 -, 0 cycles finished\n"
        "vorandel-sim ready\n"
        "       5 S1 Autoclave 1: work order ZZ0100001 accepted, program 2, operator ANNA BIANCHI\n"
        "      42 W1 Washer 1: work order W0100007 refused\n"
        "     105 S1 Autoclave 1: cycle of ZZ0100001 finished FAILED\n"
        "     131 S1 Autoclave 1: the host has reset the finished event\n"
        "     151 S1 Autoclave 1: work order ZZ0100002 accepted, program 3, operator LUCA VERDI\n"));
    // Both the status line for S1 and the refusal for W1 make a machine known to the log.
    EXPECT_EQ(log.Machines(), (QStringList{"S1", "W1"}));
    const QList<Sim_Run> runs = log.Runs("S1");
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].Code, "ZZ0100001");
    EXPECT_EQ(runs[0].Program, 2);
    EXPECT_EQ(runs[0].Operator, "ANNA BIANCHI");
    // One run gathers its acceptance at 5, its failed end at 105 and the host's reset at 131.
    EXPECT_TRUE(runs[0].Finished && !runs[0].Ok && runs[0].Reset_By_Host);
    EXPECT_EQ(runs[0].Finished_At, 105);
    // The order accepted at 151 has no finish line, so its run stays unfinished.
    EXPECT_FALSE(runs[1].Finished);
    // QList::value gives a default run when W1 has none, so a missing refusal fails the
    // expectation instead of indexing past the end.
    EXPECT_TRUE(log.Runs("W1").value(0).Refused);
}

}  // namespace archive_check_test

#include "tools/archive_gen/archive_generator.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "core/archive/archive_writer.h"
#include "core/archive/event_texts.h"
#include "core/archive/hakko_sections.h"
#include "core/archive/pcd_section.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/scrambler.h"
#include "core/archive/washer_sections.h"
#include "core/common/texts.h"
#include "core/links/link_state.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "sim/panel_cycle_store.h"
#include "sim/pcd_cycle_record.h"
#include "sim/qd_sterilizer_model.h"
#include "sim/sterilizer_cycle.h"
#include "sim/washer_program_table.h"
#include "tools/common/tool_settings.h"

namespace {

// The plant: one PCD, two panel and one network-attached sterilizer, two washers.
constexpr char kSettings[] = R"([Language]
INGLESE

[Commesse Directory]
@ARCHIVE@

[Machines Configuration]
COM1,9600
Autoclave 1,1,1,1,P101
Autoclave 3,3,127.0.0.31,1,H203,STANDARD
Autoclave 4,4,127.0.0.32,1,H204,STANDARD
Autoclave 5,5,127.0.0.5,1,0007,QD

[Washing Machines Configuration]
Washer 1,1,127.0.0.41,1,W301,STANDARD,0.1
Washer 2,2,127.0.0.42,1,W302,STANDARD,0.1

[Machine Cycles]
1,1,Bowie Dick,134
1,2,Instruments 134,134
1,3,Rubber 121,121
1,4,Prion 134,134
3,1,Bowie Dick,134
3,2,Instruments 134,134
3,3,Rubber 121,121
3,4,Prion 134,134
4,1,Bowie Dick,134
4,2,Instruments 134,134
4,3,Rubber 121,121
4,4,Prion 134,134
5,1,Bowie Dick,134
5,2,Instruments 134,134
5,3,Rubber 121,121
5,4,Prion 134,134
)";

// The operator's first name of every generated cycle. With the longest surname it fills the
// narrowest operator field, the PCD's 16 characters (which the PCD's reading joins without the
// blank); the panels keep 12 for each part.
constexpr char kGenerated_Mark[] = "GENERATED";
const char* const kSurnames[] = {"Rossi", "Verdi", "Neri", "Galli", "Fabbri"};
const char* const kWasher_Programs[] = {"Instruments", "Anaesthesia", "Containers"};
const char* const kWasher_Steps[] = {"Prewash", "Washing", "Rinse", "Thermal disinfection", "Drying"};
const char* const kQD_Alarms[] = {"Door not locked", "Low steam pressure", "Vacuum leak"};

enum class Kind { PCD, Panel, QD, Washer };

struct Cycle_Plan {
    QDateTime Start;
    int Seconds = 0;
    bool Ok = true;
    int Program = 1;
    QString Operator;
    int Alarms = 0;
};

// The alarm codes from 0 to `last` that have a text: a code the table does not know reads as one
// outside it does.
QList<int> Alarm_Codes(int last, QString (*text)(int32_t)) {
    QList<int> codes;
    for (int code = 0; code <= last; ++code)
        if (text(code) != text(-1)) codes << code;
    return codes;
}

class Generator {
public:
    Generator(const Archive_Generator_Options& options)
        : options_(options),
          random_(options.Seed),
          panel_alarms_(Alarm_Codes(79, Sterilizer_Event_Text)),
          washer_alarms_(Alarm_Codes(95, Washer_Event_Text)) {}

    bool Run(Generated_Archive& archive, QString& error);
    bool Run_Plant(Generated_Archive& archive, QString& error);

private:
    int Pick(int low, int high) { return static_cast<int>(random_.bounded(low, high + 1)); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    Cycle_Plan Plan(int programs);
    Cycle_Plan Plan_At(const QDateTime& start, int programs);
    QString Folder_Of(int64_t index) const;

    QList<Archive_Block> PCD_Cycle(const Cycle_Plan& plan, int machine, const QString& code);
    QList<Archive_Block> Panel_Cycle(const Cycle_Plan& plan, int machine, const QString& code);
    QList<Archive_Block> QD_Cycle(const Cycle_Plan& plan, int machine, int32_t cycle, QString& base_name);
    QList<Archive_Block> Washer_Cycle(const Cycle_Plan& plan, int16_t machine, const QString& code);

    const Archive_Generator_Options& options_;
    QRandomGenerator random_;
    const QList<int> panel_alarms_;
    const QList<int> washer_alarms_;
    QStringList folders_;
};

void Set_Words(int first, const std::vector<int16_t>& words) {
    for (size_t w = 0; w < words.size(); ++w) Panel_Words.Set(first + static_cast<int>(w), words[w]);
}

void Set_Word_Text(int first, int words, const QString& text) { Set_Words(first, Panel_Text_Words(text, words)); }

// Day x 100 + month, two-digit year x 100 + hour, minute x 100 + second.
void Set_Packed_Time(int first, const QDateTime& t) {
    Panel_Words.Set(first, static_cast<int16_t>(t.date().day() * 100 + t.date().month()));
    Panel_Words.Set(first + 1, static_cast<int16_t>((t.date().year() % 100) * 100 + t.time().hour()));
    Panel_Words.Set(first + 2, static_cast<int16_t>(t.time().minute() * 100 + t.time().second()));
}

void Set_Operator_Words(const Work_Order& order) {
    Set_Word_Text(20, 6, order.First_Name);
    Set_Word_Text(14, 6, order.Surname);
}

// Tank temperature of a washer cycle: heating, disinfection, cooling.
double Tank_Temperature(int second, int seconds) {
    constexpr double kDisinfection = 83;
    const double part = static_cast<double>(second) / std::max(seconds, 1);
    if (part < 0.3) return 10 + (kDisinfection - 10) * part / 0.3;
    if (part < 0.75) return kDisinfection + 0.2 * ((second % 7) - 3) / 3.0;
    return kDisinfection - (kDisinfection - 50) * (part - 0.75) / 0.25;
}

// The work order of a generated cycle, its operator's first name and surname split at the blank.
Work_Order Order_Of(const Cycle_Plan& plan, const QString& code) {
    Work_Order order;
    order.Code = code;
    order.Program = plan.Program;
    const qsizetype blank = plan.Operator.indexOf(u' ');
    order.First_Name = plan.Operator.left(blank);
    order.Surname = plan.Operator.mid(blank + 1);
    order.Fails = !plan.Ok;
    return order;
}

// The cycle as a simulated sterilizer runs it: a sample a second on the course of a plateau at
// `set_point`, a failing one losing its steam on the plateau.
Sterilizer_Cycle Run_Sterilizer_Cycle(const Cycle_Plan& plan, const Work_Order& order, double set_point) {
    Sterilizer_Cycle cycle = Begin_Sterilizer_Cycle(order, plan.Start);
    for (int s = 0; s < plan.Seconds; ++s) {
        const double fraction = static_cast<double>(s) / plan.Seconds;
        Record_Sterilizer_Second(cycle, Sterilizer_At(fraction, true, order.Fails, set_point), plan.Start.addSecs(s));
    }
    End_Sterilizer_Cycle(cycle, plan.Ok, plan.Start.addSecs(plan.Seconds));
    return cycle;
}

// The second at which the cycle's alarms come: when a failing cycle raised its alarm, else the
// middle of the plateau.
int Alarm_Second(const Sterilizer_Cycle& cycle) {
    for (size_t s = 0; s < cycle.Samples.size(); ++s)
        if (cycle.Samples[s].Alarm) return static_cast<int>(s);
    return static_cast<int>(cycle.Samples.size() * 6 / 10);
}

// The first second of the sterilization phase.
int Plateau_Second(const Sterilizer_Cycle& cycle) {
    for (size_t s = 0; s < cycle.Samples.size(); ++s)
        if (cycle.Samples[s].Phase == 3) return static_cast<int>(s);
    return 0;
}

Cycle_Plan Generator::Plan(int programs) {
    const QDate day = QDate(2025, 1, 1).addDays(Pick(0, 729));
    return Plan_At(QDateTime(day, QTime(0, 0).addSecs(Pick(0, 86399))), programs);
}

Cycle_Plan Generator::Plan_At(const QDateTime& start, int programs) {
    Cycle_Plan plan;
    plan.Start = start;
    plan.Seconds = Pick(options_.Min_Minutes * 60, options_.Max_Minutes * 60);
    plan.Ok = Chance(85);
    plan.Program = Pick(1, programs);
    plan.Operator = QLatin1String(kGenerated_Mark) + u' ' + QLatin1String(kSurnames[Pick(0, 4)]);
    plan.Alarms = plan.Ok ? (Chance(20) ? 1 : 0) : Pick(1, 3);
    return plan;
}

QString Generator::Folder_Of(int64_t index) const { return folders_[static_cast<qsizetype>(index % folders_.size())]; }

QList<Archive_Block> Generator::PCD_Cycle(const Cycle_Plan& plan, int machine, const QString& code) {
    const Sterilizer_Record& pcd = Sterilizers[machine];
    // The PCD names its operator in one field a record: the whole name goes into both.
    Work_Order order = Order_Of(plan, code);
    order.First_Name = order.Surname = plan.Operator;
    const Sterilizer_Cycle cycle = Run_Sterilizer_Cycle(plan, order, Programs_Of(pcd).Set_Point(plan.Program));
    PCD_Download_Buffer = Pcd_Cycle_Record(cycle, pcd.Factory_Number, pcd.Station_Address);
    QString failure;
    const auto block = PCD_Cycle_Section(plan.Ok, failure);
    return block ? QList<Archive_Block>{*block} : QList<Archive_Block>{};
}

QList<Archive_Block> Generator::Panel_Cycle(const Cycle_Plan& plan, int machine, const QString& code) {
    const Sterilizer_Record& panel = Sterilizers[machine];
    const Sterilizer_Cycle cycle =
        Run_Sterilizer_Cycle(plan, Order_Of(plan, code), Programs_Of(panel).Set_Point(plan.Program));
    Panel_Words.Redim(1, kHakko_Header_Words + kHakko_Sample_Words * plan.Seconds);
    Set_Word_Text(1, 6, code);
    Set_Word_Text(7, 2, panel.Factory_Number);
    Panel_Words.Set(9, static_cast<int16_t>(panel.Number));
    Set_Operator_Words(cycle.Order);
    Panel_Words.Set(26, static_cast<int16_t>(plan.Program));
    Set_Packed_Time(35, plan.Start);
    Set_Packed_Time(45, cycle.End);
    Panel_Words.Set(48, static_cast<int16_t>(std::lround(cycle.F0)));
    for (int s = 0; s < plan.Seconds; ++s) {
        const auto words = Panel_Sample_Words(cycle.Samples[static_cast<size_t>(s)]);
        Set_Words(kHakko_Header_Words + 1 + s * kHakko_Sample_Words, {words.begin(), words.end()});
    }
    const Archive_Block data = Hakko_Cycle_Section(plan.Ok);

    // The cycle's own events, with the plan's alarms among them at their time.
    std::vector<Sterilizer_Event> events = cycle.Events;
    const int alarm_second = Alarm_Second(cycle);
    for (int a = 0; a < plan.Alarms; ++a) {
        const int second = std::min(alarm_second + a, plan.Seconds - 1);
        const Sterilizer_Live& live = cycle.Samples[static_cast<size_t>(second)];
        Sterilizer_Event alarm;
        alarm.Code = panel_alarms_[Pick(0, static_cast<int>(panel_alarms_.size()) - 1)];
        alarm.Time = plan.Start.addSecs(second);
        alarm.Temperature = live.Chamber_Temp;
        alarm.Pressure = live.Chamber_Pressure;
        const auto later = std::find_if(events.begin(), events.end(),
                                        [&](const Sterilizer_Event& e) { return e.Time > alarm.Time; });
        events.insert(later, alarm);
    }
    std::vector<int16_t> words;
    for (const Sterilizer_Event& event : events) {
        const std::vector<int16_t> record = Panel_Event_Words(event);
        words.insert(words.end(), record.begin(), record.end());
    }
    Panel_Words.Redim(1, static_cast<int>(words.size()));
    Set_Words(1, words);
    return {data, Hakko_Events_Section()};
}

QList<Archive_Block> Generator::QD_Cycle(const Cycle_Plan& plan, int machine, int32_t cycle, QString& base_name) {
    QD_Report report;
    report.Serial = Sterilizers[machine].Factory_Number.rightJustified(4, u'0');
    report.Cycle_Number = cycle;
    report.Program_Number = static_cast<int16_t>(plan.Program);
    // A demo plant's machine is the simulated one, which names its programs itself.
    report.Program = options_.Plant ? QD_Sim_Program_Name(plan.Program)
                                    : Sterilizers[machine].Cycles[static_cast<size_t>(plan.Program)].Name;
    // A demo plant's machine holds its programs' plateaus itself too.
    const double set_point = options_.Plant ? QD_Sim_Program_Temperature(plan.Program)
                                            : Programs_Of(Sterilizers[machine]).Set_Point(plan.Program);
    const Sterilizer_Cycle run = Run_Sterilizer_Cycle(plan, Order_Of(plan, QString()), set_point);
    const QDateTime end = run.End;
    report.Start_Date = plan.Start.toString(QStringLiteral("ddMMyy"));
    report.Start_Time = plan.Start.toString(QStringLiteral("hhmmss"));
    report.End_Date = end.toString(QStringLiteral("ddMMyy"));
    report.End_Time = end.toString(QStringLiteral("hhmmss"));
    report.Ster_Temp = static_cast<float>(set_point);
    report.Operator = plan.Operator;
    report.Cycle_Ok = plan.Ok;
    report.F0 = std::round(run.F0 * 10) / 10;  // as the controller shows it
    // The machine measures its pressures against vacuum.
    const auto Event = [&](int16_t id, int second) {
        const Sterilizer_Live& live = run.Samples[static_cast<size_t>(std::min(second, plan.Seconds - 1))];
        QD_Event event;
        event.Event_ID = id;
        event.Time_Seconds = plan.Start.addSecs(second).time().msecsSinceStartOfDay() / 1000;
        event.TE22 = live.Chamber_Temp;
        event.PT11 = Absolute_Pressure(live.Chamber_Pressure);
        return event;
    };
    report.Events << Event(0, 0) << Event(3, Plateau_Second(run));
    for (int a = 0; a < plan.Alarms; ++a) {
        QD_Event alarm = Event(9, Alarm_Second(run) + a);
        const int which = Pick(0, 2);
        alarm.Alarm = static_cast<int16_t>(which + 1);
        alarm.Alarm_Text = QString::fromLatin1(kQD_Alarms[which]);
        report.Events << alarm;
    }
    report.Events << Event(1, plan.Seconds - 1);

    base_name = QD_File_Base_Name(report.Serial, cycle);
    Archive_Block samples;
    samples.Lines.reserve(plan.Seconds + 1);
    for (int s = 0; s < plan.Seconds; ++s) {
        const Sterilizer_Live& live = run.Samples[static_cast<size_t>(s)];
        QD_Sample sample;
        sample.Time = plan.Start.addSecs(s).toString(QStringLiteral("hh:mm:ss"));
        sample.TE22 = live.Chamber_Temp;
        sample.PT11 = Absolute_Pressure(live.Chamber_Pressure);
        sample.TE27 = live.Recorder_Temp;
        sample.PT16 = Absolute_Pressure(live.Recorder_Pressure);
        samples.Lines << QD_Sample_Line(sample);
    }
    samples.Lines << QString();
    QStringList event_lines;
    for (const QD_Event& event : report.Events) event_lines << QD_Event_Line(event);
    return {Section_Block(100, QD_Header_Lines(report, Sterilizers[machine].IP_Address, base_name)), samples,
            Section_Block(101, event_lines)};
}

QList<Archive_Block> Generator::Washer_Cycle(const Cycle_Plan& plan, int16_t machine, const QString& code) {
    const double factor = Washers[machine].Temperature_Factor;
    Panel_Words.Redim(1, kWasher_Header_Words + kWasher_Sample_Words * plan.Seconds);
    Set_Word_Text(1, 6, code);
    Set_Word_Text(7, 2, Washers[machine].Factory_Number);
    Set_Operator_Words(Order_Of(plan, code));
    Panel_Words.Set(26, static_cast<int16_t>(plan.Program));
    Set_Word_Text(27, 8, Washers[machine].Programs[static_cast<size_t>(plan.Program)].Name);
    Set_Packed_Time(35, plan.Start);
    Panel_Words.Set(38, 0x30);
    Panel_Words.Set(41, static_cast<int16_t>(Pick(90, 93) * 100));
    Panel_Words.Set(43, static_cast<int16_t>(Pick(1, 30000)));
    Panel_Words.Set(44, 300);
    Set_Packed_Time(45, plan.Start.addSecs(plan.Seconds));
    Panel_Words.Set(48, 3000);
    Panel_Words.Set(49, 3000);
    for (int s = 0; s < plan.Seconds; ++s) {
        const int first = kWasher_Header_Words + 1 + s * kWasher_Sample_Words;
        const QTime at = plan.Start.addSecs(s).time();
        const double temperature = Tank_Temperature(s, plan.Seconds);
        const auto word = static_cast<int16_t>(temperature / factor);
        Panel_Words.Set(first + 1, static_cast<int16_t>(at.hour() * 100 + at.minute()));
        Panel_Words.Set(first + 2, static_cast<int16_t>(at.second()));
        for (int k = 3; k <= 6; ++k) Panel_Words.Set(first + k, word);
        Panel_Words.Set(first + 7, 120);
        Panel_Words.Set(first + 8, 80);
        Panel_Words.Set(first + 9, static_cast<int16_t>(Pick(5, 30)));
    }
    const Archive_Block data = Washer_Cycle_Section(machine, plan.Ok);

    QList<std::pair<int, int>> events{{100, 0}, {101, plan.Seconds / 4}, {102, plan.Seconds / 2}};
    for (int a = 0; a < plan.Alarms; ++a) events << std::pair{washer_alarms_[Pick(0, static_cast<int>(washer_alarms_.size()) - 1)], plan.Seconds / 2 + a};
    events << std::pair{110, plan.Seconds - 1};
    Panel_Words.Redim(1, kWasher_Slot_Words * static_cast<int>(events.size()));
    for (qsizetype e = 0; e < events.size(); ++e) {
        const QTime at = plan.Start.addSecs(events[e].second).time();
        const int k = 1 + kWasher_Slot_Words * static_cast<int>(e);
        Panel_Words.Set(k, static_cast<int16_t>(events[e].first * 100 + at.second()));
        Panel_Words.Set(k + 1, static_cast<int16_t>(at.hour() * 100 + at.minute()));
        Panel_Words.Set(k + 2, static_cast<int16_t>(Pick(0, 999)));
        Panel_Words.Set(k + 3, static_cast<int16_t>(std::min<qsizetype>(e, 4)));
    }
    const Archive_Block events_block = Washer_Events_Section(machine);

    const int kinds[] = {1, 2, 1, 3, 4};
    Panel_Words.Redim(1, kWasher_Step_Record_Words * kWasher_Step_Records);
    for (int r = 0; r < 5; ++r) {
        const int i = 1 + r * kWasher_Step_Record_Words;
        Panel_Words.Set(i, static_cast<int16_t>(kinds[r]));
        Panel_Words.Set(i + 1, static_cast<int16_t>(Pick(40, 93)));
        Panel_Words.Set(i + 2, 300);
        Panel_Words.Set(i + 3, static_cast<int16_t>(Pick(290, 320)));
        for (int w = 4; w <= 7; ++w) Panel_Words.Set(i + w, w == 4 ? 50 : 0);
        for (int w = 8; w <= 11; ++w) Panel_Words.Set(i + w, static_cast<int16_t>(w == 8 ? Pick(45, 55) : 0));
        for (int w = 12; w <= 15; ++w) Panel_Words.Set(i + w, static_cast<int16_t>(w == 12 ? 10 : 0));
        for (int w = 16; w <= 19; ++w) Panel_Words.Set(i + w, static_cast<int16_t>(w == 16 ? Pick(8, 14) : 0));
    }
    return {data, events_block, Washer_Consumptions_Section(machine)};
}

// The first work-order or cycle file in `folder` (and its sub-folders with `deep`), or "".
QString First_Cycle_File(const QString& folder, bool deep) {
    QDirIterator files(folder, {QStringLiteral("*.VRK"), QStringLiteral("*.QD"), QStringLiteral("*.LAV")},
                       QDir::Files | QDir::Hidden,
                       deep ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    return files.hasNext() ? files.next() : QString();
}

QString Refusal(const QString& what) { return what + QStringLiteral(" (--force writes there anyway)"); }

bool Write_Blocks(const QString& path, const QList<Archive_Block>& blocks, int64_t& bytes, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QByteArray stored = Encode_Blocks(blocks);
    if (file.write(stored) != stored.size()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    bytes += stored.size();
    return true;
}

bool Generator::Run(Generated_Archive& archive, QString& error) {
    const QString app_dir = QDir(options_.App_Dir).absolutePath() + u'/';
    archive.Archive_Dir = app_dir + QStringLiteral("archive");
    if (!options_.Force) {
        const QString settings = app_dir + QLatin1String(kSettings_File);
        QString found = QFileInfo::exists(settings) ? settings : First_Cycle_File(app_dir, false);
        if (found.isEmpty()) found = First_Cycle_File(archive.Archive_Dir, true);
        if (!found.isEmpty()) {
            error = Refusal(QStringLiteral("%1 is there: generated settings and cycles go only into a folder "
                                           "without settings, work-order files or cycle files")
                                .arg(QDir::toNativeSeparators(found)));
            return false;
        }
    }
    folders_ << archive.Archive_Dir;
    for (int f = 0; f < options_.Sub_Folders; ++f)
        folders_ << (f % 3 == 2 ? folders_.last() : archive.Archive_Dir) + QStringLiteral("/%1").arg(2025 + f);
    for (const QString& folder : folders_)
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("Cannot create ") + folder;
            return false;
        }
    QFile settings(app_dir + QLatin1String(kSettings_File));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        settings.write(QString::fromLatin1(kSettings).replace(QStringLiteral("@ARCHIVE@"), archive.Archive_Dir)
                           .replace(u'\n', QStringLiteral("\r\n")).toLatin1()) < 0) {
        error = settings.fileName() + QStringLiteral(": ") + settings.errorString();
        return false;
    }
    settings.close();
    App_Dir = app_dir;
    if (Load_Settings() != 0) {
        error = QStringLiteral("The generated settings do not load");
        return false;
    }
    for (int16_t m = 1; m <= Washer_Count; ++m) {
        for (int p = 1; p <= 3; ++p) {
            Washer_Program& program = Washers[m].Programs[static_cast<size_t>(p)];
            program.Name = QString::fromLatin1(kWasher_Programs[p - 1]);
            for (int s = 0; s < 5; ++s) program.Steps[static_cast<size_t>(s)].Name = QString::fromLatin1(kWasher_Steps[s]);
        }
        Washers[m].Programs_Loaded = true;
    }
    Set_Scramble_Key_Source([this] { return Scramble_Key_From_Random(random_.generateDouble()); });

    int32_t qd_cycle = 0;
    for (int64_t i = 0; i < options_.Files; ++i) {
        const int roll = Pick(1, 100);
        const Kind kind = roll <= 25 ? Kind::PCD : roll <= 55 ? Kind::Panel : roll <= 65 ? Kind::QD : Kind::Washer;
        const bool two_cycles = kind != Kind::QD && Chance(10);
        QList<Archive_Block> blocks;
        QString name;
        for (int c = 0; c < (two_cycles ? 2 : 1); ++c) {
            const QString code = QStringLiteral("%1%2").arg(QChar(kind == Kind::Washer ? u'L' : u'W')).arg(i, 7, 10, QChar(u'0'));
            switch (kind) {
                case Kind::PCD: blocks << PCD_Cycle(Plan(4), 1, code); name = code + QStringLiteral(".VRK"); break;
                case Kind::Panel: blocks << Panel_Cycle(Plan(4), Pick(2, 3), code); name = code + QStringLiteral(".VRK"); break;
                case Kind::QD: {
                    QString base_name;
                    blocks << QD_Cycle(Plan(4), 4, ++qd_cycle, base_name);
                    name = base_name + QStringLiteral(".QD");
                    break;
                }
                case Kind::Washer:
                    blocks << Washer_Cycle(Plan(3), static_cast<int16_t>(Pick(1, 2)), code);
                    name = code + QStringLiteral(".LAV");
                    break;
            }
        }
        if (!Write_Blocks(Folder_Of(i) + u'/' + name, blocks, archive.Bytes, error)) return false;
        ++(kind == Kind::Washer ? archive.Washer_Files : archive.Sterilizer_Files);
        if (options_.File_Written) options_.File_Written(archive);
    }
    Reset_Scrambler();
    return true;
}

// A working day of each machine: loaded from about half past six, again some minutes after each
// cycle, until half past seven in the evening.
bool Generator::Run_Plant(Generated_Archive& archive, QString& error) {
    if (!Load_Tool_Settings(options_.App_Dir, error)) return false;
    archive.Archive_Dir = Commesse_Directory;
    if (!options_.Force)
        if (const QString found = First_Cycle_File(archive.Archive_Dir, true); !found.isEmpty()) {
            // A work-order file holds no cycle until one is downloaded into it; either is refused.
            error = Refusal(QStringLiteral("the archive %1 already holds work-order or cycle files (%2): generated "
                                           "cycles go only into an archive without them")
                                .arg(QDir::toNativeSeparators(archive.Archive_Dir), QDir::toNativeSeparators(found)));
            return false;
        }
    if (!QDir().mkpath(archive.Archive_Dir)) {
        error = QStringLiteral("Cannot create ") + archive.Archive_Dir;
        return false;
    }
    // The washers' programs as the simulated washers list them.
    for (int16_t m = 1; m <= Washer_Count; ++m) {
        for (int p = 1; p <= 3; ++p) {
            Washer_Program& program = Washers[m].Programs[static_cast<size_t>(p)];
            program.Name = Sim_Washer_Program_Name(p);
            for (int s = 0; s < kSim_Washer_Steps; ++s)
                program.Steps[static_cast<size_t>(s)].Name = QString::fromLatin1(kSim_Washer_Program[static_cast<size_t>(s)].Name);
        }
        Washers[m].Programs_Loaded = true;
    }
    Set_Scramble_Key_Source([this] { return Scramble_Key_From_Random(random_.generateDouble()); });

    struct Plant_Machine {
        int Number;  // in its table
        Kind Of;
    };
    QList<Plant_Machine> machines;
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        switch (Sterilizers[i].Kind) {
            case Kind_PCD: machines << Plant_Machine{i, Kind::PCD}; break;
            case Kind_Hakko: machines << Plant_Machine{i, Kind::Panel}; break;
            case Kind_QD: machines << Plant_Machine{i, Kind::QD}; break;
            default: break;
        }
    }
    for (int i = 1; i <= Washer_Count; ++i) machines << Plant_Machine{i, Kind::Washer};

    const QDateTime until = options_.Until.isValid() ? options_.Until : QDateTime::currentDateTime();
    for (const Plant_Machine& machine : machines) {
        const bool washer = machine.Of == Kind::Washer;
        const QString& name = washer ? Washers[machine.Number].Name : Sterilizers[machine.Number].Name;
        int32_t n = 0;
        for (int d = options_.Days; d >= 1; --d) {
            const QDate day = until.date().addDays(-d);
            QDateTime start(day, QTime(6, 30).addSecs(Pick(0, 1800)));
            while (start.date() == day && start.time() < QTime(19, 30)) {
                const Cycle_Plan plan = Plan_At(start, 3);
                ++n;
                // Letters the plant's work-order codes never begin with, so that no cycle of the
                // plant is ever filed into one of these files.
                const QString code = QStringLiteral("%1%2%3")
                                         .arg(QChar(washer ? u'K' : u'H'))
                                         .arg(machine.Number, 2, 10, QChar(u'0'))
                                         .arg(n, 5, 10, QChar(u'0'));
                QList<Archive_Block> blocks;
                QString file = code + (washer ? QStringLiteral(".LAV") : QStringLiteral(".VRK"));
                switch (machine.Of) {
                    case Kind::PCD: blocks = PCD_Cycle(plan, machine.Number, code); break;
                    case Kind::Panel: blocks = Panel_Cycle(plan, machine.Number, code); break;
                    case Kind::QD: {
                        // Numbered far above the cycles a simulated machine counts in a demo.
                        QString base_name;
                        blocks = QD_Cycle(plan, machine.Number, 50000 + n, base_name);
                        file = base_name + QStringLiteral(".QD");
                        break;
                    }
                    case Kind::Washer: blocks = Washer_Cycle(plan, static_cast<int16_t>(machine.Number), code); break;
                }
                if (!Write_Blocks(archive.Archive_Dir + u'/' + file, blocks, archive.Bytes, error)) return false;
                ++(washer ? archive.Washer_Files : archive.Sterilizer_Files);
                if (options_.File_Written) options_.File_Written(archive);
                ++archive.Machine_Cycles[name];
                start = plan.Start.addSecs(plan.Seconds + 60 * Pick(5, 40));
            }
        }
    }
    Reset_Scrambler();
    return true;
}

}  // namespace

bool Generate_Archive(const Archive_Generator_Options& options, Generated_Archive& archive, QString& error) {
    archive = Generated_Archive{};
    const uint8_t language = Language;
    Generator generator(options);
    const bool done = options.Plant ? generator.Run_Plant(archive, error) : generator.Run(archive, error);
    Language = language;
    return done;
}

#include "core/viewers/washer_cycle.h"

#include "core/archive/archive_reader.h"
#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

double Number(QStringView text) { return Leading_Decimal(text, true); }

void Read_Header_Line(int n, const QString& line, Washer_Cycle_State& cycle, Header_Parts& date_parts,
                      Header_Parts& time_parts, int& previous_time) {
    const qsizetype p = line.indexOf(QLatin1String(": "));
    const std::optional<QString> text = p < 0 ? std::nullopt : std::optional<QString>(line.mid(p + 2));
    const double number = p < 0 ? 0 : Number(QStringView(line).mid(p + 1));
    // A value beyond its field's range keeps the field's default.
    const int16_t integer = p < 0 ? 0 : To_Integer(number).value_or(0);
    const int32_t long_value = p < 0 ? 0 : To_Long(number).value_or(0);
    switch (n) {
        case 1: cycle.Cycle_Machine = text.value_or(QStringLiteral("???")); break;
        case 3:
        case 5:
            if (text)
                if (const auto date = Read_Header_Date(*text, date_parts, Unknown_Length::Keep_Previous))
                    (n == 3 ? cycle.Cycle_Date : cycle.Cycle_Stop_Date) = *date;
            break;
        case 4:
        case 6:
            if (text)
                if (const auto time = Read_Header_Time(*text, time_parts, Unknown_Length::Keep_Previous)) {
                    (n == 4 ? cycle.Cycle_Start_Time : cycle.Cycle_Stop_Time) = *time;
                    if (n == 4) previous_time = *time;
                }
            break;
        case 8: {
            const qsizetype dash = p < 0 ? -1 : line.indexOf(u'-', p);
            cycle.Cycle_Description = dash < 0 ? QString() : line.mid(dash + 1).trimmed();
            break;
        }
        case 9: cycle.Cycle_Operator = text ? text->trimmed().left(20) : QString(); break;
        case 10: cycle.Cycle_Result = p < 0 ? 0 : line.mid(p + 2, 1) == u"1" ? 1 : 2; break;
        case 11: cycle.Disinfection_Temperature = integer; break;
        case 12: cycle.Disinfection_Time = integer; break;
        case 13: cycle.Cycle_A0_Control = long_value; break;
        case 14: cycle.Cycle_A0_Recorder = long_value; break;
        case 15: {
            cycle.Washer_Status = integer;
            cycle.Has_Pressures = (integer & 0x20) != 0;
            cycle.Has_Conductivity = (integer & 0x10) != 0;
            cycle.Temp_Vasca_Contr_Check = cycle.Temp_Vasca_Reg_Check = {true, true};
            cycle.Pressione_Giranti_Check = cycle.Pressione_Cesti_Check = {cycle.Has_Pressures, cycle.Has_Pressures};
            cycle.Conducibilita_Check = {cycle.Has_Conductivity, cycle.Has_Conductivity};
            break;
        }
        case 16: cycle.Machine_Cycle_Counter = p < 0 ? QStringLiteral("???") : General_Number(number); break;
        default: break;
    }
}

class Sample_Store {
public:
    explicit Sample_Store(Washer_Cycle_State& cycle) : cycle_(cycle) {}

    bool Store(bool held) {
        if (cycle_.Sample_Count >= kWasher_Sample_Limit) return false;
        std::vector<float>* arrays[5] = {&cycle_.Tank_Temp_Values, &cycle_.Tank_Temp_Recorder_Values,
                                         &cycle_.Impeller_Pressure_Values, &cycle_.Basket_Pressure_Values,
                                         &cycle_.Conductivity_Values};
        for (int i = 0; i < 5; ++i) arrays[i]->push_back(held ? held_[i] : 0);
        ++cycle_.Sample_Count;
        return true;
    }

    // Takes the value tokens after the time into the held sample; a token that must end at a blank
    // and does not ends the parsing, leaving the values not reached as they were.
    void Hold(QStringView line, qsizetype at) {
        // `target` null: a field that is passed over, not read.
        auto token = [&](bool to_end, float* target) {
            const qsizetype blank = line.indexOf(u' ', at);
            if (blank < 0 && !to_end) return false;
            const qsizetype end = blank < 0 || to_end ? line.size() : blank;
            if (target) *target = float(Number(line.mid(at, end - at)));
            at = end + 1;
            return blank >= 0;
        };
        if (!token(false, &held_[0]) || !token(false, nullptr) || !token(false, nullptr)) return;
        const bool more = cycle_.Has_Pressures || cycle_.Has_Conductivity;
        if (!token(!more, &held_[1]) || !more) return;
        if (cycle_.Has_Pressures) {
            if (!token(false, &held_[2])) return;
            // The basket pressure ends the line unless the conductivity follows it.
            const qsizetype blank = line.indexOf(u' ', at);
            const qsizetype end = blank < 0 || !cycle_.Has_Conductivity ? line.size() : blank;
            held_[3] = float(Number(line.mid(at, end - at)));
            if (blank < 0) return;
            at = end + 1;
        }
        if (cycle_.Has_Conductivity) held_[4] = float(Number(line.mid(at)));
    }

private:
    Washer_Cycle_State& cycle_;
    float held_[5] = {0, 0, 0, 0, 0};
};

uint32_t Step_Color(int kind) {
    switch (kind) {
        case 1: return 0x80FFFF;
        case 2: return 0x80FF80;
        case 3: return 0xFF9090;
        case 4: return 0x8080FF;
        default: return 0xFFFFFF;
    }
}

void Read_Consumption_Line(const QString& line, std::vector<Consumption_Row>& rows) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return;  // no step to name: the line is left out
    if (!rows.back().Cells[0].isEmpty()) rows.emplace_back();
    Consumption_Row& row = rows.back();
    row.Cells[0] = line.left(colon);
    row.Color = Step_Color(To_Long(Leading_Decimal(QStringView(line).left(2))).value_or(0));
    QStringView rest = QStringView(line).mid(std::min(colon + 2, line.size()));
    for (int column = 1; column <= 19; ++column) {
        const qsizetype comma = rest.indexOf(u',');
        if (column < 19 && comma < 0) break;  // cells not reached stay as they were
        const QStringView value = column < 19 ? rest.left(comma) : rest;
        const QString text = General_Number(Leading_Decimal(value));
        row.Cells[size_t(column)] = text == u"0" ? QStringLiteral("---") : text;
        if (column < 19) rest = rest.mid(comma + 1);
    }
}

}  // namespace

Read_Outcome Read_Washing_Lines(const QStringList& lines, qint64 file_size, Cycle_Choice which, Washer_Cycle_State& cycle) {
    Read_Progress progress(file_size);
    const auto found = which == Cycle_Choice::First ? First_Cycle(lines, kWasher_Data_Sections)
                                                    : Last_Cycle(lines, kWasher_Data_Sections);
    const qsizetype searched = found ? found->Data.Line_Index + 1 : lines.size();
    for (qsizetype i = 0; i < searched; ++i) progress.Line(lines[i].size());
    if (!found || found->Data.Line_Index == lines.size() - 1) return Read_Outcome::No_Usable_Cycle;

    const Archive_Section& data = found->Data;
    // The data tab is sized at once: a long cycle's text then never moves while it is built.
    cycle.Data_Text = Get_Text(532) + kLine_End + kLine_End;
    qsizetype length = cycle.Data_Text.size();
    for (const QString& line : data.Lines) length += line.size() + kLine_End.size();
    for (const Archive_Section& section : found->Following) {
        length += lines[section.Line_Index].size() + kLine_End.size();
        for (const QString& line : section.Lines) length += line.size() + kLine_End.size();
    }
    cycle.Data_Text.reserve(length);
    for (auto* values : {&cycle.Tank_Temp_Values, &cycle.Tank_Temp_Recorder_Values, &cycle.Impeller_Pressure_Values,
                         &cycle.Basket_Pressure_Values, &cycle.Conductivity_Values})
        values->reserve(std::min<qsizetype>(data.Lines.size() + 1, kWasher_Sample_Limit));

    Sample_Store store(cycle);
    Header_Parts date_parts, time_parts;
    int previous = 0;
    int n = 0;
    for (const QString& line : data.Lines) {
        ++n;
        progress.Line(line.size());
        if (n <= 16) Read_Header_Line(n, line, cycle, date_parts, time_parts, previous);
        cycle.Data_Text += line;
        cycle.Data_Text += kLine_End;
        const qsizetype first = line.indexOf(u' ');
        if (first < 0 || Leading_Decimal(QStringView(line).left(first)) != 1) continue;
        const qsizetype second = line.indexOf(u' ', first + 1);
        if (second < 0) continue;
        const int time = Sample_Time(QStringView(line).mid(first + 1, second - first - 1));
        if (time < 0) continue;
        if (time != cycle.Cycle_Start_Time) {
            Fill_Gap(Sample_Gap(previous, time), [&](bool held) { return store.Store(held); });
            previous = time;
        }
        store.Hold(line, second + 1);
    }
    store.Store(true);

    for (const Archive_Section& section : found->Following) {
        cycle.Data_Text += lines[section.Line_Index];
        cycle.Data_Text += kLine_End;
        for (const QString& line : section.Lines) {
            progress.Line(line.size(), false);
            cycle.Data_Text += line;
            cycle.Data_Text += kLine_End;
            if (section.Number == 54) {
                cycle.Events_Text += line;
                cycle.Events_Text += kLine_End;
                if (!line.isEmpty()) ++cycle.Event_Lines;
            } else if (!line.isEmpty()) {
                Read_Consumption_Line(line, cycle.Consumi_Rows);
            }
        }
    }
    return cycle.Sample_Count >= 3 ? Read_Outcome::Read : Read_Outcome::No_Usable_Cycle;
}

Read_Outcome Read_Washing_Cycle(const Cycle_Request& request, Washer_Cycle_State& cycle) {
    return Read_Cycle_File(request, Archive_Kind::Washer_Work_Order, cycle, Read_Washing_Lines);
}

/*
 * Reads a washer cycle from a file's stored bytes: the chosen data section's header by line
 * position, its sample lines as held values put one set a second into five value arrays, the
 * events section's line count and the consumption rows of the other sections. Read_Washing_Bytes
 * walks the stored lines once, handing header lines to Read_Header_Line and sample value fields to
 * Sample_Store, whose Store pushes the held values (or zeros) until kWasher_Sample_Limit. The
 * header's status line sets Has_Pressures and Has_Conductivity, which Hold reads to know which
 * fields a sample line carries. Data_Cursor rebuilds the acquired-data tab's lines on demand from
 * the kept bytes, and Events_Text and Data_Text join its lines with CR LF.
 */
#include "core/viewers/washer_cycle.h"

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_reader.h"
#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

double Number(QStringView text) { return Leading_Decimal(text, true); }

// The line from `at` on, taken in place when the line is no longer needed: a long damaged line
// is then never held twice.
QString Rest_Of(QString& line, qsizetype at, bool take) {
    // When the caller still needs the line (a numbered line also read as a header), a copy is
    // returned and `line` stays whole.
    if (!take) return line.mid(at);
    QString rest = std::move(line);
    rest.remove(0, at);
    return rest;
}

// `line` is taken over when `take` is set.
void Read_Header_Line(int n, QString& line, bool take, Washer_Cycle_State& cycle, Header_Parts& date_parts,
                      Header_Parts& time_parts, int& previous_time) {
    const qsizetype p = line.indexOf(QLatin1String(": "));
    const double number = p < 0 ? 0 : Number(QStringView(line).mid(p + 1));
    // With `take` set, `line` is emptied here, before any case runs; the cases then use only text,
    // number, integer and long_value.
    std::optional<QString> text = p < 0 ? std::nullopt : std::optional<QString>(Rest_Of(line, p + 2, take));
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
                    // The start time becomes the previous sample time that Read_Washing_Bytes
                    // measures the first gap from.
                    if (n == 4) previous_time = *time;
                }
            break;
        case 8: {
            // p is tested first, so a line without a value never dereferences the empty `text`.
            const qsizetype dash = p < 0 ? -1 : text->indexOf(u'-');
            cycle.Cycle_Description = dash < 0 ? QString() : Rest_Of(*text, dash + 1, true).trimmed();
            break;
        }
        case 9: cycle.Cycle_Operator = text ? QStringView(*text).trimmed().left(20).toString() : QString(); break;
        case 10: cycle.Cycle_Result = p < 0 ? 0 : text->startsWith(u'1') ? 1 : 2; break;
        case 11: cycle.Disinfection_Temperature = integer; break;
        case 12: cycle.Disinfection_Time = integer; break;
        case 13: cycle.Cycle_A0_Control = long_value; break;
        case 14: cycle.Cycle_A0_Recorder = long_value; break;
        case 15: {
            // Bit 0x20 marks pressures and 0x10 conductivity: a status of 48 sets both, 16 only
            // conductivity. The check pairs follow these flags; the tank temperature pairs are
            // always on.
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

    // False once Sample_Count reaches kWasher_Sample_Limit, which lets the gap filler stop; `held`
    // false pushes a zero into all five arrays.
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
            // With no blank left, a token that may run to the line's end takes the rest; one that
            // must end at a blank stops the parsing without reading.
            const qsizetype blank = line.indexOf(u' ', at);
            if (blank < 0 && !to_end) return false;
            const qsizetype end = blank < 0 || to_end ? line.size() : blank;
            if (target) *target = float(Number(line.mid(at, end - at)));
            at = end + 1;
            return blank >= 0;
        };
        // Field order after the time: tank temperature, two fields passed over, recorder tank
        // temperature, then impeller pressure, basket pressure and conductivity as the status
        // enabled them. With neither enabled, "85.0 a b 84.5" holds 85.0 and 84.5.
        if (!token(false, &held_[0]) || !token(false, nullptr) || !token(false, nullptr)) return;
        const bool more = cycle_.Has_Pressures || cycle_.Has_Conductivity;
        // With no optional fields the recorder value runs to the line's end; otherwise it must end
        // at a blank or the later values keep their previous ones.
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

// A consumption row's colour from the step kind; kinds outside 1 to 4 share one colour.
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
    // rows must already hold a row: one whose first cell is empty is filled in place, else a new
    // row is added, and at kConsumption_Row_Limit the line is dropped.
    if (!rows.back().Cells[0].isEmpty()) {
        if (rows.size() >= kConsumption_Row_Limit) return;
        rows.emplace_back();
    }
    Consumption_Row& row = rows.back();
    row.Cells[0] = line.left(colon);
    // The kind is the number in the line's first two characters, 0 when none is read.
    row.Color = Step_Color(To_Long(Leading_Decimal(QStringView(line).left(2))).value_or(0));
    QStringView rest = QStringView(line).mid(std::min(colon + 2, line.size()));
    // Cells 1 to 18 end at a comma and cell 19 takes the rest; a zero shows as "---". For "02
    // Rinse: 3,0,..." cell 0 is "02 Rinse", the colour is kind 2's, cell 1 "3" and cell 2 "---".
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

namespace {

enum Data_Phase { kHeading, kBlank, kLines, kEnd };

// The lines of the acquired-data tab, from the cycle's stored bytes: the heading, a blank line, then
// every line after the data section line, the sections that follow with their section lines.
class Data_Cursor final : public Line_Cursor {
public:
    // Point keeps the current section number in Walk_Point::Count; a fresh cursor (phase kHeading)
    // starts in the cycle's own section. A cycle whose Number is below zero gives an empty text.
    Data_Cursor(const Washer_Cycle_State& cycle, const Walk_Point& at)
        : lines_(cycle.Stored.In(cycle.Stored_Bytes), at.Offset),
          section_(at.Phase == kHeading ? cycle.Stored.Number : at.Count),
          phase_(cycle.Stored.Number < 0 ? kEnd : at.Phase) {}

    bool Next(Shown_Line& line) override {
        line = Shown_Line();
        QByteArrayView stored;
        switch (phase_) {
            case kHeading:
                line.Prefix = Get_Text(532);
                phase_ = kBlank;
                return true;
            case kBlank:
                // The data section line is not shown.
                phase_ = lines_.Next(stored) ? kLines : kEnd;
                return true;
            case kLines:
                if (lines_.Next(stored)) {
                    // Section lines are shown too, and set the section that Section() reports for
                    // the lines after them.
                    section_line_ = First_Plain_Byte(stored) == '[';
                    if (section_line_) section_ = Stored_Section_Number(stored);
                    line.Stored = stored;
                    return true;
                }
                phase_ = kEnd;
                return false;
            default: return false;
        }
    }
    Walk_Point Point() const override { return Walk_Point{lines_.Next_Start(), section_, phase_}; }
    // The section of the line last given, and whether it was the section's line.
    int Section() const { return section_; }
    bool Section_Line() const { return section_line_; }

private:
    Stored_Lines lines_;
    int section_ = -1;
    int phase_ = kHeading;
    bool section_line_ = false;
};

}  // namespace

Cursor_Maker Data_Lines(const Washer_Cycle_State& cycle) {
    return [&cycle](const Walk_Point& at) -> std::unique_ptr<Line_Cursor> {
        return std::make_unique<Data_Cursor>(cycle, at);
    };
}

QString Events_Text(const Washer_Cycle_State& cycle) {
    QString text;
    Data_Cursor lines(cycle, Walk_Point{});
    Shown_Line line;
    // Only the lines of section 54, without its section line.
    while (lines.Next(line))
        if (lines.Section() == 54 && !lines.Section_Line())
            text += line.Text() + kLine_End;
    return text;
}

QString Data_Text(const Washer_Cycle_State& cycle) {
    QString text;
    Data_Cursor lines(cycle, Walk_Point{});
    Shown_Line line;
    while (lines.Next(line)) text += line.Text() + kLine_End;
    return text;
}

Read_Outcome Read_Washing_Bytes(const QByteArray& bytes, Cycle_Choice which, Washer_Cycle_State& cycle) {
    Read_Progress progress(bytes.size());
    const auto found = Find_Stored_Cycle(bytes, kWasher_Data_Sections, which);
    Stored_Lines lines(bytes);
    Read_Up_To_Cycle(lines, progress, found);
    QByteArrayView stored;
    if (!found) return Read_Outcome::No_Usable_Cycle;
    {
        // A data section line that ends the file holds no cycle.
        Stored_Lines after(bytes, found->Begin);
        QByteArrayView section_line;
        // The first Next reads the data section line itself; a second line must follow it for the
        // cycle to hold anything.
        if (!after.Next(section_line) || !after.Next(section_line)) return Read_Outcome::No_Usable_Cycle;
    }

    cycle.Stored_Bytes = bytes;
    cycle.Stored = *found;
    for (auto* values : {&cycle.Tank_Temp_Values, &cycle.Tank_Temp_Recorder_Values, &cycle.Impeller_Pressure_Values,
                         &cycle.Basket_Pressure_Values, &cycle.Conductivity_Values})
        values->reserve(kWasher_Sample_Limit);

    Sample_Store store(cycle);
    Header_Parts date_parts, time_parts;
    int previous = 0;
    int n = 0;
    int section = found->Number;
    QString line;
    // Only lines that start before the cycle's end are read; other sections within that span are
    // read for events and consumption.
    while (lines.Next(stored) && lines.Line_Start() < found->End) {
        if (First_Plain_Byte(stored) == '[') {
            // Leaving the data section stores the last held sample, as the end of the loop does
            // when the data section runs to the span's end.
            if (section == found->Number) store.Store(true);
            section = Stored_Section_Number(stored);
            continue;
        }
        if (section != found->Number) {
            progress.Line(Plain_Length(stored), false);
            if (Is_Empty_Stored_Line(stored)) continue;
            // Empty lines are left out; section 54 lines count as events, and any other section's
            // lines are read as consumption rows.
            if (section == 54) {
                ++cycle.Event_Lines;
            } else {
                Read_Consumption_Line(Plain_Line(Read_Part(stored)), cycle.Consumi_Rows);
            }
            continue;
        }
        ++n;
        progress.Line(Plain_Length(stored));
        // One buffer for all the lines: a damaged file of millions of short lines allocates nothing.
        Plain_Text_Into(Read_Part(stored), line, kMax_Stored_Line);
        const qsizetype first = line.indexOf(u' ');
        const bool numbered = first >= 0 && Leading_Decimal(QStringView(line).left(first)) == 1;
        if (n <= 16) Read_Header_Line(n, line, !numbered, cycle, date_parts, time_parts, previous);
        if (!numbered) continue;
        const qsizetype second = line.indexOf(u' ', first + 1);
        if (second < 0) continue;
        const int time = Sample_Time(QStringView(line).mid(first + 1, second - first - 1));
        if (time < 0) continue;
        // A sample at the header's start time fills no gap: it only replaces the held values, and
        // previous stays at the start time set from the header.
        if (time != cycle.Cycle_Start_Time) {
            Fill_Gap(Sample_Gap(previous, time), [&](bool held) { return store.Store(held); });
            previous = time;
        }
        store.Hold(line, second + 1);
    }
    if (section == found->Number) store.Store(true);
    return cycle.Sample_Count >= 3 ? Read_Outcome::Read : Read_Outcome::No_Usable_Cycle;
}

Read_Outcome Read_Washing_Cycle(const Cycle_Request& request, Washer_Cycle_State& cycle) {
    return Read_Cycle_File(request, Archive_Kind::Washer_Work_Order, cycle, Read_Washing_Bytes);
}

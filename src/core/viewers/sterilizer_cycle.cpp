#include "core/viewers/sterilizer_cycle.h"

#include "core/archive/archive_reader.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

// Header line positions of the two header layouts: section 050, and sections 051 and 100.
struct Header_Layout {
    int Machine, Date, Start_Time, Cycle, Operator, Result, Temperature, F0;
};
constexpr Header_Layout kPCD_Layout{1, 3, 4, 6, 7, 8, 9, 0};
constexpr Header_Layout kPanel_Layout{1, 3, 4, 8, 9, 10, 11, 12};

float Number(QStringView text) { return static_cast<float>(Leading_Decimal(text, true)); }

// The value after the first ":" and the character after it; nothing without ":".
std::optional<QStringView> Value(QStringView line) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return std::nullopt;
    return colon + 2 <= line.size() ? line.mid(colon + 2) : QStringView();
}

void Read_Header_Line(int n, const QString& line, const Header_Layout& layout, Sterilizer_Cycle_State& cycle) {
    const auto value = Value(line);
    if (n == layout.Machine) {
        cycle.Cycle_Machine = value ? value->toString() : QStringLiteral("???");
    } else if (n == layout.Date) {
        Header_Parts parts;
        if (value)
            if (const auto date = Read_Header_Date(value->toString(), parts)) cycle.Cycle_Date = *date;
    } else if (n == layout.Start_Time) {
        Header_Parts parts;
        if (value) cycle.Cycle_Start_Time = Read_Header_Time(value->toString(), parts, Unknown_Length::Zero).value_or(0);
    } else if (n == layout.Cycle) {
        const qsizetype colon = line.indexOf(u':');
        const qsizetype dash = colon < 0 ? -1 : line.indexOf(u'-', colon + 1);
        cycle.Cycle_Description = dash < 0 ? QString() : line.mid(dash + 1).trimmed();
    } else if (n == layout.Operator) {
        cycle.Cycle_Operator = value ? value->trimmed().toString() : QString();
    } else if (n == layout.Result) {
        cycle.Cycle_Result = !value ? 0 : value->startsWith(u'1') ? 1 : 2;
    } else if (n == layout.Temperature) {
        if (!value) {
            cycle.Steril_Temperature = 0;
        } else if (value->startsWith(QLatin1String("N.A."))) {
            // "N.A.(" & number & ")" for a negative temperature; a bare "N.A." stands for -1 too.
            const QStringView rest = value->mid(4);
            cycle.Steril_Temperature = rest.startsWith(u'(') ? float(Leading_Decimal(rest.mid(1))) : -1.0f;
        } else {
            cycle.Steril_Temperature = Number(*value);
        }
    } else if (n == layout.F0) {
        cycle.F0_Value = !value || value->startsWith(QLatin1String("N.A.")) ? -1.0f : Number(*value);
    }
}

// The value fields of a sample line, cut at single blanks.
struct Sample_Fields {
    qsizetype Values_At = 0;  // where the first value field starts
    int Time = -1;            // File_Kind 3
};

// Where a sample line's values start, or nothing when it is no sample line. `skip` is set for a
// sample line that is neither shown nor stored.
std::optional<Sample_Fields> Sample_Line(QStringView line, int file_kind, bool& skip) {
    skip = false;
    const qsizetype first = line.indexOf(u' ');
    if (first < 0 || Leading_Decimal(line.left(first)) != 1) return std::nullopt;
    const qsizetype second = line.indexOf(u' ', first + 1);
    if (second < 0) {
        skip = true;
        return std::nullopt;
    }
    Sample_Fields fields;
    if (file_kind != 3) {
        fields.Values_At = first + 1;
        return fields;
    }
    fields.Time = Sample_Time(line.mid(first + 1, second - first - 1));
    // Without a valid time, or without two value fields, the line cannot be placed.
    if (fields.Time < 0 || line.indexOf(u' ', second + 1) < 0) {
        skip = true;
        return std::nullopt;
    }
    fields.Values_At = second + 1;
    return fields;
}

class Sample_Store {
public:
    Sample_Store(Sterilizer_Cycle_State& cycle) : cycle_(cycle) {}

    // Takes the value fields of a sample line as the held values.
    void Hold(QStringView line, qsizetype at, bool recorder) {
        const qsizetype tc_end = line.indexOf(u' ', at);
        held_[0] = Number(line.mid(at, tc_end - at));
        const qsizetype pc_at = tc_end + 1;
        qsizetype pc_end = line.indexOf(u' ', pc_at);
        held_[1] = Number(line.mid(pc_at, (pc_end < 0 ? line.size() : pc_end) - pc_at));
        if (!recorder || pc_end < 0) return;
        const qsizetype tr_end = line.indexOf(u' ', pc_end + 1);
        if (tr_end < 0) return;  // the recorder values of the line before stay
        held_[2] = Number(line.mid(pc_end + 1, tr_end - pc_end - 1));
        held_[3] = Number(line.mid(tr_end + 1));
    }

    bool Store(bool held) {
        if (cycle_.Sample_Count >= kSterilizer_Sample_Limit) return false;
        cycle_.Tc_Values.push_back(held ? held_[0] : 0);
        cycle_.Pc_Values.push_back(held ? held_[1] : 0);
        cycle_.Tr_Values.push_back(held ? held_[2] : 0);
        cycle_.Pr_Values.push_back(held ? held_[3] : 0);
        ++cycle_.Sample_Count;
        return true;
    }

private:
    Sterilizer_Cycle_State& cycle_;
    float held_[4] = {0, 0, 0, 0};
};

}  // namespace

Read_Outcome Read_Sterilizer_Lines(const QStringList& lines, qint64 file_size, Cycle_Choice which,
                                   Sterilizer_Cycle_State& cycle) {
    Read_Progress progress(file_size);
    const auto found = which == Cycle_Choice::First ? First_Cycle(lines, kSterilizer_Data_Sections)
                                                    : Last_Cycle(lines, kSterilizer_Data_Sections);
    const qsizetype searched = found ? found->Data.Line_Index + 1 : lines.size();
    for (qsizetype i = 0; i < searched; ++i) progress.Line(lines[i].size());
    if (!found) return Read_Outcome::No_Usable_Cycle;

    const Archive_Section& data = found->Data;
    cycle.File_Kind = data.Number == 50 ? 1 : data.Number == 51 ? 2 : 3;
    const Header_Layout& layout = cycle.File_Kind == 1 ? kPCD_Layout : kPanel_Layout;
    const bool recorder = cycle.File_Kind != 1;
    cycle.Sample_Count = 1;
    for (auto* values : {&cycle.Tc_Values, &cycle.Pc_Values, &cycle.Tr_Values, &cycle.Pr_Values})
        values->reserve(std::min<qsizetype>(data.Lines.size() + 1, kSterilizer_Sample_Limit));
    const Archive_Section* events = found->Following.isEmpty() ? nullptr : &found->Following.first();
    // The data tab is sized at once: a long cycle's text then never moves while it is built.
    cycle.Data_Text = Get_Text(532) + kLine_End + kLine_End;
    const qsizetype time_width = cycle.File_Kind == 3 ? 0 : 9;  // "hh:mm:ss "
    qsizetype length = cycle.Data_Text.size();
    for (const QString& line : data.Lines) length += line.size() + kLine_End.size() + time_width;
    if (events) {
        qsizetype events_length = 0;
        for (const QString& line : events->Lines) events_length += line.size() + kLine_End.size();
        length += lines[events->Line_Index].size() + kLine_End.size() + events_length;
        cycle.Events_Text.reserve(events_length);
    }
    cycle.Data_Text.reserve(length);

    Sample_Store store(cycle);
    int previous = -1;
    int sample_lines = 0;
    bool first_sample = true;
    int n = 0;
    for (const QString& line : data.Lines) {
        ++n;
        progress.Line(line.size());
        if (n <= 12) Read_Header_Line(n, line, layout, cycle);
        bool skip = false;
        const auto sample = Sample_Line(line, cycle.File_Kind, skip);
        if (skip) continue;
        if (!sample) {
            cycle.Data_Text += line;
            cycle.Data_Text += kLine_End;
            continue;
        }
        int time = sample->Time;
        if (cycle.File_Kind == 3) {
            if (first_sample) cycle.First_Sample_Time = time;
        } else {
            time = (cycle.Cycle_Start_Time + sample_lines) % 86400;
            cycle.Data_Text += Seconds_Time_Text(time);
            cycle.Data_Text += u' ';
        }
        cycle.Data_Text += line;
        cycle.Data_Text += kLine_End;
        first_sample = false;
        ++sample_lines;
        if (previous < 0) previous = time;
        if (time != cycle.Cycle_Start_Time) {
            Fill_Gap(Sample_Gap(previous, time), [&](bool held) { return store.Store(held); });
            previous = time;
        }
        store.Hold(line, sample->Values_At, recorder);
    }
    store.Store(true);

    if (events) {
        cycle.Data_Text += lines[events->Line_Index];
        cycle.Data_Text += kLine_End;
        for (const QString& line : events->Lines) {
            progress.Line(line.size(), false);
            cycle.Data_Text += line;
            cycle.Data_Text += kLine_End;
            cycle.Events_Text += line;
            cycle.Events_Text += kLine_End;
            if (!line.isEmpty()) ++cycle.Event_Lines;
        }
    }
    return cycle.Sample_Count >= 3 ? Read_Outcome::Read : Read_Outcome::No_Usable_Cycle;
}

Read_Outcome Read_Sterilizer_Cycle(const Cycle_Request& request, Sterilizer_Cycle_State& cycle) {
    return Read_Cycle_File(request, Archive_Kind::Sterilizer_Work_Order, cycle, Read_Sterilizer_Lines);
}

#include "core/viewers/sterilizer_cycle.h"

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_reader.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"

#include <utility>

namespace {

const QString kLine_End = QStringLiteral("\r\n");

// Header line positions of the two header layouts: section 050, and sections 051 and 100.
struct Header_Layout {
    int Machine, Date, Start_Time, Work_Order, Cycle, Operator, Result, Temperature, F0;
};
constexpr Header_Layout kPCD_Layout{1, 3, 4, 0, 6, 7, 8, 9, 0};
constexpr Header_Layout kPanel_Layout{1, 3, 4, 7, 8, 9, 10, 11, 12};

float Number(QStringView text) { return static_cast<float>(Leading_Decimal(text, true)); }

// The value after the first ":" and the character after it; nothing without ":".
std::optional<QStringView> Value(QStringView line) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return std::nullopt;
    return colon + 2 <= line.size() ? line.mid(colon + 2) : QStringView();
}

// The text from `at` to the end of a line no longer needed, taken in place: a long damaged line
// is then never held twice.
QString Rest_Of(QString&& line, qsizetype at) {
    QString rest = std::move(line);
    rest.remove(0, at);
    return rest;
}

// `line` is not used after this.
void Read_Header_Line(int n, QString& line, const Header_Layout& layout, Sterilizer_Cycle_State& cycle) {
    const auto value = Value(line);
    if (n == layout.Machine) {
        cycle.Cycle_Machine = value ? Rest_Of(std::move(line), line.size() - value->size()) : QStringLiteral("???");
    } else if (n == layout.Date) {
        Header_Parts parts;
        if (value)
            if (const auto date = Read_Header_Date(value->toString(), parts)) cycle.Cycle_Date = *date;
    } else if (n == layout.Start_Time) {
        Header_Parts parts;
        if (value) cycle.Cycle_Start_Time = Read_Header_Time(value->toString(), parts, Unknown_Length::Zero).value_or(0);
    } else if (n == layout.Work_Order) {
        cycle.Work_Order_Code = value ? Rest_Of(std::move(line), line.size() - value->size()) : QString();
    } else if (n == layout.Cycle) {
        const qsizetype colon = line.indexOf(u':');
        const qsizetype dash = colon < 0 ? -1 : line.indexOf(u'-', colon + 1);
        cycle.Cycle_Description = dash < 0 ? QString() : Rest_Of(std::move(line), dash + 1).trimmed();
    } else if (n == layout.Operator) {
        cycle.Cycle_Operator = value ? Rest_Of(std::move(line), line.size() - value->size()).trimmed() : QString();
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

namespace {

enum Data_Phase { kHeading, kBlank, kSamples, kEvents, kEnd };

// The lines of the acquired-data tab, from the cycle's stored bytes: the heading, a blank line, the
// data section's lines shown (kinds 1 and 2 with their running time), then the events section.
class Data_Cursor final : public Line_Cursor {
public:
    Data_Cursor(const Sterilizer_Cycle_State& cycle, const Walk_Point& at)
        : cycle_(cycle), lines_(cycle.Stored.In(cycle.Stored_Bytes), at.Offset), sample_lines_(at.Count),
          phase_(cycle.File_Kind == 0 ? kEnd : at.Phase) {}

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
                phase_ = lines_.Next(stored) ? kSamples : kEnd;
                return true;
            case kSamples:
            case kEvents:
                while (lines_.Next(stored)) {
                    if (phase_ == kEvents || First_Plain_Byte(stored) == '[') {
                        phase_ = kEvents;
                        line.Stored = stored;
                        return true;
                    }
                    Plain_Text_Into(Read_Part(stored), plain_, kMax_Stored_Line);
                    bool skip = false;
                    const auto sample = Sample_Line(plain_, cycle_.File_Kind, skip);
                    if (skip) continue;
                    if (sample && cycle_.File_Kind != 3)
                        line.Time = (cycle_.Cycle_Start_Time + sample_lines_) % 86400;
                    if (sample) ++sample_lines_;
                    line.Stored = stored;
                    return true;
                }
                phase_ = kEnd;
                return false;
            default: return false;
        }
    }
    Walk_Point Point() const override { return Walk_Point{lines_.Next_Start(), sample_lines_, phase_}; }
    bool In_Events() const { return phase_ == kEvents; }

private:
    const Sterilizer_Cycle_State& cycle_;
    Stored_Lines lines_;
    int sample_lines_ = 0;
    int phase_ = kHeading;
    QString plain_;
};

}  // namespace

Cursor_Maker Data_Lines(const Sterilizer_Cycle_State& cycle) {
    return [&cycle](const Walk_Point& at) -> std::unique_ptr<Line_Cursor> {
        return std::make_unique<Data_Cursor>(cycle, at);
    };
}

QString Events_Text(const Sterilizer_Cycle_State& cycle) {
    QString text;
    Data_Cursor lines(cycle, Walk_Point{});
    Shown_Line line;
    bool section_line = true;
    while (lines.Next(line)) {
        if (!lines.In_Events()) continue;
        if (!std::exchange(section_line, false)) text += line.Text() + kLine_End;
    }
    return text;
}

QString Data_Text(const Sterilizer_Cycle_State& cycle) {
    QString text;
    Data_Cursor lines(cycle, Walk_Point{});
    Shown_Line line;
    while (lines.Next(line)) text += line.Text() + kLine_End;
    return text;
}

Read_Outcome Read_Sterilizer_Bytes(const QByteArray& bytes, Cycle_Choice which, Sterilizer_Cycle_State& cycle) {
    Read_Progress progress(bytes.size());
    const auto found = Find_Stored_Cycle(bytes, kSterilizer_Data_Sections, which);
    Stored_Lines lines(bytes);
    Read_Up_To_Cycle(lines, progress, found);
    QByteArrayView stored;
    if (!found) return Read_Outcome::No_Usable_Cycle;

    cycle.Stored_Bytes = bytes;
    cycle.Stored = *found;
    cycle.File_Kind = found->Number == 50 ? 1 : found->Number == 51 ? 2 : 3;
    const Header_Layout& layout = cycle.File_Kind == 1 ? kPCD_Layout : kPanel_Layout;
    const bool recorder = cycle.File_Kind != 1;
    cycle.Sample_Count = 1;
    for (auto* values : {&cycle.Tc_Values, &cycle.Pc_Values, &cycle.Tr_Values, &cycle.Pr_Values})
        values->reserve(kSterilizer_Sample_Limit);

    Sample_Store store(cycle);
    int previous = -1;
    int sample_lines = 0;
    bool first_sample = true;
    int n = 0;
    bool in_events = false;
    QString line;
    while (lines.Next(stored) && lines.Line_Start() < found->End) {
        if (in_events) {
            progress.Line(Plain_Length(stored), false);
            if (!Is_Empty_Stored_Line(stored)) ++cycle.Event_Lines;
            continue;
        }
        if (First_Plain_Byte(stored) == '[') {
            in_events = true;  // the section line of the events: the span ends before any other
            continue;
        }
        ++n;
        progress.Line(Plain_Length(stored));
        // One buffer for all the lines: a damaged file of millions of short lines allocates nothing.
        Plain_Text_Into(Read_Part(stored), line, kMax_Stored_Line);
        bool skip = false;
        const auto sample = Sample_Line(line, cycle.File_Kind, skip);
        if (n <= 12) {
            // A header line is read before its samples; the line is taken over unless it is one.
            QString header = sample ? line : std::move(line);
            Read_Header_Line(n, header, layout, cycle);
        }
        if (sample) {
            int time = sample->Time;
            if (cycle.File_Kind == 3) {
                if (first_sample) cycle.First_Sample_Time = time;
            } else {
                time = (cycle.Cycle_Start_Time + sample_lines) % 86400;
            }
            first_sample = false;
            ++sample_lines;
            // A line at the header's start time is stored like any other: after earlier lines it
            // holds a second of its own.
            if (previous < 0) previous = time;
            Fill_Gap(Sample_Gap(previous, time), [&](bool held) { return store.Store(held); });
            previous = time;
            store.Hold(line, sample->Values_At, recorder);
        }
    }
    store.Store(true);
    return cycle.Sample_Count >= 3 ? Read_Outcome::Read : Read_Outcome::No_Usable_Cycle;
}

Read_Outcome Read_Sterilizer_Cycle(const Cycle_Request& request, Sterilizer_Cycle_State& cycle) {
    return Read_Cycle_File(request, Archive_Kind::Sterilizer_Work_Order, cycle, Read_Sterilizer_Bytes);
}

/*
 * Checks the cycle archive files written in an end-to-end run against the cycle the machine ran.
 * Read_Cycle_File reads a file and splits it into numbered sections. It checks their order for the
 * machine kind, the empty lines closing each block, and the work-order and result headers. The
 * per-kind checks then compare samples and events with the expected cycle, using tolerances that
 * match the decimals written. Every check appends a readable problem to a list, and each public
 * function returns that list, empty when the file matches.
 */
#include "archive_check.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QProcess>
#include <cmath>

#include <gtest/gtest.h>

#include "core/archive/archive_reader.h"
#include "core/common/strings.h"

namespace {

// Writing one decimal can move a value by up to 0.05; the extra 0.001 absorbs binary rounding of
// the compared values.
constexpr double kTemperature_Tolerance = 0.051;  // one decimal as written
constexpr double kPressure_Tolerance = 0.0051;    // two decimals as written

// Sections lists the section numbers in file order, and Header_Lines counts the header lines
// opening the first section. Code_Position and Result_Position are the 1-based header lines
// holding the work order and the result.
struct Layout {
    QList<int> Sections;  // after an optional 028
    int Header_Lines = 0;
    int Empty_Lines = 1;  // closing the data section
    int Code_Position = 7;
    int Result_Position = 10;
};

// A PCD file has the single section 050 with 9 header lines and two closing empty lines; the other
// kinds close their first section with one. A kind outside the switch gets an empty layout.
Layout Layout_Of(Cycle_Kind kind) {
    switch (kind) {
        case Cycle_Kind::PCD_Sterilizer: return {{50}, 9, 2, 5, 8};
        case Cycle_Kind::Panel_Sterilizer: return {{51, 52}, 12, 1, 7, 10};
        case Cycle_Kind::Washer: return {{53, 54, 55}, 16, 1, 7, 10};
        case Cycle_Kind::QD_Sterilizer: return {{100, 101}, 12, 1, 7, 10};
    }
    return {};
}

// A cycle file split into its sections, with the problems of its frame.
struct Read_File {
    QList<Archive_Section> Sections;
    QStringList Problems;
};

// A file that cannot be read, or whose sections do not match the layout, comes back with no
// sections, which is how callers know to stop.
Read_File Read_Cycle_File(Cycle_Kind kind, const QString& path, const QString& code, bool ok) {
    Read_File file;
    QStringList lines;
    QString error;
    if (!Read_Archive_Lines(path, lines, error)) {
        file.Problems << QStringLiteral("cannot read %1: %2").arg(path, error);
        return file;
    }
    qsizetype first = 0;
    while (first < lines.size() && Section_Number(lines[first]) < 0) ++first;
    if (first > 0) file.Problems << QStringLiteral("%1 lines before the first section").arg(first);
    // Every line with a section number opens a section, which Section_At gathers from that line.
    for (qsizetype i = first; i < lines.size(); ++i)
        if (Section_Number(lines[i]) >= 0) file.Sections << Section_At(lines, i);

    const Layout layout = Layout_Of(kind);
    QList<int> numbers;
    for (const Archive_Section& section : file.Sections) numbers << section.Number;
    QList<int> expected = layout.Sections;
    // 028 may only come first and never in a washer file: 28, 51, 52 passes as a panel cycle,
    // while 28, 53, 54, 55 fails.
    if (numbers.value(0) == 28 && kind != Cycle_Kind::Washer) expected.prepend(28);
    if (numbers != expected) {
        QStringList found;
        for (int n : numbers) found << QString::number(n);
        file.Problems << QStringLiteral("sections %1, expected one cycle").arg(found.join(u' '));
        // Clearing the sections makes callers return the problems before they index any section.
        file.Sections.clear();
        return file;
    }
    if (expected.value(0) == 28) {
        // Taking 028 off leaves the data section at index 0 for every later step.
        const Archive_Section set_section = file.Sections.takeFirst();
        if (!set_section.Lines.value(0).startsWith(QLatin1String("01")))
            file.Problems << QStringLiteral("section 028 without its instrument-set line");
    }

    // Every block ends with its empty lines, and no empty line stands inside one.
    for (qsizetype s = 0; s < file.Sections.size(); ++s) {
        const Archive_Section& section = file.Sections[s];
        int closing = section.Number == layout.Sections.value(0) ? layout.Empty_Lines : 1;
        if (section.Number == 101) closing = 0;
        const qsizetype body = section.Lines.size() - closing;
        for (qsizetype k = 0; k < section.Lines.size(); ++k) {
            const bool empty = section.Lines[k].isEmpty();
            // A line must be empty exactly when it lies past the body. The first line that breaks
            // this is reported, and the section's check stops.
            if (empty != (k >= body)) {
                file.Problems << QStringLiteral("section %1: line %2 %3").arg(section.Number).arg(k + 1).arg(
                                     empty ? QStringLiteral("is empty inside the block")
                                           : QStringLiteral("should be the empty line closing the block"));
                break;
            }
        }
    }
    const Archive_Section& data = file.Sections[0];
    // There are too few lines for the header and the closing lines.
    if (data.Lines.size() < layout.Header_Lines + layout.Empty_Lines)
        file.Problems << QStringLiteral("section %1 holds only %2 lines").arg(data.Number).arg(data.Lines.size());
    // An absent header is an empty optional, which never equals the code, so it is reported too.
    if (Header_Value(data, layout.Code_Position) != code)
        file.Problems << QStringLiteral("header %1 names work order \"%2\", expected %3")
                             .arg(layout.Code_Position)
                             .arg(Header_Value(data, layout.Code_Position).value_or(QString()), code);
    const QString result = Header_Value(data, layout.Result_Position).value_or(QString());
    // The result header starts with "1 - " for a cycle that ended well and "0 - " for a failed
    // one.
    if (!result.startsWith(ok ? QLatin1String("1 - ") : QLatin1String("0 - ")))
        file.Problems << QStringLiteral("result \"%1\" for a cycle that ended %2")
                             .arg(result, ok ? QStringLiteral("OK") : QStringLiteral("failed"));
    return file;
}

// The lines of the data section after its header lines and before its closing empty lines.
QStringList Body(const Archive_Section& section, int header_lines, int empty_lines) {
    // A section shorter than its header and closing lines gives an empty body rather than a
    // negative count.
    const qsizetype count = section.Lines.size() - header_lines - empty_lines;
    return count > 0 ? section.Lines.mid(header_lines, count) : QStringList();
}

QDateTime Header_Start(const Archive_Section& data) {
    const QDate date = QDate::fromString(Header_Value(data, 3).value_or(QString()), QStringLiteral("ddMMyy"));
    const QTime time = QTime::fromString(Header_Value(data, 4).value_or(QString()), QStringLiteral("HHmmss"));
    // Two-digit years are of this century.
    return QDateTime(date.isValid() ? date.addYears(100) : date, time, Qt::UTC);
}

QString Clock(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

std::optional<double> Number(const QString& text) {
    bool ok = false;
    // Comma_To_Dot lets a value written with a decimal comma parse. Text that still fails to parse
    // becomes nullopt and is reported as a mismatch.
    const double value = Comma_To_Dot(text).toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Compares the values of a sample line, from field `first`, with `expected` (value, tolerance).
void Compare_Values(const QStringList& fields, int first, const QList<std::pair<double, double>>& expected,
                    const QString& where, QStringList& problems) {
    // Stops at the first value off by more than its tolerance, so a line gives at most one
    // problem. Against 121.0 with 0.051, "121.04" passes and "121.1" fails. A missing field reads
    // empty, fails to parse and is reported.
    for (qsizetype k = 0; k < expected.size(); ++k) {
        const auto value = Number(fields.value(first + k));
        if (!value || std::abs(*value - expected[k].first) > expected[k].second) {
            problems << QStringLiteral("%1: value %2 is \"%3\", the machine had %4")
                            .arg(where)
                            .arg(k + 1)
                            .arg(fields.value(first + k))
                            .arg(expected[k].first);
            return;
        }
    }
}

// "CCCC-text: hh:mm:ss ..." gives the code and the time of day.
std::pair<int, QString> Event_Of(const QString& line) {
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    // The code is the first four characters and the time the eight after the first ": ", so
    // "0012-Door: 10:15:30 open" gives 12 and "10:15:30". With no ": " the time is empty and never
    // matches.
    return {line.left(4).toInt(), colon < 0 ? QString() : line.mid(colon + 2, 8)};
}

void Compare_Events(const QStringList& lines, const QList<std::pair<int, qint64>>& expected, const QDateTime& start,
                    const QString& section, QStringList& problems) {
    // The counts must agree before lines are paired by position.
    if (lines.size() != expected.size()) {
        problems << QStringLiteral("section %1 holds %2 events, the machine logged %3")
                        .arg(section)
                        .arg(lines.size())
                        .arg(expected.size());
        return;
    }
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const auto [code, time] = Event_Of(lines[k]);
        // Expected times are seconds after the cycle start, turned into a time of day from the
        // header start.
        const QString expected_time = Clock(start.addSecs(expected[k].second));
        if (code != expected[k].first || time != expected_time) {
            problems << QStringLiteral("section %1 event %2 is \"%3\", the machine logged code %4 at %5")
                            .arg(section)
                            .arg(k + 1)
                            .arg(lines[k])
                            .arg(expected[k].first)
                            .arg(expected_time);
            return;
        }
    }
}

QList<std::pair<double, double>> Chamber(const Sterilizer_Live& live) {
    return {{live.Chamber_Temp, kTemperature_Tolerance}, {live.Chamber_Pressure, kPressure_Tolerance}};
}

void Check_Panel_Samples(const QStringList& body, const Sterilizer_Cycle& expected, QStringList& problems) {
    if (body.size() != static_cast<qsizetype>(expected.Samples.size())) {
        problems << QStringLiteral("section 051 holds %1 samples, the machine ran %2")
                        .arg(body.size())
                        .arg(expected.Samples.size());
        return;
    }
    // Each sample line must be "01" followed by four values: chamber temperature and pressure,
    // then the recorder's. The first bad sample ends the check.
    for (qsizetype n = 0; n < body.size(); ++n) {
        const QStringList fields = body[n].split(u' ');
        const Sterilizer_Live& live = expected.Samples[static_cast<size_t>(n)];
        if (fields.value(0) != QLatin1String("01") || fields.size() != 5) {
            problems << QStringLiteral("section 051 sample %1 is \"%2\"").arg(n + 1).arg(body[n]);
            return;
        }
        QList<std::pair<double, double>> values = Chamber(live);
        values << std::make_pair(live.Recorder_Temp, kTemperature_Tolerance)
               << std::make_pair(live.Recorder_Pressure, kPressure_Tolerance);
        const qsizetype before = problems.size();
        Compare_Values(fields, 1, values, QStringLiteral("section 051 sample %1").arg(n + 1), problems);
        // A longer problem list means Compare_Values found a mismatch, which ends the check.
        if (problems.size() > before) return;
    }
}

// The controller of a PCD sterilizer logs a record at every change of phase and when its alarm rises.
QList<std::pair<int, qint64>> PCD_Phase_Records(const Sterilizer_Cycle& cycle) {
    QList<std::pair<int, qint64>> records;
    // Phase starts at -1, so the first sample always yields a record. The sample index serves as
    // the second, so phases 0, 0, 1 with the alarm rising at the third sample give (10, 0), (11,
    // 2) and (55, 2).
    int phase = -1;
    bool alarm = false;
    for (size_t n = 0; n < cycle.Samples.size(); ++n) {
        const Sterilizer_Live& live = cycle.Samples[n];
        if (live.Phase != phase) records << std::make_pair(10 + live.Phase, static_cast<qint64>(n));
        if (live.Alarm && !alarm) records << std::make_pair(55, static_cast<qint64>(n));
        phase = live.Phase;
        alarm = live.Alarm;
    }
    return records;
}

void Check_PCD_Body(const QStringList& body, const Sterilizer_Cycle& expected, const QDateTime& start,
                    QStringList& problems) {
    qsizetype sample = 0;
    QStringList phase_lines;
    for (const QString& line : body) {
        const QStringList fields = line.split(u' ');
        const int type = fields.value(0).toInt();
        if (fields.value(0) == QLatin1String("01")) {
            // Samples past the expected ones, or with a field count other than 3, are counted but
            // not compared; lines of other types are skipped.
            if (sample < static_cast<qsizetype>(expected.Samples.size()) && fields.size() == 3) {
                const qsizetype before = problems.size();
                Compare_Values(fields, 1, Chamber(expected.Samples[static_cast<size_t>(sample)]),
                               QStringLiteral("section 050 sample %1").arg(sample + 1), problems);
                if (problems.size() > before) return;
            }
            ++sample;
        } else if ((type >= 10 && type <= 17) || type == 55) {
            phase_lines << line;
        }
    }
    if (sample != static_cast<qsizetype>(expected.Samples.size()))
        problems << QStringLiteral("section 050 holds %1 samples, the machine ran %2").arg(sample).arg(expected.Samples.size());
    QStringList expected_lines;
    for (const auto& [type, second] : PCD_Phase_Records(expected))
        expected_lines << QStringLiteral("%1 %2").arg(type, 2, 10, QChar(u'0')).arg(start.addSecs(second).toString(QStringLiteral("HHmmss")));
    if (phase_lines != expected_lines)
        problems << QStringLiteral("section 050 phase records \"%1\", the machine logged \"%2\"")
                        .arg(phase_lines.join(QStringLiteral(" | ")), expected_lines.join(QStringLiteral(" | ")));
}

QList<std::pair<int, qint64>> Sterilizer_Events(const Sterilizer_Cycle& cycle) {
    QList<std::pair<int, qint64>> events;
    // Event times become seconds after the cycle start, which is the form Compare_Events takes.
    for (const Sterilizer_Event& event : cycle.Events) events << std::make_pair(event.Code, cycle.Start.secsTo(event.Time));
    return events;
}

}  // namespace

QStringList Check_Sterilizer_File(Cycle_Kind kind, const QString& path, const QString& code,
                                  const Sterilizer_Cycle& expected) {
    Read_File file = Read_Cycle_File(kind, path, code, expected.Ok);
    if (file.Sections.isEmpty()) return file.Problems;
    const Layout layout = Layout_Of(kind);
    const Archive_Section& data = file.Sections[0];
    const QDateTime start = Header_Start(data);
    if (!start.isValid()) file.Problems << QStringLiteral("no valid start date and time in the header");
    const QStringList body = Body(data, layout.Header_Lines, layout.Empty_Lines);
    // Panel files are checked sample by sample and against their events in 052, and PCD files
    // through their mixed body. Other kinds get only the frame and the start time.
    if (kind == Cycle_Kind::Panel_Sterilizer) {
        Check_Panel_Samples(body, expected, file.Problems);
        // value(1) gives an empty section when there is none, so a missing 052 reads as zero
        // events.
        Compare_Events(Body(file.Sections.value(1), 0, 1), Sterilizer_Events(expected), start, QStringLiteral("052"),
                       file.Problems);
    } else if (kind == Cycle_Kind::PCD_Sterilizer) {
        Check_PCD_Body(body, expected, start, file.Problems);
    }
    return file.Problems;
}

QStringList Check_Washer_File(const QString& path, const QString& code, const Washer_Cycle& expected) {
    Read_File file = Read_Cycle_File(Cycle_Kind::Washer, path, code, expected.Ok);
    if (file.Sections.isEmpty()) return file.Problems;
    const Archive_Section& data = file.Sections[0];
    const QDateTime start = Header_Start(data);
    // 16 header lines and one closing line, as in the washer layout.
    const QStringList body = Body(data, 16, 1);
    if (body.size() != static_cast<qsizetype>(expected.Samples.size())) {
        file.Problems << QStringLiteral("section 053 holds %1 samples, the machine ran %2")
                             .arg(body.size())
                             .arg(expected.Samples.size());
    } else {
        for (qsizetype n = 0; n < body.size(); ++n) {
            const QStringList fields = body[n].split(u' ');
            const Washer_Live& live = expected.Samples[static_cast<size_t>(n)];
            const QString where = QStringLiteral("section 053 sample %1").arg(n + 1);
            // Sample n is expected n seconds after the start, so its second field must read that
            // time of day.
            if (fields.value(0) != QLatin1String("01") || fields.value(1) != Clock(start.addSecs(n))) {
                file.Problems << QStringLiteral("%1 is \"%2\", expected at %3").arg(where, body[n], Clock(start.addSecs(n)));
                break;
            }
            const qsizetype before = file.Problems.size();
            Compare_Values(fields, 2,
                           {{live.Tank_Temp, kTemperature_Tolerance},
                            {live.Drying_Temp, kTemperature_Tolerance},
                            {live.Boiler_Temp, kTemperature_Tolerance},
                            {live.Recorder_Temp, kTemperature_Tolerance}},
                           where, file.Problems);
            if (file.Problems.size() > before) break;
        }
    }
    QList<std::pair<int, qint64>> events;
    for (const Washer_Event& event : expected.Events) events << std::make_pair(event.Code, expected.Start.secsTo(event.Time));
    Compare_Events(Body(file.Sections.value(1), 0, 1), events, start, QStringLiteral("054"), file.Problems);
    // Section 055 is checked only by its number of steps.
    const qsizetype steps = Body(file.Sections.value(2), 0, 1).size();
    if (steps != static_cast<qsizetype>(expected.Steps.size()))
        file.Problems << QStringLiteral("section 055 holds %1 steps, the program has %2").arg(steps).arg(expected.Steps.size());
    return file.Problems;
}

// base_name is compared with the work-order header. Beyond the frame, a non-empty body in section
// 100 is the only other requirement.
QStringList Check_QD_File(const QString& path, const QString& base_name, bool ok) {
    Read_File file = Read_Cycle_File(Cycle_Kind::QD_Sterilizer, path, base_name, ok);
    if (!file.Sections.isEmpty() && Body(file.Sections[0], 12, 1).isEmpty())
        file.Problems << QStringLiteral("section 100 holds no samples");
    return file.Problems;
}

QStringList Check_Machine_Header(Cycle_Kind kind, const QString& path, const QString& factory_number) {
    QStringList lines;
    QString error;
    if (!Read_Archive_Lines(path, lines, error)) return {QStringLiteral("cannot read %1: %2").arg(path, error)};
    const Layout layout = Layout_Of(kind);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (Section_Number(lines[i]) != layout.Sections.value(0)) continue;
        const Archive_Section data = Section_At(lines, i);
        QStringList problems;
        const QString factory = Header_Value(data, 1).value_or(QString());
        if (factory != factory_number)
            problems << QStringLiteral("factory number \"%1\", the settings give \"%2\"").arg(factory, factory_number);
        // A program or temperature the settings do not know for that factory number reads "???".
        for (int k = 1; k <= layout.Header_Lines; ++k)
            if (Header_Value(data, k).value_or(QString()).contains(QLatin1String("???")))
                problems << QStringLiteral("header line %1 is \"%2\"").arg(k).arg(data.Lines.value(k - 1));
        return problems;
    }
    return {QStringLiteral("no section %1").arg(layout.Sections.value(0))};
}

QList<int> File_Sections(const QString& path) {
    QStringList lines;
    QString error;
    QList<int> numbers;
    // An unreadable file gives the same empty list as a file without sections.
    if (!Read_Archive_Lines(path, lines, error)) return numbers;
    for (const QString& line : lines)
        if (const int n = Section_Number(line); n >= 0) numbers << n;
    return numbers;
}

// Runs the program at the VORANDEL_CYCLE path on the file and parses its standard output as JSON.
// A run past 60 seconds fails the test but still returns what was printed, and output that is not
// a JSON object gives an empty object.
QJsonObject Cycle_Tool_Json(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral(VORANDEL_CYCLE), {path});
    EXPECT_TRUE(tool.waitForFinished(60000)) << path.toStdString();
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}

#pragma once
// What the two file analyses share: the run's state they write to, the criteria tests, the job
// row, and the header fields both kinds of cycle file write alike.

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/archive/archive_line_reader.h"
#include "core/common/archive_dates.h"
#include "core/stats/statistics_run.h"

// The state of one run that every file analysis reads and adds to. The reader is kept from file
// to file so its block buffer is made once.
struct Analysis_Context {
    Analysis_Context(Statistics_Family family, const Statistics_Criteria& criteria, Statistics_Tables& tables,
                     QList<Job_Row>& jobs, Statistics_Sink& sink);

    Statistics_Family Family;
    const Statistics_Criteria& Criteria;
    Statistics_Tables& Tables;
    QList<Job_Row>& Jobs;
    Statistics_Sink& Sink;
    Archive_Line_Reader Reader;
    // Texts of the current language, taken once per run.
    QString Ok_Text;      // Text 331
    QString Failed_Text;  // Text 332
    QString Product_Text; // Text 35.5
    QString Water_Text;   // Text 502.5
};

// Result of a header read when the file holds no data section of its kind.
inline const QString kNo_Data = QStringLiteral("No Data");

// The criteria shared by both families.
bool Meets_Common_Criteria(const Statistics_Criteria& criteria, const QString& machine, const QString& cycle_name,
                           int32_t result, const QString& operator_name, const QDate& cycle_date,
                           const QString& ok_text, const QString& failed_text);

// Adds the job row to the context and hands it to the sink.
void Add_Job_Row(Analysis_Context& context, Job_Row row);

// A cycle line's value (the text after the line's locating colon): the number before its first
// "-" and the trimmed name after it; without a "-", or with nothing after it, the name "N." and
// the number.
struct Cycle_Line_Value {
    int16_t Number = 0;
    QString Name;
};
Cycle_Line_Value Read_Cycle_Line(const QString& after_colon);

// Hands header lines 1 to `last` after a data section line to `each`, stopping early at a line
// that begins with "[" (read and not used). "" when read, kNo_Data when the section line was the
// file's last line, else the failure of a read.
QString Read_Header_Lines(Archive_Line_Reader& reader, int last,
                          const std::function<void(int position, const QString& line)>& each);

// The alarm text of an event line: from its sixth character up to the character before the colon
// at `colon`; "???" when there is no such colon or it stands before the sixth character.
QString Alarm_Text(const QString& line, qsizetype colon);

// The numeric value of a text rounded to the nearest whole number, halves to even; nothing
// outside the 32-bit range.
std::optional<int32_t> Whole_Value(const QString& text);

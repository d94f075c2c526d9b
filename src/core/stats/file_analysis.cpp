#include "core/stats/file_analysis.h"

#include <cmath>

#include "core/common/numbers.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/common/archive_dates.h"

namespace {

bool Contains_Ignoring_Case(const QString& text, const QString& part) {
    return text.toUpper().contains(part.toUpper());
}

}  // namespace

Analysis_Context::Analysis_Context(Statistics_Family family, const Statistics_Criteria& criteria,
                                   Statistics_Tables& tables, QList<Job_Row>& jobs, Statistics_Sink& sink)
    : Family(family),
      Criteria(criteria),
      Tables(tables),
      Jobs(jobs),
      Sink(sink),
      Ok_Text(Get_Text(331)),
      Failed_Text(Get_Text(332)),
      Product_Text(Get_Text(35.5)),
      Water_Text(Get_Text(502.5)) {}

bool Meets_Common_Criteria(const Statistics_Criteria& criteria, const QString& machine, const QString& cycle_name,
                           int32_t result, const QString& operator_name, const QDate& cycle_date,
                           const QString& ok_text, const QString& failed_text) {
    if (!criteria.Machine.isEmpty() && machine != criteria.Machine) return false;
    if (!criteria.Cycle.isEmpty() && !Contains_Ignoring_Case(cycle_name, criteria.Cycle)) return false;
    if (criteria.Result == ok_text && result != 1) return false;
    if (criteria.Result == failed_text && result != 2) return false;
    if (!criteria.Operator.isEmpty() && !Contains_Ignoring_Case(operator_name, criteria.Operator)) return false;
    if (criteria.From && cycle_date < *criteria.From) return false;
    if (criteria.To && cycle_date > *criteria.To) return false;
    return true;
}

void Add_Job_Row(Analysis_Context& context, Job_Row row) {
    context.Jobs << row;
    context.Sink.Job_Found(context.Jobs.constLast());
}

Cycle_Line_Value Read_Cycle_Line(const QString& after_colon) {
    Cycle_Line_Value value;
    const qsizetype dash = after_colon.indexOf(u'-');
    const QString number_text = dash >= 0 ? after_colon.left(dash) : after_colon;
    value.Number = Text_To_Integer(number_text).value_or(0);
    if (dash >= 0) value.Name = Trim_Blanks(after_colon.mid(dash + 1));
    if (value.Name.isEmpty()) value.Name = QStringLiteral("N.") + QString::number(value.Number);
    return value;
}

QString Read_Header_Lines(Archive_Line_Reader& reader, int last,
                          const std::function<void(int position, const QString& line)>& each) {
    QByteArrayView stored;
    for (int position = 1; position <= last; ++position) {
        if (!reader.Next(stored)) {
            if (reader.Failed()) return reader.Error();
            return position == 1 ? kNo_Data : QString();
        }
        const QString line = Plain_Line(stored);
        if (line.startsWith(u'[')) break;
        each(position, line);
    }
    return QString();
}

QString Alarm_Text(const QString& line, qsizetype colon) {
    if (colon < 5) return QStringLiteral("???");
    return line.mid(5, colon - 5);
}

std::optional<int32_t> Whole_Value(const QString& text) { return To_Long(Text_Value(text)); }

#include "core/stats/statistics_run.h"

#include <algorithm>
#include <limits>

#include "core/common/archive_dates.h"
#include "core/common/native_paths.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/stats/archive_walk.h"
#include "core/stats/file_analysis.h"
#include "core/stats/sterilization_analysis.h"
#include "core/stats/washing_analysis.h"

namespace {

// A number in a message, as the system writes one: a blank where a sign would stand.
QString Message_Number(int64_t n) { return n < 0 ? QString::number(n) : u' ' + QString::number(n); }

QString Failure_Line(const QString& what, const QString& failure) { return what + QStringLiteral(" (") + failure + u')'; }

// Shows the first failure of a run at once; later ones are told together at the end, so a lost
// share gives two boxes and not one per file. The trace log gets every one.
class Failure_Notices {
public:
    void Failed(const QString& what, const QString& failure) {
        const QString line = Failure_Line(what, failure);
        TraceLog(QStringLiteral("Statistics - not read: ") + line);
        if (count_++ == 0) {
            Show_Message(line, Icon_Critical);
        } else if (later_.size() < kNamed_Later_Failures) {
            later_ << line;
        }
    }
    void Finish() const {
        if (count_ > 1) Show_Message(Later_Failures_Text(later_, count_ - 1), Icon_Critical);
    }
    int64_t Count() const { return count_; }

private:
    int64_t count_ = 0;
    QStringList later_;
};

}  // namespace

QString Later_Failures_Text(const QStringList& named, int64_t count) {
    QString text = Get_Text(616) + Message_Number(count);
    for (const QString& line : named) text += u'\n' + line;
    if (count > named.size())
        text += u'\n' + Get_Text(616.5).replace(QLatin1String("%s"), QString::number(count - named.size()));
    return text;
}

Progress_Bar_Position Progress_Bar_At(int64_t value, int64_t maximum) {
    constexpr int64_t kBar_Top = std::numeric_limits<int>::max();
    maximum = std::max<int64_t>(maximum, 1);
    value = std::clamp<int64_t>(value, 0, maximum);
    // Both scaled alike only past the bar's own range, so the bar still ends full.
    const int64_t divisor = (maximum - 1) / kBar_Top + 1;
    return {static_cast<int>(value / divisor), static_cast<int>(maximum / divisor)};
}

QStringList Job_Row::Cells(Statistics_Family family, QChar date_separator) const {
    QStringList cells{Code, Long_Date_Text(Date, date_separator), Cycle, Folder};
    if (family == Statistics_Family::Sterilizers) cells << Kind_Word;
    return cells;
}

int32_t Statistics_Results::Work_Orders() const {
    return Jobs.isEmpty() ? 1 : static_cast<int32_t>(std::min<qsizetype>(Jobs.size(), INT32_MAX));
}

QList<Statistics_Grid> Statistics_Grids(Statistics_Family family, Statistics_Tables& tables, int32_t work_orders) {
    QList<Statistics_Grid> grids;
    for (const Statistics_Grid_Kind kind : Statistics_Grid_Kinds(family)) {
        Statistics_Table& table = kind == Statistics_Grid_Kind::Cycles    ? tables.Cycles
                                  : kind == Statistics_Grid_Kind::Alarms  ? tables.Alarms
                                  : kind == Statistics_Grid_Kind::Results ? tables.Results
                                                                          : tables.Consumptions;
        Sort_Statistics(table);
        Statistics_Grid grid = Init_Statistics_Grid(kind, family);
        Fill_Statistics_Grid(table, grid, work_orders);
        if (const int column = Group_Order_Column(kind); column >= 0) Sort_Grid_Groups(grid, column);
        if (kind == Statistics_Grid_Kind::Consumptions) Add_Unit_Suffixes(grid);
        grids << grid;
    }
    return grids;
}

Statistics_Results Run_Statistics(Statistics_Family family, const QString& root, const Statistics_Criteria& criteria,
                                  Statistics_Sink& sink, const std::atomic_bool& stop) {
    Statistics_Results results;
    const QByteArray root_path = Native_Path(root);
    sink.Status(QStringLiteral("Enumering files..."));
    results.Files_Count = Count_Files(family, root_path, criteria.Sub_Folders);
    const int64_t maximum = std::max<int64_t>(results.Files_Count, 1);
    sink.Progress(0, maximum);

    Analysis_Context context(family, criteria, results.Tables, results.Jobs, sink);
    context.Reader.Set_Going_On([&] {
        sink.Reading_On();
        return !stop.load(std::memory_order_relaxed);
    });
    Failure_Notices failures;
    Scan_Handlers handlers;
    handlers.Stopped = [&] { return stop.load(std::memory_order_relaxed); };
    handlers.Entry_Handled = [&] { sink.Entry_Handled(); };
    handlers.Sub_Folders_Bounded = [] {
        Show_Message(QStringLiteral("Warning - ONLY ") + Message_Number(kMax_Sub_Folders) +
                         QStringLiteral(" SUB FOLDERS ARE ALLOWED ..."),
                     48);
    };
    handlers.Listing_Failed = [&](const QByteArray& folder, const QString& failure) {
        failures.Failed(Path_Text(folder), failure);
    };
    handlers.Archive_File = [&](const QByteArray& folder_bytes, const QByteArray& name_bytes) {
        const QString name = Path_Text(name_bytes);
        const QString folder = Path_Text(folder_bytes);
        ++results.Files_Analysed;
        sink.Progress(std::min(results.Files_Analysed, maximum), maximum);
        sink.Status(QStringLiteral("Analizing file ") + QString::number(results.Files_Analysed) + u'/' +
                    QString::number(results.Files_Count) + QStringLiteral(" '") + name + u'\'');
        const QString failure = family == Statistics_Family::Washers ? Analyze_Washing_File(name, folder, context)
                                                                     : Analyze_Sterilization_File(name, folder, context);
        context.Reader.Close();
        if (!failure.isEmpty()) failures.Failed(folder + u'/' + name, failure);
    };
    Scan_Folder(family, root_path, criteria.Sub_Folders, handlers);
    failures.Finish();
    results.Failures = failures.Count();
    results.Stopped = stop.load();
    results.Grids = Statistics_Grids(family, results.Tables, results.Work_Orders());
    return results;
}

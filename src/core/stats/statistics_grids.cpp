#include "core/stats/statistics_grids.h"

#include <algorithm>

#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"

namespace {

enum class Extra_Cell { None, Percentage, Average };

Extra_Cell Extra_Of(Statistics_Grid_Kind kind) {
    switch (kind) {
        case Statistics_Grid_Kind::Cycles:
        case Statistics_Grid_Kind::Results: return Extra_Cell::Percentage;
        case Statistics_Grid_Kind::Consumptions: return Extra_Cell::Average;
        case Statistics_Grid_Kind::Alarms: break;
    }
    return Extra_Cell::None;
}

void Append_Extra(QStringList& cells, Extra_Cell extra, int64_t number, int32_t work_orders) {
    if (extra == Extra_Cell::None) return;
    if (work_orders <= 0) {
        cells << QStringLiteral("---");
    } else if (extra == Extra_Cell::Percentage) {
        cells << Format_Number(static_cast<double>(number) / work_orders * 100, "0.00");
    } else {
        cells << Format_Number(static_cast<double>(number) / work_orders, "0.0");
    }
}

QString Minutes(double seconds) { return Format_Number(seconds / 60, "0"); }

// `at_hand` is the entry being handled when the group closes: its Key3 decides the empty cell.
Grid_Row Total_Row(const Statistics_Grid& grid, const QString& group_key, const Statistics_Entry& at_hand, int64_t sum,
                   int32_t work_orders) {
    Grid_Row row{Grid_Row_Kind::Total, {group_key, Total_Word()}};
    if (!at_hand.Key3.isEmpty()) row.Cells << QString();
    if (grid.Kind == Statistics_Grid_Kind::Cycles) row.Cells << QString() << QString() << QString();
    row.Cells << QString::number(sum);
    Append_Extra(row.Cells, Extra_Of(grid.Kind), sum, work_orders);
    return row;
}

// The number a total row's cell begins with, the program's decimal separator read as the point.
double Shown_Number(const QString& cell) {
    QString text = cell;
    if (Decimal_Separator() != QStringLiteral(".")) text.replace(Decimal_Separator(), QStringLiteral("."));
    return Text_Value(text);
}

Grid_Column Column(double text, int width, bool right = false) { return {Get_Text(text), width, right}; }
Grid_Column Column(const char* text, int width, bool right = false) { return {QString::fromUtf8(text), width, right}; }

}  // namespace

QString Statistics_Grid::Cell(qsizetype row, qsizetype column) const {
    if (row < 0 || row >= Rows.size()) return {};
    return Rows[row].Cells.value(column);
}

QString Total_Word() { return Get_Text(394.5).toUpper(); }

QList<Statistics_Grid_Kind> Statistics_Grid_Kinds(Statistics_Family family) {
    QList<Statistics_Grid_Kind> kinds{Statistics_Grid_Kind::Cycles, Statistics_Grid_Kind::Alarms,
                                      Statistics_Grid_Kind::Results};
    if (family == Statistics_Family::Washers) kinds << Statistics_Grid_Kind::Consumptions;
    return kinds;
}

Statistics_Grid Init_Statistics_Grid(Statistics_Grid_Kind kind, Statistics_Family family) {
    const bool washers = family == Statistics_Family::Washers;
    const Grid_Column machine = washers ? Column(402.5, 0) : Column(323, 0);
    const auto Machine = [&](int width) { return Grid_Column{machine.Header, width, false}; };
    Statistics_Grid grid;
    grid.Kind = kind;
    switch (kind) {
        case Statistics_Grid_Kind::Cycles:
            grid.Columns = {Column(135, 2300), Machine(2000), Column(330.5, 2000), Column("Tmin (min)", 870, true),
                            Column("Tmed (min)", 870, true), Column("Tmax (min)", 870, true), Column("N", 570, true),
                            Column("%", 900, true)};
            break;
        case Statistics_Grid_Kind::Alarms:
            grid.Columns = {Column(412, 2500), Machine(1900), Column("N", 400, true)};
            break;
        case Statistics_Grid_Kind::Results:
            grid.Columns = {Column(washers ? 507 : 330, 1900), Machine(1840), Column("N", 460, true),
                            Column("%", 600, true)};
            break;
        case Statistics_Grid_Kind::Consumptions:
            grid.Columns = {{Get_Text(502.5) + u'/' + Get_Text(35.5), 1600, false}, Machine(1600),
                            Column(394.5, 800, true), Column(529, 800, true)};
            break;
    }
    grid.Rows = {Grid_Row{}};
    return grid;
}

void Fill_Statistics_Grid(const Statistics_Table& table, Statistics_Grid& grid, int32_t work_orders) {
    const std::vector<Statistics_Entry>& entries = table.Entries();
    const Extra_Cell extra = Extra_Of(grid.Kind);
    bool first_row = true;
    int64_t group_sum = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Statistics_Entry& entry = entries[i];
        if (i > 0 && entry.Key1 != entries[i - 1].Key1) {
            grid.Rows << Total_Row(grid, entries[i - 1].Key1, entry, group_sum, work_orders);
            group_sum = 0;
        }
        Grid_Row row{Grid_Row_Kind::Entry, {entry.Key1, entry.Key2}};
        if (!entry.Key3.isEmpty()) row.Cells << entry.Key3;
        if (grid.Kind == Statistics_Grid_Kind::Cycles)
            row.Cells << Minutes(entry.Min_Value) << Minutes(static_cast<double>(entry.Sum_Value) / entry.Count)
                      << Minutes(entry.Max_Value);
        row.Cells << QString::number(entry.Count);
        Append_Extra(row.Cells, extra, entry.Count, work_orders);
        grid.Rows << row;
        if (first_row) {
            grid.Rows.removeAt(0);
            first_row = false;
        }
        group_sum += entry.Count;
    }
    if (!entries.empty()) grid.Rows << Total_Row(grid, entries.back().Key1, entries.back(), group_sum, work_orders);
}

int Group_Order_Column(Statistics_Grid_Kind kind) {
    switch (kind) {
        case Statistics_Grid_Kind::Cycles: return 7;
        case Statistics_Grid_Kind::Alarms:
        case Statistics_Grid_Kind::Results: return 2;
        case Statistics_Grid_Kind::Consumptions: break;
    }
    return -1;
}

void Sort_Grid_Groups(Statistics_Grid& grid, int column) {
    QList<Grid_Row> ordered;
    QList<Grid_Row>& rows = grid.Rows;
    while (!rows.isEmpty()) {
        qsizetype best_start = 0, best_end = -1, group_start = 0;
        double best = 0;
        QString tracked;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QString key = rows[r].Cells.value(0);
            if (key != tracked) {
                group_start = r;
                tracked = key;
            }
            if (rows[r].Kind != Grid_Row_Kind::Total) continue;
            const double number = Shown_Number(rows[r].Cells.value(column));
            if (best_end < 0 || number > best) {
                best = number;
                best_start = group_start;
                best_end = r;
            }
        }
        if (best_end < 0) best_start = best_end = 0;
        for (qsizetype r = best_start; r <= best_end; ++r) ordered << rows[r];
        rows.remove(best_start, best_end - best_start + 1);
    }
    rows = ordered;
}

void Add_Unit_Suffixes(Statistics_Grid& grid) {
    const QString water = Get_Text(502.5);
    const QString product = Get_Text(35.5);
    for (Grid_Row& row : grid.Rows) {
        const QString first = row.Cells.value(0);
        QString unit;
        if (first.contains(water)) {
            unit = QStringLiteral(" l");
        } else if (first.contains(product)) {
            unit = QStringLiteral(" ml");
        } else {
            continue;
        }
        while (row.Cells.size() < 4) row.Cells << QString();
        row.Cells[2] += unit;
        row.Cells[3] += unit;
    }
}

/*
 * Turns the results of a statistics run into report lines, one per job row and then one block per
 * grid. Each grid block has a name line, a header line and one line per row. Line gives every grid
 * row exactly as many fields after its kind as the grid has columns. Field keeps tabs and line
 * ends in cell text from splitting a line, so each line is one tab-joined record.
 */
#include "tools/stats/stats_report.h"

namespace {

// Row kinds Entry and Total get one letter each; Empty, like any other value, falls through to
// "-".
QString Kind_Field(Grid_Row_Kind kind) {
    switch (kind) {
        case Grid_Row_Kind::Entry: return QStringLiteral("E");
        case Grid_Row_Kind::Total: return QStringLiteral("T");
        case Grid_Row_Kind::Empty: break;
    }
    return QStringLiteral("-");
}

// Tabs and line ends inside a cell would break the line apart.
QString Field(QString text) {
    // For example, "a\tb\nc" becomes "a b c".
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// Takes exactly `columns` cells: missing ones become empty fields and extra ones are dropped. With
// 3 columns and cells {"a"} the result is "E\ta\t\t".
QString Line(const QString& kind, const QStringList& cells, qsizetype columns) {
    QStringList fields{kind};
    for (qsizetype c = 0; c < columns; ++c) fields << Field(cells.value(c));
    return fields.join(u'\t');
}

}  // namespace

// Consumptions, and any value not listed, falls through to "Consumi_Grid".
QString Grid_Name(Statistics_Grid_Kind kind) {
    switch (kind) {
        case Statistics_Grid_Kind::Cycles: return QStringLiteral("Cicli_Grid");
        case Statistics_Grid_Kind::Alarms: return QStringLiteral("Allarmi_Grid");
        case Statistics_Grid_Kind::Results: return QStringLiteral("Risultati_Grid");
        case Statistics_Grid_Kind::Consumptions: break;
    }
    return QStringLiteral("Consumi_Grid");
}

QStringList Statistics_Report_Lines(Statistics_Family family, const Statistics_Results& results) {
    QStringList lines;
    for (const Job_Row& row : results.Jobs) {
        const QStringList cells = row.Cells(family);
        // Job rows pass their own cell count, so their lines are as long as the row itself.
        lines << Line(QStringLiteral("J"), cells, cells.size());
    }
    for (const Statistics_Grid& grid : results.Grids) {
        lines << QStringLiteral("G\t") + Grid_Name(grid.Kind);
        QStringList headers;
        for (const Grid_Column& column : grid.Columns) headers << column.Header;
        lines << Line(QStringLiteral("H"), headers, headers.size());
        // Rows are cut or padded to the grid's column count, not to their own cell count.
        for (const Grid_Row& row : grid.Rows) lines << Line(Kind_Field(row.Kind), row.Cells, grid.Columns.size());
    }
    return lines;
}

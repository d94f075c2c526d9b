#include "gui/stats/job_grid_model.h"

#include "core/stats/statistics_criteria.h"

Job_Grid_Model::Job_Grid_Model(Statistics_Family family, QObject* parent)
    : QAbstractTableModel(parent), family_(family), separator_(Locale_Date_Separator()) {}

int Job_Grid_Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(cells_.size()));
}

int Job_Grid_Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (family_ == Statistics_Family::Sterilizers ? 5 : 4);
}

QVariant Job_Grid_Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cells_.value(index.row()).value(index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant Job_Grid_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return headers_.value(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void Job_Grid_Model::Set_Headers(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void Job_Grid_Model::Clear() {
    if (jobs_.isEmpty()) return;
    beginResetModel();
    jobs_.clear();
    cells_.clear();
    endResetModel();
}

void Job_Grid_Model::Append(const QList<Job_Row>& rows) {
    if (rows.isEmpty()) return;
    const int first = static_cast<int>(jobs_.size());
    const int last = first + static_cast<int>(rows.size()) - 1;
    // The empty row becomes the first work order's row.
    if (first == 0) {
        beginResetModel();
    } else {
        beginInsertRows({}, first, last);
    }
    for (const Job_Row& row : rows) {
        jobs_ << row;
        cells_ << row.Cells(family_, separator_);
    }
    if (first == 0) {
        endResetModel();
    } else {
        endInsertRows();
    }
}

QStringList Job_Grid_Model::Cells(int row) const {
    QStringList cells = cells_.value(row - 1);
    while (cells.size() < columnCount()) cells << QString();
    return cells;
}

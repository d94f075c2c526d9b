#pragma once
// The job grid of a statistics window (Commesse_Grid): one row per work order found, its header the
// window's captions, and one empty row while nothing is listed. Rows come in batches during a run,
// so a large archive costs one insertion per batch and not one per work order.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "core/stats/statistics_run.h"

class Job_Grid_Model final : public QAbstractTableModel {
public:
    Job_Grid_Model(Statistics_Family family, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Set_Headers(const QStringList& headers);
    // Back to the header row and one empty row.
    void Clear();
    void Append(const QList<Job_Row>& rows);

    // The work orders listed (none while the grid shows its empty row).
    const QList<Job_Row>& Jobs() const { return jobs_; }
    // The cells of a data row from 1 ("" cells for the empty row).
    QStringList Cells(int row) const;

private:
    Statistics_Family family_;
    QChar separator_;
    QStringList headers_;
    QList<Job_Row> jobs_;
    QList<QStringList> cells_;
};

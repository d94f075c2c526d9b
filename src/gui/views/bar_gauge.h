#pragma once
// BarGauge: a thin horizontal bar filled from its left edge in proportion to a value between a
// minimum and a maximum, the fill drawn with a picture (stretched over the filled part) or, without
// one, in plain dark blue. A value outside the range is drawn at the nearer end; a range whose two
// ends are equal draws no fill.

#include <QPixmap>
#include <QWidget>

class BarGauge : public QWidget {
    Q_OBJECT
public:
    explicit BarGauge(QWidget* parent = nullptr);

    double min_value() const { return min_; }
    double max_value() const { return max_; }
    double current_value() const { return current_; }
    QString fill_picture_filename() const { return picture_file_; }
    void set_min_value(double value);
    void set_max_value(double value);
    void set_current_value(double value);
    // A file that cannot be read leaves the bar with the plain fill.
    void set_fill_picture_filename(const QString& path);

    // The filled share of the bar, 0 to 1.
    double Fill_Fraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double min_ = 0;
    double max_ = 100;
    double current_ = 0;
    QString picture_file_;
    QPixmap picture_;
};

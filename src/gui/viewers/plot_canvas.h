#pragma once
// A QCustomPlot drawn from a Plot_Model: value axes stacked at the left in their colours, the time
// axis as time of day, the curves and the reference mark. The window keeps one; every printed page
// makes its own.

#include <qcustomplot.h>

#include "gui/viewers/plot_model.h"

// How a canvas looks: on screen, or on paper at 96 units per inch with fonts sized in those units
// (so that a scaled painter scales them once) and a legend row above the curves.
struct Plot_Look {
    bool Paper = false;
    double Font_Points = 8;
    double Curve_Width = 1.5;  // units of the canvas
};

class Plot_Canvas : public QCustomPlot {
    Q_OBJECT
public:
    explicit Plot_Canvas(const Plot_Look& look, QWidget* parent = nullptr);

    // Replaces everything shown by the model, the time axis over `time` (seconds from the start).
    void Draw(const Plot_Model& model, Plot_Range time);
    // Lays the canvas out at `size` (its own size when empty) and fits the tick steps to the room the
    // axes then get, so that no two labels overlap.
    void Settle(QSize size = QSize());
    // The room for the vertical axes, in twips (0: what their labels need).
    void Set_Axis_Room(int twips);
    // Draws from the event loop, unless something draws the canvas before then: a long cycle takes
    // a while to draw, and a window being opened is resized and laid out in several steps.
    void Replot_Later();

    QCPAxis* Time_Axis() const { return axisRect()->axis(QCPAxis::atBottom); }
    // The visible value axes, innermost first.
    QList<QCPAxis*> Value_Axes() const;
    // The time axis' labels are turned upright when they stand too close for reading across.
    bool Time_Labels_Upright() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont Look_Font(bool bold = false) const;
    void Style_Axis(QCPAxis* axis, const QColor& colour) const;
    void Fit_Ticks();

    Plot_Look look_;
    int axis_room_twips_ = 0;
    bool replot_pending_ = false;
};

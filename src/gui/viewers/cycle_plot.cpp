#include "gui/viewers/cycle_plot.h"

#include "gui/viewers/plot_canvas.h"

#include <QPrinter>
#include <QResizeEvent>

CyclePlot::CyclePlot(QWidget* parent) : QWidget(parent), canvas_(new Plot_Canvas(Plot_Look{}, this)) {
    canvas_->setBackground(palette().brush(QPalette::Button));
    canvas_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    canvas_->axisRect()->setRangeDrag(Qt::Horizontal);
    canvas_->axisRect()->setRangeZoom(Qt::Horizontal);
    canvas_->axisRect()->setRangeDragAxes(canvas_->Time_Axis(), nullptr);
    canvas_->axisRect()->setRangeZoomAxes(canvas_->Time_Axis(), nullptr);
    connect(canvas_->Time_Axis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &CyclePlot::Time_Shown);
    connect(canvas_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
        model_.Show_Time(model_.Time_Extent().Minimum, model_.Time_Extent().Maximum);
        Changed();
    });
    Refresh();
}

CyclePlot::~CyclePlot() = default;

void CyclePlot::Clear_Plot() {
    model_.Clear_Plot();
    Changed();
}

int CyclePlot::Set_Series_Data(int series, long long count, std::span<const float> values, double first_second,
                               double seconds_per_sample) {
    const int result = model_.Set_Series_Data(series, count, values, first_second, seconds_per_sample);
    Changed();
    return result;
}

int CyclePlot::Set_Series_Color(int series, std::uint32_t bgr, int pattern) {
    const int result = model_.Set_Series_Color(series, bgr, pattern);
    Changed();
    return result;
}

int CyclePlot::Set_Axis_Range(int series, double minimum, double maximum) {
    const int result = model_.Set_Axis_Range(series, minimum, maximum);
    Changed();
    return result;
}

int CyclePlot::Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                              int second_series) {
    const int result = model_.Set_Value_Axis(unit, step, format, bgr, series, second_series);
    Changed();
    return result;
}

int CyclePlot::Set_Time_Axis(const QString& title, int tick_seconds, const QString& format, std::uint32_t bgr,
                             const QString& kind, const QString& start) {
    const int result = model_.Set_Time_Axis(title, tick_seconds, format, bgr, kind, start);
    Changed();
    return result;
}

int CyclePlot::Set_Reference_Line(double value, int style, int series) {
    const int result = model_.Set_Reference_Line(value, style, series);
    Changed();
    return result;
}

void CyclePlot::Axis_Area_Width(int twips) {
    model_.Axis_Area_Width(twips);
    Changed();
}

Print_Outcome CyclePlot::Print_Graph(int mode, QPrinter& printer, const Graph_Page_Texts& texts) const {
    switch (mode) {
    case kPrint_Page:
    case kPrint_Page_Washer: return Print_Graph_Page(model_, model_.Time_Extent(), printer, texts);
    case kPrint_Window:
    case kPrint_Window_Washer: return Print_Graph_Page(model_, model_.Shown_Time(), printer, texts);
    default: return {1, QStringLiteral("Unknown graph print mode %1").arg(mode)};
    }
}

Print_Outcome CyclePlot::Print_Graph_240mmh(QPrinter& printer, const Graph_Page_Texts& texts) const {
    return Print_Graph_240mmh_Pages(model_, printer, texts);
}

// A viewer's redraw is a burst of operations: the window draws once, after the last of them.
void CyclePlot::Changed() {
    if (redraw_pending_) return;
    redraw_pending_ = true;
    // A Refresh called before then has drawn it all.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (redraw_pending_) Refresh();
        },
        Qt::QueuedConnection);
}

void CyclePlot::Refresh() {
    redraw_pending_ = false;
    canvas_->setGeometry(rect());  // a window not shown yet has had no resize event
    drawing_ = true;
    canvas_->Draw(model_, model_.Shown_Time());
    canvas_->Settle();
    drawing_ = false;
    // Drawn from the event loop, once the window's layout has given the canvas its size: drawn now,
    // a long cycle would be drawn again at the size the layout gives.
    canvas_->Replot_Later();
}

void CyclePlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas_->setGeometry(rect());
}

void CyclePlot::Time_Shown(const QCPRange& range) {
    if (drawing_) return;
    model_.Show_Time(range.lower, range.upper);
}

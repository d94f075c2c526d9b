#include "gui/viewers/plot_canvas.h"

#include "gui/common/colors.h"
#include "gui/common/twips.h"

#include <QFontMetricsF>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPaper_Units_Per_Inch = 96;
constexpr int kMost_Ticks = 4000;  // beyond this an axis is zoomed too far out for its step
const QColor kGrid_Grey(0xD8, 0xD8, 0xD8);
const QColor kFrame_Grey(0x80, 0x80, 0x80);

// Ticks where Origin + tick is a whole multiple of the step (Base_Step, or a multiple of it where
// labels would crowd).
class Multiple_Ticker : public QCPAxisTicker {
public:
    double Origin = 0;
    double Base_Step = 1;
    double Step = 1;
    QString Format;

protected:
    double getTickStep(const QCPRange&) override { return Step; }
    int getSubTickCount(double) override { return 0; }
    QVector<double> createTickVector(double step, const QCPRange& range) override {
        QVector<double> ticks;
        if (!(step > 0) || range.size() / step > kMost_Ticks) return ticks;
        const double slack = 1e-9 * step;
        for (double k = std::ceil((range.lower + Origin - slack) / step); k * step - Origin <= range.upper + slack; ++k)
            ticks.append(k * step - Origin);
        return ticks;
    }
};

// The time axis: Origin is the time of day at second 0, labels are times of day.
class Clock_Ticker final : public Multiple_Ticker {
public:
    // True when no multiple of the step falls in the span, which then shows its two ends instead: a
    // zoomed or short cycle still says what time it covers.
    bool Ends_Only(const QCPRange& range) { return Multiple_Ticker::createTickVector(Step, range).isEmpty(); }

protected:
    QVector<double> createTickVector(double step, const QCPRange& range) override {
        QVector<double> ticks = Multiple_Ticker::createTickVector(step, range);
        if (ticks.isEmpty() && range.size() > 0) ticks = {range.lower, range.upper};
        return ticks;
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return Clock_Text(Origin + tick, Format); }
};

// A value axis, labelled in its number format.
class Step_Ticker final : public Multiple_Ticker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return Axis_Number_Text(tick, Format); }
};

// The smallest of the multiples that gives at least `needed` between two ticks `spacing` apart.
double Fitting_Multiple(double spacing, double needed, std::initializer_list<double> multiples) {
    for (double k : multiples)
        if (spacing * k >= needed) return k;
    return *(multiples.end() - 1);
}

}  // namespace

Plot_Canvas::Plot_Canvas(const Plot_Look& look, QWidget* parent) : QCustomPlot(parent), look_(look) {
    connect(this, &QCustomPlot::beforeReplot, this, [this] { replot_pending_ = false; });
    setNoAntialiasingOnDrag(true);
    // A long noisy cycle keeps thousands of joins per curve; stroked as one path they take the
    // screen half a second to draw.
    setPlottingHint(QCP::phFastPolylines, true);
    QCPAxisRect* rect = axisRect();
    rect->setBackground(Qt::white);
    for (QCPAxis* frame : {rect->axis(QCPAxis::atTop), rect->axis(QCPAxis::atRight)}) {
        frame->setVisible(true);
        frame->setTicks(false);
        frame->setTickLabels(false);
        frame->setBasePen(QPen(kFrame_Grey, 1));
        frame->grid()->setVisible(false);
    }
    if (look_.Paper) {
        rect->insetLayout()->take(legend);
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, legend);
        plotLayout()->setRowStretchFactor(0, 0.001);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        legend->setVisible(true);
        legend->setFont(Look_Font());
        legend->setBorderPen(QPen(kFrame_Grey, 1));
        legend->setIconSize(28, 10);
    }
}

QFont Plot_Canvas::Look_Font(bool bold) const {
    QFont font(QStringLiteral("Arial"));
    if (look_.Paper)
        font.setPixelSize(static_cast<int>(std::lround(look_.Font_Points * kPaper_Units_Per_Inch / 72)));
    else
        font.setPointSizeF(look_.Font_Points);
    font.setBold(bold);
    return font;
}

void Plot_Canvas::Style_Axis(QCPAxis* axis, const QColor& colour) const {
    const QPen pen(colour, 1);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(colour);
    axis->setLabelColor(colour);
    axis->setTickLabelFont(Look_Font());
    axis->setLabelFont(Look_Font(true));
    axis->setTickLengthIn(0);
    axis->setTickLengthOut(4);
    axis->grid()->setPen(QPen(kGrid_Grey, 1, Qt::DotLine));
    axis->grid()->setZeroLinePen(Qt::NoPen);
    axis->grid()->setVisible(false);
}

void Plot_Canvas::Set_Axis_Room(int twips) {
    const int units = look_.Paper ? static_cast<int>(std::lround(twips * kPaper_Units_Per_Inch / kTwips_Per_Inch))
                                  : To_Pixels(twips);
    // Above and to the right, room for half a label standing at the end of an axis (time labels on
    // paper may stand upright, and then take little room across).
    const QFontMetrics metrics(Look_Font());
    const int half_time_label =
        (look_.Paper ? metrics.height() : metrics.horizontalAdvance(QStringLiteral("00:00:00"))) / 2 + 2;
    axisRect()->setMinimumMargins(QMargins(std::max(units, 0), metrics.height() / 2 + 2, half_time_label, 0));
}

QList<QCPAxis*> Plot_Canvas::Value_Axes() const {
    QList<QCPAxis*> shown;
    for (QCPAxis* axis : axisRect()->axes(QCPAxis::atLeft))
        if (axis->visible()) shown.append(axis);
    return shown;
}

bool Plot_Canvas::Time_Labels_Upright() const { return std::abs(Time_Axis()->tickLabelRotation()) > 45; }

void Plot_Canvas::Draw(const Plot_Model& model, Plot_Range time) {
    clearGraphs();
    clearItems();
    QCPAxisRect* rect = axisRect();
    for (QCPAxis* old : rect->axes(QCPAxis::atLeft)) rect->removeAxis(old);
    Set_Axis_Room(model.Axis_Area_Width());

    // Value axes in the order they were set, the first next to the curves; a series that no axis
    // shows is drawn on a hidden one of its own scale.
    std::array<QCPAxis*, kPlot_Series_Count> axis_of{};
    for (const Plot_Value_Axis& value : model.Value_Axes()) {
        QCPAxis* axis = rect->addAxis(QCPAxis::atLeft);
        Style_Axis(axis, Bgr_Color(value.Color));
        axis->setLabel(value.Unit);
        auto ticker = QSharedPointer<Step_Ticker>::create();
        ticker->Base_Step = ticker->Step = value.Step > 0 ? value.Step : 1;
        ticker->Format = value.Format;
        axis->setTicker(ticker);
        const Plot_Range scale = model.Scale_Of(value.Series.front());
        axis->setRange(scale.Minimum, scale.Maximum);
        for (int n : value.Series) axis_of[n - 1] = axis;
    }
    if (!model.Value_Axes().empty()) rect->axes(QCPAxis::atLeft).front()->grid()->setVisible(true);

    QCPAxis* clock = Time_Axis();
    const Plot_Time_Axis& time_axis = model.Time_Axis();
    Style_Axis(clock, Bgr_Color(time_axis.Color));
    clock->setVisible(time_axis.Set);
    clock->setLabel(time_axis.Title);
    clock->grid()->setVisible(time_axis.Set);
    auto ticker = QSharedPointer<Clock_Ticker>::create();
    ticker->Origin = time_axis.Start_Seconds;
    ticker->Base_Step = ticker->Step = time_axis.Tick_Seconds;
    ticker->Format = time_axis.Format;
    clock->setTicker(ticker);
    clock->setRange(time.Minimum, time.Maximum > time.Minimum ? time.Maximum : time.Minimum + 1);

    for (int n = 1; n <= kPlot_Series_Count; ++n) {
        const Plot_Series& series = *model.Series(n);
        if (!series.Has_Data()) continue;
        QCPAxis* axis = axis_of[n - 1];
        if (!axis) {
            axis = rect->addAxis(QCPAxis::atLeft);
            axis->setVisible(false);
            const Plot_Range scale = model.Scale_Of(n);
            axis->setRange(scale.Minimum, scale.Maximum);
        }
        QVector<double> keys, values;
        keys.reserve(static_cast<qsizetype>(series.Values.size()));
        values.reserve(keys.capacity());
        for (size_t k = 0; k < series.Values.size(); ++k) {
            keys.append(series.First_Second + static_cast<double>(k) * series.Seconds_Per_Sample);
            values.append(series.Values[k]);
        }
        QCPGraph* graph = addGraph(clock, axis);
        graph->setData(keys, values, true);
        graph->setPen(QPen(Bgr_Color(series.Color), look_.Curve_Width));
        graph->setName(axis_of[n - 1] ? QStringLiteral("Y%1 %2").arg(n).arg(axis->label()) : QStringLiteral("Y%1").arg(n));
        graph->setAdaptiveSampling(true);
    }

    if (model.Reference_Shown()) {
        const Plot_Reference_Line& mark = model.Reference_Line();
        QCPAxis* axis = axis_of[mark.Series - 1];
        auto* line = new QCPItemStraightLine(this);
        line->setClipAxisRect(rect);
        for (QCPItemPosition* end : {line->point1, line->point2}) end->setAxes(clock, axis);
        line->point1->setCoords(0, mark.Value);
        line->point2->setCoords(1, mark.Value);
        const Qt::PenStyle style =
            mark.Style >= Qt::SolidLine && mark.Style <= Qt::DashDotDotLine ? Qt::PenStyle(mark.Style) : Qt::DotLine;
        line->setPen(QPen(axis->basePen().color(), look_.Curve_Width, style));
    }
    if (look_.Paper) legend->setVisible(graphCount() > 0);
}

void Plot_Canvas::Fit_Ticks() {
    const QRect room = axisRect()->rect();
    QCPAxis* clock = Time_Axis();
    if (auto ticker = qSharedPointerDynamicCast<Clock_Ticker>(clock->ticker()); ticker && clock->range().size() > 0) {
        const QFontMetricsF metrics(clock->tickLabelFont());
        const double across = metrics.horizontalAdvance(Clock_Text(0, ticker->Format)) + metrics.height();
        const double upright = metrics.height() * 1.4;
        const double spacing = ticker->Base_Step * room.width() / clock->range().size();
        double multiple = 1, rotation = 0;
        if (spacing < across) {
            if (spacing >= upright) rotation = -90;
            else multiple = Fitting_Multiple(spacing, across, {2, 5, 10, 15, 30, 60, 120, 180, 360, 720});
        }
        ticker->Step = ticker->Base_Step * multiple;
        // Upright, the labels of the two ends stand within the room beside the plot.
        if (ticker->Ends_Only(clock->range())) rotation = -90;
        clock->setTickLabelRotation(rotation);
    }
    for (QCPAxis* axis : axisRect()->axes(QCPAxis::atLeft)) {
        auto ticker = qSharedPointerDynamicCast<Step_Ticker>(axis->ticker());
        if (!ticker || !(axis->range().size() > 0)) continue;
        const double spacing = ticker->Base_Step * room.height() / axis->range().size();
        const double needed = QFontMetricsF(axis->tickLabelFont()).height() * 1.3;
        ticker->Step = ticker->Base_Step * Fitting_Multiple(spacing, needed, {1, 2, 4, 5, 10, 20, 40, 50, 100, 1000});
    }
}

void Plot_Canvas::Settle(QSize size) {
    setViewport(QRect(QPoint(0, 0), size.isEmpty() ? this->size() : size));
    // The room the axes get depends on their labels and the labels on the room: twice settles it.
    for (int pass = 0; pass < 2; ++pass) {
        updateLayout();
        Fit_Ticks();
    }
    updateLayout();
}

void Plot_Canvas::Replot_Later() {
    if (replot_pending_) return;
    replot_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (replot_pending_) replot();
    });
}

void Plot_Canvas::paintEvent(QPaintEvent* event) {
    // A drawing still waiting for the event loop would leave this paint showing the old canvas.
    if (replot_pending_) replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

void Plot_Canvas::resizeEvent(QResizeEvent* event) {
    // Laid out at the new size first: the base class then draws once, at once.
    Settle(event->size());
    QCustomPlot::resizeEvent(event);
}

#pragma once
// The graph control of the cycle viewers: the plot operations they call, the graph as the window
// shows it (the time axis can be dragged and zoomed with the mouse; a double click shows the whole
// cycle again), and its printouts.

#include <QWidget>

#include "gui/viewers/graph_page_texts.h"
#include "gui/viewers/graph_printing.h"
#include "gui/viewers/plot_model.h"

class Plot_Canvas;
class QCPRange;
class QPrinter;

class CyclePlot final : public QWidget, public Plot_Operations {
    Q_OBJECT
public:
    explicit CyclePlot(QWidget* parent = nullptr);
    ~CyclePlot() override;

    void Clear_Plot() override;
    int Set_Series_Data(int series, long long count, std::span<const float> values, double first_second = 0,
                        double seconds_per_sample = 1) override;
    int Set_Series_Color(int series, std::uint32_t bgr, int pattern = 0) override;
    int Set_Axis_Range(int series, double minimum, double maximum) override;
    int Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                       int second_series = 0) override;
    int Set_Time_Axis(const QString& title, int tick_seconds, const QString& format, std::uint32_t bgr,
                      const QString& kind, const QString& start) override;
    int Set_Reference_Line(double value, int style, int series) override;
    void Axis_Area_Width(int twips) override;
    int Axis_Area_Width() const { return model_.Axis_Area_Width(); }

    // Mode 1 or 4: the whole cycle on a page; 2 or 5: the time the window shows. Any other mode
    // prints nothing and fails.
    Print_Outcome Print_Graph(int mode, QPrinter& printer, const Graph_Page_Texts& texts) const;
    // The whole cycle at 240 mm per hour.
    Print_Outcome Print_Graph_240mmh(QPrinter& printer, const Graph_Page_Texts& texts) const;

    const Plot_Model& Model() const { return model_; }
    Plot_Canvas* Canvas() const { return canvas_; }
    // Draws what the operations changed now rather than when the window next gets to it.
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Changed();
    void Time_Shown(const QCPRange& range);

    Plot_Model model_;
    Plot_Canvas* canvas_ = nullptr;
    bool redraw_pending_ = false;
    bool drawing_ = false;
};

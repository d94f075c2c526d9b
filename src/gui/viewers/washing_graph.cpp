/*
 * Builds and runs the washer cycle viewer window: four pages on a tab strip (graph, data text,
 * information, consumption table), the channel boxes with their legend, and the print buttons.
 * Load reads one cycle into cycle_ through Read_Washing_Cycle and fills report_ from it.
 * Show_Cycle then copies both into the pages and sets the channel boxes from the cycle, and
 * Update_Command_Click draws the graph from those boxes, so this order is needed. Update sets
 * every caption from the current language and rebuilds the consumption header; it can run again
 * later. The print handlers work from report_ and cycle_ as the last load left them.
 */
#include "gui/viewers/washing_graph.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <memory>

#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/viewers/consumption_header.h"
#include "core/viewers/washing_information.h"
#include "gui/common/colors.h"
#include "gui/common/fast_messages.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/consumption_printout.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/washing_printouts.h"

namespace {

// A framed top-level window with a title, system menu, minimise and close buttons; no maximise
// button is asked for.
constexpr Qt::WindowFlags kFrame_Flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// All geometry here is in twips. Column 0 of both consumption grids is the step column, and every
// other column is a value column.
constexpr int kStep_Column_Width = 1824, kValue_Column_Width = 470;
// One height per header row, so the consumption header can have at most three rows.
constexpr int kHeader_Row_Heights[] = {400, 400, 320};
constexpr int kGrid_Row_Height = 320;

// Each control is created as a child of `parent`, given its name so it can be found, and placed in
// twips.
template <typename Control>
Control* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    Set_Twips_Geometry(control, left, top, width, height);
    return control;
}

// Makes a read-only table with no headers, no selection and no focus, whose cells wrap their text.
QTableWidget* Grid(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* grid = Place<QTableWidget>(parent, name, left, top, width, height);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setWordWrap(true);
    return grid;
}

QTableWidgetItem* Grid_Item(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

// A caption wider than its control takes a smaller type, down to 6 points, rather than being cut
// (some languages' captions are long). `reserved` is what the control keeps for itself (a box's tick).
void Fit_Caption(QWidget* control, const QString& caption, int reserved = 0) {
    constexpr qreal kSmallest_Points = 6;
    QFont font = control->font();
    // A font sized in pixels reports no point size, and it is left as it is.
    if (font.pointSizeF() <= 0) return;
    const int room = control->width() - reserved;
    const auto widest = [&] {
        int width = 0;
        // The '&' marks are not drawn, so they are left out of the measure. A caption of several
        // lines is as wide as its widest line.
        for (const QString& line : QString(caption).remove(u'&').split(u'\n'))
            width = std::max(width, QFontMetrics(font).horizontalAdvance(line));
        return width;
    };
    while (widest() > room && font.pointSizeF() > kSmallest_Points) font.setPointSizeF(font.pointSizeF() - 0.5);
    control->setFont(font);
}

// A disabled box counts as unticked even when checked, so a channel the cycle disabled is never
// drawn.
bool Ticked(const QCheckBox* box) { return box->isEnabled() && box->isChecked(); }

void Apply_Check(QCheckBox* box, const Channel_Check& check) {
    box->setEnabled(check.Enabled);
    box->setChecked(check.Ticked);
}

}  // namespace

Washing_Graph::Washing_Graph(QWidget* parent) : QWidget(parent) {
    setObjectName(kWasher_Viewer);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | kFrame_Flags);

    TabStrip1 = Place<QTabBar>(this, "TabStrip1", 120, 240, 11415, 360);
    // The four tabs start without text; Update gives them their captions.
    for (int tab = 0; tab < 4; ++tab) TabStrip1->addTab(QString());
    TabStrip1->setExpanding(false);
    TabStrip1->setDrawBase(false);
    auto* panel = Place<QFrame>(this, "TabStrip1_Panel", 120, 580, 11415, 5915);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);

    Frame[0] = Place<QWidget>(this, "Frame_0", 240, 600, 11175, 5775);
    Frame[1] = Place<QWidget>(this, "Frame_1", 240, 720, 11175, 5655);
    Frame[2] = Place<QWidget>(this, "Frame_2", 240, 720, 11175, 5655);
    Frame[3] = Place<QWidget>(this, "Frame_3", 240, 600, 11175, 5775);
    // Only the graph page shows at first, in step with current_tab_ starting at 1.
    for (int i = 1; i < 4; ++i) Frame[size_t(i)]->hide();

    Print_Command = Place<QPushButton>(this, "Print_Command", 6600, 120, 1575, 375);
    // Print_Window_Command, Print_Events_Command and Print_Consumi_Command share one place;
    // TabStrip1_Click shows at most one of them on any page.
    Print_Window_Command = Place<QPushButton>(this, "Print_Window_Command", 8280, 120, 1815, 375);
    Print_Events_Command = Place<QPushButton>(this, "Print_Events_Command", 8280, 120, 1815, 375);
    Print_Consumi_Command = Place<QPushButton>(this, "Print_Consumi_Command", 8280, 120, 1815, 375);
    Exit_Command = Place<QPushButton>(this, "Exit_Command", 10200, 120, 1335, 375);
    Print_Events_Command->hide();
    Print_Consumi_Command->hide();

    Build_Graph_Tab();
    RichTextBox1 = Place<Line_View>(Frame[1], "RichTextBox1", 120, 0, 10935, 5655);
    Build_Information_Tab();
    Build_Consumption_Tab();

    // The panel and then the strip are sent to the bottom of the window's children, so the pages
    // and buttons are drawn over them.
    panel->lower();
    TabStrip1->lower();
    Set_Outer_Size(this, 11670, 6600);

    // The strip counts tabs from 0 and the pages count from 1.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) { TabStrip1_Click(index + 1); });
    connect(Update_Command, &QPushButton::clicked, this, [this] { Update_Command_Click(); });
    connect(Print_Command, &QPushButton::clicked, this, [this] { Print_Command_Click(); });
    connect(Print_Window_Command, &QPushButton::clicked, this, [this] { Print_Window_Command_Click(); });
    connect(Print_Events_Command, &QPushButton::clicked, this, [this] { Print_Events_Command_Click(); });
    connect(Print_Consumi_Command, &QPushButton::clicked, this, [this] { Print_Consumi_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
}

void Washing_Graph::Build_Graph_Tab() {
    QWidget* tab = Frame[0];
    Plot = Place<CyclePlot>(tab, "Plot", 120, 120, 8895, 5655);
    Controllo_Frame = Place<QGroupBox>(tab, "Controllo_Frame", 9000, 120, 2175, 2055);
    const auto check = [&](const char* name, int top, int height) {
        return Place<QCheckBox>(Controllo_Frame, name, 120, top, 1815, height);
    };
    Temp_Vasca_Contr_Check = check("Temp_Vasca_Contr_Check", 240, 480);
    Temp_Vasca_Reg_Check = check("Temp_Vasca_Reg_Check", 720, 480);
    Pressione_Giranti_Check = check("Pressione_Giranti_Check", 1200, 240);
    Pressione_Cesti_Check = check("Pressione_Cesti_Check", 1440, 240);
    Conducibilita_Check = check("Conducibilita_Check", 1680, 240);

    Frame1 = Place<QGroupBox>(tab, "Frame1", 9000, 2280, 2175, 1575);
    const int line_tops[] = {360, 600, 840, 1080, 1320};
    for (int i = 0; i < 5; ++i) {
        const QByteArray line = QStringLiteral("Y%1_Line").arg(i + 1).toLatin1();
        const QByteArray label = QStringLiteral("Y%1_Label").arg(i + 1).toLatin1();
        // Each legend line is 30 twips high and each label 200; both are centred on their row's
        // entry in line_tops.
        Y_Line[size_t(i)] = Place<QFrame>(Frame1, line.constData(), 240, line_tops[i] - 15, 1200, 30);
        Y_Label[size_t(i)] = Place<QLabel>(Frame1, label.constData(), 1680, line_tops[i] - 100, 420, 200);
        Y_Label[size_t(i)]->setText(QStringLiteral("Y%1").arg(i + 1));
        // Only Y3 and Y4 show at first, as in Washer_Legend's default Visible.
        Y_Line[size_t(i)]->setVisible(i == 2 || i == 3);
        Y_Label[size_t(i)]->setVisible(i == 2 || i == 3);
    }
    Update_Command = Place<QPushButton>(tab, "Update_Command", 9240, 4080, 1695, 855);
}

void Washing_Graph::Build_Information_Tab() {
    QWidget* tab = Frame[2];
    QFont text_font = font();
    text_font.setPointSizeF(11);
    text_font.setBold(false);
    QFont label_font = text_font;
    label_font.setBold(true);
    QFont time_label_font = label_font;
    time_label_font.setPointSizeF(9.75);

    Commessa_Label = Place<QLabel>(tab, "Commessa_Label", 240, 300, 2400, 360);
    Commessa_Text = Place<QLineEdit>(tab, "Commessa_Text", 2760, 240, 3000, 420);
    Cycle_Frame = Place<QGroupBox>(tab, "Cycle_Frame", 240, 900, 10695, 4515);
    QFont frame_font = Cycle_Frame->font();
    frame_font.setBold(true);
    Cycle_Frame->setFont(frame_font);

    const auto pair = [&](QLabel*& label, QLineEdit*& box, const char* label_name, const char* box_name, int left,
                          int label_width, int box_width, int row, const QFont& label_type) {
        // Rows are 500 twips apart, starting at 420, so row 3 sits at 1920. The label sits 40
        // lower than its box, and the box starts 60 past the label's width.
        const int top = 420 + row * 500;
        label = Place<QLabel>(Cycle_Frame, label_name, left, top + 40, label_width, 360);
        box = Place<QLineEdit>(Cycle_Frame, box_name, left + label_width + 60, top, box_width, 420);
        label->setFont(label_type);
        box->setFont(text_font);
        box->setReadOnly(true);
    };
    // The left column has eight rows, from the machine to the stop time. The right column, from
    // 5700, has four.
    constexpr int kLeft = 240, kLeft_Label = 2520, kLeft_Box = 2640;
    pair(Machine_Label, Machine_Text, "Machine_Label", "Machine_Text", kLeft, kLeft_Label, kLeft_Box, 0, label_font);
    pair(Cycle_Label, Cycle_Text, "Cycle_Label", "Cycle_Text", kLeft, kLeft_Label, kLeft_Box, 1, label_font);
    pair(Operator_Label, Operator_Text, "Operator_Label", "Operator_Text", kLeft, kLeft_Label, kLeft_Box, 2, label_font);
    pair(Progressivo_Label, Progressivo_Text, "Progressivo_Label", "Progressivo_Text", kLeft, kLeft_Label, kLeft_Box,
         3, label_font);
    pair(Start_Date_Label, Start_Date_Text, "Start_Date_Label", "Start_Date_Text", kLeft, kLeft_Label, kLeft_Box, 4,
         time_label_font);
    pair(Start_Time_Label, Start_Time_Text, "Start_Time_Label", "Start_Time_Text", kLeft, kLeft_Label, kLeft_Box, 5,
         time_label_font);
    pair(Stop_Date_Label, Stop_Date_Text, "Stop_Date_Label", "Stop_Date_Text", kLeft, kLeft_Label, kLeft_Box, 6,
         time_label_font);
    pair(Stop_Time_Label, Stop_Time_Text, "Stop_Time_Label", "Stop_Time_Text", kLeft, kLeft_Label, kLeft_Box, 7,
         time_label_font);
    constexpr int kRight = 5700, kRight_Label = 3300, kRight_Box = 1500;
    pair(Temp_Disinfezione_Label, Temp_Disinfezione_Text, "Temp_Disinfezione_Label", "Temp_Disinfezione_Text", kRight,
         kRight_Label, kRight_Box, 0, label_font);
    pair(Tempo_Disinfezione_Label, Tempo_Disinfezione_Text, "Tempo_Disinfezione_Label", "Tempo_Disinfezione_Text",
         kRight, kRight_Label, kRight_Box, 1, label_font);
    pair(A0_Controllo_Label, A0_Controllo_Text, "A0_Controllo_Label", "A0_Controllo_Text", kRight, kRight_Label,
         kRight_Box, 2, label_font);
    pair(A0_Registrazione_Label, A0_Registrazione_Text, "A0_Registrazione_Label", "A0_Registrazione_Text", kRight,
         kRight_Label, kRight_Box, 3, label_font);
    Commessa_Label->setFont(label_font);
    Commessa_Text->setFont(text_font);
    Commessa_Text->setReadOnly(true);

    // The verdict box sits below the right column's fourth row, which ends at 420 + 3 × 500 + 420
    // = 2340. Its label fills the box.
    Esito_Shape = Place<QFrame>(Cycle_Frame, "Esito_Shape", kRight, 2640, 4935, 615);
    Esito_Shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    Esito_Lavaggio_Label = Place<QLabel>(Esito_Shape, "Esito_Lavaggio_Label", 0, 0, 4935, 615);
    Esito_Lavaggio_Label->setAlignment(Qt::AlignCenter);
    QFont verdict_font = label_font;
    verdict_font.setPointSizeF(14);
    Esito_Lavaggio_Label->setFont(verdict_font);
}

void Washing_Graph::Build_Consumption_Tab() {
    Headers_Consumi_Grid = Grid(Frame[3], "Headers_Consumi_Grid", 120, 240, 10935, 1140);
    Headers_Consumi_Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Headers_Consumi_Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars and no eliding, so the header captions wrap inside their cells at 7.5 points.
    Headers_Consumi_Grid->setTextElideMode(Qt::ElideNone);
    QFont header_font = Headers_Consumi_Grid->font();
    header_font.setPointSizeF(7.5);
    Headers_Consumi_Grid->setFont(header_font);
    Consumi_Grid = Grid(Frame[3], "Consumi_Grid", 120, 1500, 10935, 4095);
    Consumi_Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is always shown, so the width left for the columns does not change with the
    // row count.
    Consumi_Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void Washing_Graph::Open_File(const QString& path) {
    Source = 1;
    Filename = path;
}

void Washing_Graph::Update() {
    // Title from Source: the work order's code for 0 and the file name for 1. Any other value
    // leaves the title as it was.
    if (Source == 0)
        setWindowTitle(Get_Text(504) + u' ' + Codice_Commessa);
    else if (Source == 1)
        setWindowTitle(Strip_Ampersands(Get_Text(10)) + u' ' + Filename);
    const double tabs[] = {533, 534, 372, 348.5};
    for (int tab = 0; tab < 4; ++tab) TabStrip1->setTabText(tab, Get_Text(tabs[tab]));
    Print_Command->setText(Get_Text(194));
    Print_Consumi_Command->setText(Get_Text(194));
    Print_Window_Command->setText(Get_Text(371));
    Print_Events_Command->setText(Get_Text(370.5));
    // Keeps the events button on the same row as the window print button.
    Print_Events_Command->move(Print_Events_Command->x(), Print_Window_Command->y());
    Exit_Command->setText(Get_Text(156));
    Update_Command->setText(Get_Text(161));
    Controllo_Frame->setTitle(QStringLiteral("Grafico"));

    const QString tank = Get_Text(400.5);
    Temp_Vasca_Contr_Check->setText(tank + QStringLiteral("\n(") + Get_Text(498) + u')');
    Temp_Vasca_Reg_Check->setText(tank + QStringLiteral("\n(") + Get_Text(497) + u')');
    Pressione_Giranti_Check->setText(Get_Text(404.5));
    Pressione_Cesti_Check->setText(Get_Text(405.5));
    Conducibilita_Check->setText(Get_Text(406.5));
    QCheckBox* const channel_boxes[] = {Temp_Vasca_Contr_Check, Temp_Vasca_Reg_Check, Pressione_Giranti_Check,
                                              Pressione_Cesti_Check, Conducibilita_Check};
    // 0 means that no size has been found yet.
    qreal smallest = 0;
    for (QCheckBox* box : channel_boxes) {
        // The room kept for each box is its tick indicator and the spacing, plus 2 pixels.
        Fit_Caption(box, box->text(),
                    box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2);
        // Smallest point size among the fitted boxes; for example, one box at 8.5 and four at 11
        // gives 8.5.
        if (smallest <= 0 || box->font().pointSizeF() < smallest) smallest = box->font().pointSizeF();
    }
    // One list, one type: every box takes the size the longest caption needed.
    for (QCheckBox* box : channel_boxes) {
        QFont font = box->font();
        if (smallest > 0 && font.pointSizeF() > smallest) font.setPointSizeF(smallest);
        box->setFont(font);
    }

    const std::pair<QLabel*, double> labels[] = {
        {Commessa_Label, 142},          {Machine_Label, 402.5},          {Cycle_Label, 135},
        {Operator_Label, 338.5},        {Progressivo_Label, 564},        {Start_Date_Label, 349},
        {Start_Time_Label, 350},        {Stop_Date_Label, 349.5},        {Stop_Time_Label, 350.5},
        {Temp_Disinfezione_Label, 413.5}, {Tempo_Disinfezione_Label, 415.5}, {A0_Controllo_Label, 416.5},
        {A0_Registrazione_Label, 417.5},
    };
    for (const auto& [label, number] : labels) {
        label->setText(Get_Text(number));
        // Each label is fitted on its own, unlike the channel boxes.
        Fit_Caption(label, label->text());
    }
    Cycle_Frame->setTitle(Get_Text(347));

    // One colour per channel, on its box's text and its legend line.
    const std::pair<QCheckBox*, std::uint32_t> channels[] = {
        {Temp_Vasca_Contr_Check, kControl_Temp_Color},   {Temp_Vasca_Reg_Check, kRecorder_Temp_Color},
        {Pressione_Giranti_Check, kImpeller_Pressure_Color}, {Pressione_Cesti_Check, kBasket_Pressure_Color},
        {Conducibilita_Check, kConductivity_Color},
    };
    for (const auto& [box, bgr] : channels) Set_Text_Color(box, bgr);
    // The legend lines are coloured in Y1 to Y5 order, as Washer_Legend assigns channels to lines.
    const std::uint32_t line_colors[] = {kRecorder_Temp_Color, kBasket_Pressure_Color, kControl_Temp_Color,
                                         kImpeller_Pressure_Color, kConductivity_Color};
    for (size_t i = 0; i < 5; ++i) Set_Fill_Color(Y_Line[i], line_colors[i]);

    // The header captions are language texts, so the header grid is rebuilt on every Update.
    Lay_Out_Consumption_Grids();
}

void Washing_Graph::Lay_Out_Consumption_Grids() {
    const std::vector<QStringList> rows = Consumption_Header_Rows();
    QTableWidget* header = Headers_Consumi_Grid;
    // Spans set by an earlier Update are cleared before the new ones go in.
    header->clearSpans();
    header->setRowCount(int(rows.size()));
    // The header has 21 columns and Consumi_Grid has 20. Each header row must hold at least 21
    // texts.
    header->setColumnCount(21);
    for (int r = 0; r < int(rows.size()); ++r) {
        header->setRowHeight(r, To_Pixels(kHeader_Row_Heights[r]));
        for (int c = 0; c < 21; ++c) {
            const Qt::Alignment alignment = c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            header->setItem(r, c, Grid_Item(rows[size_t(r)][c], alignment));
        }
    }
    // Cells are merged as Equal_Neighbour_Spans reports for the same rows of text.
    for (const Grid_Span& span : Equal_Neighbour_Spans(rows)) header->setSpan(span.Row, span.Column, span.Rows, span.Columns);

    Consumi_Grid->setColumnCount(20);
    // Before any cycle is shown, the data grid gets one empty row of the grid row height.
    if (Consumi_Grid->rowCount() == 0) {
        Consumi_Grid->setRowCount(1);
        Consumi_Grid->setRowHeight(0, To_Pixels(kGrid_Row_Height));
    }
    // Both grids get the same width for each column number, so the header columns stand over the
    // data columns.
    for (QTableWidget* grid : {header, Consumi_Grid})
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnWidth(c, To_Pixels(c == 0 ? kStep_Column_Width : kValue_Column_Width));
    // Right under the caption grid.
    Consumi_Grid->move(Consumi_Grid->x(), header->y() + header->height() - To_Pixels(15));
}

// Built fresh on each call, so the request follows Source, Codice_Commessa, Filename and
// Which_Cycle as they stand at that moment.
Cycle_Request Washing_Graph::Request() const {
    Cycle_Request request;
    request.Source = Source;
    request.Codice_Commessa = Codice_Commessa;
    request.Filename = Filename;
    request.Which = Which_Cycle;
    return request;
}

void Washing_Graph::Load(bool show) {
    // Every load starts on page 1, verbose, and marked as failed until the read succeeds.
    current_tab_ = 1;
    Verbose = true;
    Result_Code = 1;
    if (Form_Frame(this) == this) Add_To_Main_Area(this);
    Center_Form(this);
    // The title and captions are set before the read, so they are in place whenever the window
    // shows.
    Update();

    // The data tab's lines are made from the cycle's bytes, which the read replaces.
    RichTextBox1->Clear();
    const Read_Outcome outcome = Read_Washing_Cycle(Request(), cycle_);
    if (outcome != Read_Outcome::Read) {
        // An invalid source ends the load silently: the window stays hidden and Result_Code stays
        // 1.
        if (outcome == Read_Outcome::Source_Not_Valid) return;
        // The window is shown and painted before the failure message only when `show` asks for it.
        if (show) {
            Form_Frame(this)->show();
            Paint_Now(this);
        }
        // The message lets events in; whatever unloads the window meanwhile waits for it.
        const Window_Use_Guard in_use(this);
        Show_Message(Read_Failure_Message(outcome, cycle_.Path), Read_Failure_Icon(outcome));
        return;
    }
    // The report must be filled first, because Show_Cycle reads report_ as well as cycle_.
    Fill_Washing_Report(report_, cycle_, Request());
    Show_Cycle();
    // The graph is drawn from the boxes that Show_Cycle has just set from the cycle.
    Update_Command_Click();
    Result_Code = 0;
    if (show) Form_Frame(this)->show();
}

void Washing_Graph::Show_Cycle() {
    const Washing_Information info = Washing_Information_Of(cycle_, report_);
    const std::pair<QLineEdit*, const QString*> boxes[] = {
        {Commessa_Text, &info.Commessa},          {Machine_Text, &info.Machine},
        {Cycle_Text, &info.Cycle},                {Operator_Text, &info.Operator},
        {Progressivo_Text, &info.Progressivo},    {Start_Date_Text, &info.Start_Date},
        {Start_Time_Text, &info.Start_Time},      {Stop_Date_Text, &info.Stop_Date},
        {Stop_Time_Text, &info.Stop_Time},        {Temp_Disinfezione_Text, &info.Temp_Disinfezione},
        {Tempo_Disinfezione_Text, &info.Tempo_Disinfezione}, {A0_Controllo_Text, &info.A0_Controllo},
        {A0_Registrazione_Text, &info.A0_Registrazione},
    };
    for (const auto& [box, text] : boxes) {
        box->setText(*text);
        // The cursor goes to 0 so that a text longer than its box shows its start.
        box->setCursorPosition(0);
    }
    Esito_Lavaggio_Label->setText(info.Verdict);
    Set_Fill_Color(Esito_Shape, info.Verdict_Color);

    RichTextBox1->setFont(QFont(QStringLiteral("Courier New"), 10));
    // The title line in large type.
    RichTextBox1->Set_Heading_Font(QFont(QStringLiteral("Arial"), 18));
    RichTextBox1->Set_Lines(std::make_unique<Shown_Lines>(Data_Lines(cycle_)));
    RichTextBox1->Count_All();

    Fill_Consumption_Grid();
    const std::pair<QCheckBox*, const Channel_Check*> checks[] = {
        {Temp_Vasca_Contr_Check, &cycle_.Temp_Vasca_Contr_Check}, {Temp_Vasca_Reg_Check, &cycle_.Temp_Vasca_Reg_Check},
        {Pressione_Giranti_Check, &cycle_.Pressione_Giranti_Check}, {Pressione_Cesti_Check, &cycle_.Pressione_Cesti_Check},
        {Conducibilita_Check, &cycle_.Conducibilita_Check},
    };
    // Each box takes the enabled and ticked state the cycle gives its channel; Ticked reads both
    // of them when the graph is drawn.
    for (const auto& [box, check] : checks) Apply_Check(box, *check);
}

void Washing_Graph::Fill_Consumption_Grid() {
    // The row count follows the cycle, so an empty list leaves the grid with no rows. Each row
    // must hold at least 20 cells, and the whole row takes the row's colour.
    const int rows = int(cycle_.Consumi_Rows.size());
    Consumi_Grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const Consumption_Row& row = cycle_.Consumi_Rows[size_t(r)];
        Consumi_Grid->setRowHeight(r, To_Pixels(kGrid_Row_Height));
        for (int c = 0; c < 20; ++c) {
            const Qt::Alignment alignment = c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            QTableWidgetItem* item = Grid_Item(row.Cells[size_t(c)], alignment);
            item->setBackground(Bgr_Color(row.Color));
            Consumi_Grid->setItem(r, c, item);
        }
    }
}

void Washing_Graph::Update_Command_Click() {
    // The fields follow Washer_Channel_Ticks' order: control, recorder, impeller, basket,
    // conductivity.
    const Washer_Channel_Ticks ticks{Ticked(Temp_Vasca_Contr_Check), Ticked(Temp_Vasca_Reg_Check),
                                     Ticked(Pressione_Giranti_Check), Ticked(Pressione_Cesti_Check),
                                     Ticked(Conducibilita_Check)};
    Update_Washer_Graph(*Plot, cycle_, ticks, legend_);
    // The legend state that Update_Washer_Graph leaves is copied onto the five lines and labels.
    for (size_t i = 0; i < 5; ++i) {
        Y_Line[i]->setVisible(legend_.Visible[i]);
        Y_Label[i]->setVisible(legend_.Visible[i]);
        Y_Label[i]->setText(legend_.Captions[i]);
    }
}

void Washing_Graph::TabStrip1_Click(int tab) {
    // Only tabs 1 to 4 are taken; any other value, or the tab already shown, does nothing.
    if (tab < 1 || tab > 4 || tab == current_tab_) return;
    Frame[size_t(tab - 1)]->show();
    Frame[size_t(current_tab_ - 1)]->hide();
    // Page 1 shows the print and window buttons, page 2 the events button and page 4 the
    // consumption button. Page 3 shows none of them.
    Print_Command->setVisible(tab == 1);
    Print_Window_Command->setVisible(tab == 1);
    Print_Events_Command->setVisible(tab == 2);
    Print_Consumi_Command->setVisible(tab == 4);
    // current_tab_ is updated before setCurrentIndex, so the currentChanged that the call fires
    // comes back here with the current tab and returns at once.
    current_tab_ = tab;
    if (TabStrip1->currentIndex() != tab - 1) TabStrip1->setCurrentIndex(tab - 1);
}

// Each print lets events in (its notices); whatever unloads the window meanwhile waits for it.
void Washing_Graph::Print_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Washing_Graph(*Plot, kPrint_Page_Washer, report_, Verbose);
}

void Washing_Graph::Print_Window_Command_Click() {
    const Window_Use_Guard in_use(this);
    // The window print always runs verbose, whatever Verbose holds.
    Print_Washing_Graph(*Plot, kPrint_Window_Washer, report_, true);
}

void Washing_Graph::Print_Events_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Washing_Events(report_, cycle_.Machine_Cycle_Counter, Events_Text(cycle_), Verbose);
}

void Washing_Graph::Print_Consumi_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Consumption_Table(report_, cycle_.Machine_Cycle_Counter, cycle_.Consumi_Rows, Verbose);
}

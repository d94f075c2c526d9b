#include "gui/views/lavatrice.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <algorithm>

#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/views/download_requests.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

namespace {

constexpr int32_t kLight_Blue = 0xFFC0C0;
constexpr int32_t kGrey = 0xC0C0C0;
constexpr int32_t kDark_Blue = 0x800000;

QLineEdit* Value_Box(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& t,
                     bool yellow = true) {
    auto* box = Place<QLineEdit>(parent, name, left, top, width, height, t);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFocusPolicy(Qt::NoFocus);
    if (yellow) Set_Back_Color(box, kColor_Light_Yellow);
    return box;
}

QFrame* Shape(QWidget* parent, const char* name, int left, int top, int width, int height, int32_t fill, Paint_Target& t) {
    auto* shape = Place<QFrame>(parent, name, left, top, width, height, t);
    if (fill >= 0) Set_Back_Color(shape, fill);
    return shape;
}

// The transparent border that gives a bar its full scale.
QFrame* Border(QWidget* parent, const char* name, int top, int width, Paint_Target& t) {
    auto* border = Place<QFrame>(parent, name, 240, top, width, 255, t);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    return border;
}

QLabel* Gauge_Label(QWidget* parent, const char* name, int left, int top, int width, Paint_Target& t) {
    QLabel* label = Place_Label(parent, name, left, top, width, 255, t, Qt::AlignCenter, 7.5);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    Set_Back_Color(label, kColor_Light_Yellow);
    return label;
}

struct Bar_Names {
    const char* border;
    const char* fill;
    const char* label;
    int fill_top;
    int fill_height;
};

struct Gauge_Frame {
    const char* frame;
    int top;
    int height;
    int page;
    Bar_Names bars[2];
    int bar_count;
    const char* setpoint_fill;  // nullptr: no set-point
    int setpoint_height;
    const char* mark;
    const char* programmed;
    const char* min_label;
    const char* max_label;
    const char* min_caption;
    const char* max_caption;
    bool wide_values;  // A0: shorter bars, wider value labels
};

const Gauge_Frame kFrames[] = {
    {"Temp_Vasca_Frame", 840, 1155, 1,
     {{"Temp_Vasca_Contr_Border_Shape", "Temp_Vasca_Contr_Shape", "Temp_Vasca_Contr_Label", 360, 195},
      {"Temp_Vasca_Registr_Border_Shape", "Temp_Vasca_Registr_Shape", "Temp_Vasca_Registr_Label", 540, 195}},
     2, "Temp_Vasca_Progr_Shape", 495, "SP_Temp_Vasca_Label", "Temp_Vasca_Progr_Label", "Min_Temp_Vasca_Label",
     "Max_Temp_Vasca_Label", "0", "120", false},
    {"Temp_Asciugatura_Frame", 2220, 975, 1,
     {{"Temp_Asciugatura_Border_Shape", "Temp_Asciugatura_Shape", "Temp_Asciugatura_Contr_Label", 300, 195}, {}},
     1, "Temp_Asciugatura_Progr_Shape", 255, "SP_Temp_Asciugatura_Label", "Temp_Asciugatura_Progr_Label",
     "Min_Temp_Asciugatura_Label", "Max_Temp_Asciugatura_Label", "0", "150", false},
    {"A0_Frame", 3360, 1215, 1,
     {{"A0_Contr_Border_Shape", "A0_Contr_Shape", "A0_Contr_Label", 300, 255},
      {"A0_Registr_Border_Shape", "A0_Registr_Shape", "A0_Registr_Label", 540, 255}},
     2, nullptr, 0, nullptr, nullptr, "Min_A0_Label", "Max_A0_Label", "0", "20000", true},
    {"Temp_Boiler_Frame", 840, 975, 2,
     {{"Temp_Boiler_Border_Shape", "Temp_Boiler_Shape", "Temp_Boiler_Contr_Label", 300, 195}, {}},
     1, "Temp_Boiler_Progr_Shape", 255, "SP_Temp_Boiler_Label", "Temp_Boiler_Progr_Label", "Min_Temp_Boiler_Label",
     "Max_Temp_Boiler_Label", "0", "150", false},
    {"Press_Giranti_Frame", 1800, 975, 2,
     {{"Press_Giranti_Border_Shape", "Press_Giranti_Shape", "Press_Giranti_Label", 300, 255}, {}},
     1, nullptr, 0, nullptr, nullptr, "Min_Press_Giranti_Label", "Max_Press_Giranti_Label", "0", "150", false},
    {"Press_Cesti_Frame", 2760, 975, 2,
     {{"Press_Cesti_Border_Shape", "Press_Cesti_Shape", "Press_Cesti_Label", 300, 255}, {}},
     1, nullptr, 0, nullptr, nullptr, "Min_Press_Cesti_Label", "Max_Press_Cesti_Label", "0", "150", false},
    {"Conducibilita_Frame", 3720, 975, 2,
     {{"Conducibilita_Border_Shape", "Conducibilita_Shape", "Conducibilita_Label", 300, 255}, {}},
     1, nullptr, 0, nullptr, nullptr, "Min_Conducibilita_Label", "Max_Conducibilita_Label", "0", "150", false},
};

void Build_Gauge_Frame(QWidget* parent, const Gauge_Frame& g, int back_index, Paint_Target& t) {
    auto* frame = Place<QGroupBox>(parent, g.frame, 180, g.top, 6675, g.height, t);
    frame->setProperty("page", g.page);
    const int border_width = g.wide_values ? 4455 : 4755;
    const int value_left = g.wide_values ? 4680 : 4980;
    const int value_width = g.wide_values ? 1815 : 1515;
    const QByteArray back_name = "Back_Shape" + QByteArray::number(back_index);
    Shape(frame, back_name.constData(), 240, 300, border_width, 255 + (g.bar_count - 1) * 240, kGrey, t);
    if (g.setpoint_fill) Shape(frame, g.setpoint_fill, 240, 300, 0, g.setpoint_height, kColor_Red, t);
    for (int b = 0; b < g.bar_count; ++b)
        Shape(frame, g.bars[b].fill, 240, g.bars[b].fill_top, 0, g.bars[b].fill_height, kDark_Blue, t);
    for (int b = 0; b < g.bar_count; ++b) {
        const int top = 300 + b * 240;
        Border(frame, g.bars[b].border, top, border_width, t);
        Gauge_Label(frame, g.bars[b].label, value_left, top, value_width, t);
    }
    const int below = g.bar_count == 2 ? 780 : 540;
    Gauge_Label(frame, g.min_label, 240, below, 315, t)->setText(QLatin1String(g.min_caption));
    Gauge_Label(frame, g.max_label, g.wide_values ? 4140 : 4620, below, g.wide_values ? 555 : 375, t)
        ->setText(QLatin1String(g.max_caption));
    if (g.mark) {
        QLabel* mark = Gauge_Label(frame, g.mark, 240, below, 375, t);
        // As wide as a set point of three digits and a decimal needs in its font, where the design's
        // 375 twips cut "120.0" on both sides; the repaint centres it on the same point.
        const int needed = mark->fontMetrics().horizontalAdvance(QStringLiteral("000.0")) + 2 * mark->frameWidth() + 4;
        mark->resize(std::max(mark->width(), needed), mark->height());
        mark->setText(QStringLiteral("---"));
        QPalette palette = mark->palette();
        palette.setColor(QPalette::WindowText, Bgr_Color(kColor_Red));
        mark->setPalette(palette);
        Gauge_Label(frame, g.programmed, value_left, 300 + g.bar_count * 240, value_width, t);
    }
    if (g.page == 2) frame->hide();
}

}  // namespace

Lavatrice::Lavatrice(int16_t machine, QWidget* parent) : Live_Window(QStringLiteral("Lavatrice"), u'L', machine, parent) {
    Build();
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
    // Center_Form runs when the opener has put the window in its frame (view_makers).
    Load_Captions();
    Set_Menu_Entry(false);
    Default_Back_Color = Back_Color_Of(Indirizzo_Text, kColor_Light_Yellow);
    const bool enabled = Washers[Numero_Macchina].Enabled;
    ON_OFF_Slider->setValue(enabled ? 1 : 0);
    Set_Back_Color(Nome_Macchina_Label, enabled ? kColor_Green : kColor_Button_Face);
    Refresh_Data();
}

void Lavatrice::Build() {
    setFixedSize(To_Pixels(7470), To_Pixels(9015));
    Set_Back_Color(this, kLight_Blue);
    Paint_Target& t = target_;
    auto* outline = Place<QFrame>(this, "Shape1", 240, 120, 7035, 495, t);
    outline->setFrameStyle(QFrame::Box | QFrame::Plain);
    Nome_Macchina_Label = Place_Label(this, "Nome_Macchina_Label", 240, 120, 7035, 495, t, Qt::AlignCenter, 18);
    outline->raise();

    auto* order = Place<QGroupBox>(this, "Commessa_Frame", 240, 660, 3675, 1575, t);
    Place_Label(order, "Commessa_Label", 180, 300, 3255, 255, t);
    Value_Box(order, "Commessa_Text", 180, 540, 3255, 345, t);
    Place_Label(order, "Operatore_Label", 180, 900, 3255, 255, t);
    Value_Box(order, "Operatore_Text", 180, 1140, 3255, 330, t);

    auto* link = Place<QGroupBox>(this, "Stato_Comunicazione_Frame", 3960, 660, 3315, 1575, t);
    ON_OFF_Slider = Place<QSlider>(link, "ON_OFF_Slider", 240, 360, 675, 375, t);
    ON_OFF_Slider->setOrientation(Qt::Horizontal);
    ON_OFF_Slider->setRange(0, 1);
    ON_OFF_Slider->setPageStep(1);
    Place_Label(link, "OFF_Label", 240, 780, 375, 195, t, Qt::AlignLeft | Qt::AlignTop)->setText("OFF");
    Place_Label(link, "ON_Label", 660, 780, 255, 195, t, Qt::AlignRight | Qt::AlignTop)->setText("ON");
    Place_Label(link, "Indirizzo_Label", 1260, 300, 1695, 255, t);
    Indirizzo_Text = Value_Box(link, "Indirizzo_Text", 1260, 540, 1695, 285, t);
    Value_Box(link, "Stato_Comunicazione_Text", 180, 1140, 2955, 345, t, false);
    Hidden_Label = Place_Label(link, "Hidden_Label", 3000, 150, 255, 135, t);

    auto* program = Place<QGroupBox>(this, "Programma_Frame", 240, 2280, 7035, 1395, t);
    Value_Box(program, "Programma_Text", 240, 360, 3495, 360, t);
    Value_Box(program, "Passo_Text", 3840, 360, 3075, 360, t);
    Alarm_Image = Place<QLabel>(program, "Alarm_Image", 240, 780, 495, 435, t);
    Alarm_Image->setScaledContents(true);
    QLineEdit* state_text = Value_Box(program, "Stato_Text", 840, 780, 6075, 435, t);
    QFont big = state_text->font();
    big.setPointSizeF(12);
    state_text->setFont(big);

    auto* data = Place<QGroupBox>(this, "Dati_Ciclo_Frame", 240, 3720, 7050, 4800, t);
    TabStrip1 = Place<QTabBar>(data, "TabStrip1", 180, 360, 1275, 315, t);
    TabStrip1->addTab(QStringLiteral("1"));
    TabStrip1->addTab(QStringLiteral("2"));
    TabStrip1->setExpanding(true);
    Place_Label(data, "Tempo_Programmato_Label", 1680, 360, 1695, 255, t);
    Shape(data, "Back_Shape0", 3360, 360, 3315, 255, kGrey, t);
    Shape(data, "Tempo_Shape", 3360, 360, 3315, 255, kDark_Blue, t);
    Border(data, "Tempo_Border_Shape", 360, 3315, t)->move(To_Pixels(3360), To_Pixels(360));
    Place_Label(data, "Min_Tempo_Label", 3360, 600, 615, 240, t, Qt::AlignLeft | Qt::AlignTop)->setText("0:00");
    Place_Label(data, "Tempo_Rimanente_Label", 4740, 600, 615, 240, t, Qt::AlignHCenter | Qt::AlignTop)->setText("0:00");
    Place_Label(data, "Max_Tempo_Label", 6060, 600, 615, 240, t, Qt::AlignRight | Qt::AlignTop)->setText("0:00");
    int back_index = 1;
    for (const Gauge_Frame& frame : kFrames) Build_Gauge_Frame(data, frame, back_index++, t);

    Exit_Command = Place<QPushButton>(this, "Exit_Command", 240, 8580, 7095, 375, t);

    Hidden_Label->installEventFilter(this);
    connect(ON_OFF_Slider, &QSlider::valueChanged, this, [this](int position) { Switch_Polling(position == 1, Nome_Macchina_Label); });
    // A click, an arrow key on the strip or the wheel: every change of tab shows its page.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) { Show_Page(index + 1); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
}

void Lavatrice::Load_Captions() {
    setWindowTitle(Get_Text(402.5) + u' ' + QString::number(Washers[Numero_Macchina].Number));
    Set_Captions({
        {"Commessa_Frame", 142, ""},           {"Commessa_Label", 410, ""},
        {"Operatore_Label", 405, ""},          {"Stato_Comunicazione_Frame", 403, ""},
        {"Indirizzo_Label", 404, ""},          {"Programma_Frame", 407, ""},
        {"Dati_Ciclo_Frame", 347, ""},         {"Tempo_Programmato_Label", 451, ""},
        {"Temp_Vasca_Frame", 400.5, " [\u00b0C]"}, {"Temp_Asciugatura_Frame", 401.5, " [\u00b0C]"},
        {"A0_Frame", 0, "A0"},                 {"Temp_Boiler_Frame", 403.5, " [\u00b0C]"},
        {"Press_Giranti_Frame", 404.5, " [bar]"}, {"Press_Cesti_Frame", 405.5, " [bar]"},
        {"Conducibilita_Frame", 406.5, " [uS]"},
    });
    Exit_Command->setText(Get_Text(156));
}

Washer_Window_State Lavatrice::Window_State_Now() const {
    Washer_Window_State state;
    state.Default_Back_Color = Default_Back_Color;
    state.Alarm_Tag = Picture_Tag(Alarm_Image);
    static const char* const kScales[9][2] = {
        {"Min_Temp_Vasca_Label", "Max_Temp_Vasca_Label"},
        {"Min_Temp_Vasca_Label", "Max_Temp_Vasca_Label"},
        {"Min_Temp_Asciugatura_Label", "Max_Temp_Asciugatura_Label"},
        {"Min_A0_Label", "Max_A0_Label"},
        {"Min_A0_Label", "Max_A0_Label"},
        {"Min_Temp_Boiler_Label", "Max_Temp_Boiler_Label"},
        {"Min_Press_Giranti_Label", "Max_Press_Giranti_Label"},
        {"Min_Press_Cesti_Label", "Max_Press_Cesti_Label"},
        {"Min_Conducibilita_Label", "Max_Conducibilita_Label"},
    };
    for (size_t g = 0; g < 9; ++g) {
        state.Gauges[g].Min_Caption = Label_Text(kScales[g][0]);
        state.Gauges[g].Max_Caption = Label_Text(kScales[g][1]);
    }
    for (size_t m = 0; m < state.Marks.size(); ++m)
        if (const QWidget* mark = target_.Control(QLatin1String(Washer_Marks()[m].Mark_Label)))
            state.Marks[m].Mark_Width = To_Twips(mark->width());
    return state;
}

void Lavatrice::Refresh_Data() {
    Apply(Washer_Live_Paint(Washers[Numero_Macchina], Window_State_Now()), Alarm_Image);
}

void Lavatrice::Set_Machine_Enabled(bool enabled) { Washers[Numero_Macchina].Enabled = enabled; }

void Lavatrice::Show_Page(int tab) {
    for (const Gauge_Frame& frame : kFrames)
        if (QWidget* control = target_.Control(QLatin1String(frame.frame))) control->setVisible(frame.page == tab);
    if (TabStrip1->currentIndex() != tab - 1) TabStrip1->setCurrentIndex(tab - 1);
}

void Lavatrice::Hidden_Label_DblClick() { Request_Washer_Last_Cycle(Numero_Macchina); }

bool Lavatrice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Hidden_Label && event->type() == QEvent::MouseButtonDblClick) {
        Hidden_Label_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

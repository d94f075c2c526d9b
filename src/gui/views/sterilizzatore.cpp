#include "gui/views/sterilizzatore.h"

#include <QFrame>
#include <QMouseEvent>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "core/views/download_requests.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

namespace {

constexpr int32_t kWindow_Back = 0xE0E0E0;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kDark_Green = 0x008000;

QGroupBox* Frame(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& target) {
    auto* frame = Place<QGroupBox>(parent, name, left, top, width, height, target);
    return frame;
}

Enhanced_Button* Box(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& target) {
    auto* box = Place<Enhanced_Button>(parent, name, left, top, width, height, target);
    box->setCheckable(false);
    return box;
}

QLabel* Value_Label(QWidget* parent, const char* name, int left, int top, int32_t colour, Paint_Target& target) {
    QLabel* label = Place_Label(parent, name, left, top, 1590, 255, target, Qt::AlignLeft | Qt::AlignVCenter, 6.75, true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Bgr_Color(colour));
    label->setPalette(palette);
    return label;
}

QFrame* Mark_Line(QWidget* parent, const char* name, int left, int top, int height, Paint_Target& target) {
    auto* line = Place<QFrame>(parent, name, left, top, 45, height, target);
    line->setFixedWidth(3);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Bgr_Color(kColor_Red));
    line->setPalette(palette);
    line->hide();
    return line;
}

// One value box of the cycle data: its bars, value labels, set-point mark and scale labels.
struct Value_Box_Names {
    const char* frame;
    const char* control_bar;
    const char* recorder_bar;  // nullptr for the jacket
    const char* control_label;
    const char* recorder_label;
    const char* programmed_label;
    const char* mark;
    const char* min_label;
    const char* max_label;
    const char* min_caption;
    const char* max_caption;
};

void Value_Box(QWidget* parent, const Value_Box_Names& n, int top, int height, Paint_Target& target) {
    QGroupBox* frame = Frame(parent, n.frame, 180, top, 6675, height, target);
    const int rows = n.recorder_bar ? 2 : 1;
    auto* control = Place<BarGauge>(frame, n.control_bar, 270, 360, 4665, 135, target);
    control->set_min_value(50);
    control->set_max_value(150);
    Value_Label(frame, n.control_label, 5040, 300, kBlue, target);
    if (n.recorder_bar) {
        auto* recorder = Place<BarGauge>(frame, n.recorder_bar, 270, 600, 4665, 135, target);
        recorder->set_min_value(50);
        recorder->set_max_value(150);
        Value_Label(frame, n.recorder_label, 5040, 540, kDark_Green, target);
    }
    const int below = 360 + rows * 240;
    Value_Label(frame, n.programmed_label, 5040, below - 60, kColor_Red, target);
    Place_Label(frame, n.min_label, 150, below, 600, 240, target, Qt::AlignLeft | Qt::AlignTop)->setText(
        QLatin1String(n.min_caption));
    Place_Label(frame, n.max_label, 4035, below, 900, 240, target, Qt::AlignRight | Qt::AlignTop)->setText(
        QLatin1String(n.max_caption));
    Mark_Line(frame, n.mark, 270, 270, below - 270, target);
}

}  // namespace

Sterilizzatore::Sterilizzatore(int16_t machine, QWidget* parent)
    : Live_Window(QStringLiteral("Sterilizzatore"), u'S', machine, parent) {
    Build();
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
    // Load.
    // Center_Form runs when the opener has put the window in its frame (view_makers).
    Load_Captions();
    Set_Menu_Entry(false);
    Default_Back_Color = Back_Color_Of(Indirizzo_Text, kColor_Light_Yellow);
    const bool enabled = Sterilizers[Numero_Macchina].Enabled;
    Off_Command->Set_Pressed(enabled ? 0 : 1);
    On_Command->Set_Pressed(enabled ? 1 : 0);
    Set_Back_Color(Nome_Macchina_Label, enabled ? kColor_Green : kColor_Button_Face);
    // The pressure scale of the kind comes before the first paint, which places the pressure mark by
    // reading the scale back: painted on the design scale, the mark would stand wrong until the next poll.
    const bool network = Sterilizers[Numero_Macchina].Kind == Kind_QD;
    for (BarGauge* bar : {Pressione_Camera_Controllo_Bar, Pressione_Camera_Registratore_Bar}) {
        bar->set_min_value(network ? 0 : -1);
        bar->set_max_value(network ? 4 : 3);
    }
    Min_Pressione_Camera_Label->setText(network ? QStringLiteral("0") : QStringLiteral("-1"));
    Max_Pressione_Camera_Label->setText(network ? QStringLiteral("4") : QStringLiteral("3"));
    Refresh_Data();
    for (BarGauge* bar : {Time_Bar, Temperatura_Camera_Controllo_Bar, Temperatura_Camera_Registratore_Bar,
                          Pressione_Camera_Controllo_Bar, Pressione_Camera_Registratore_Bar,
                          Temperatura_Intercapedine_Controllo_Bar})
        bar->set_fill_picture_filename(App_Dir + bar->property("design_picture").toString());
}

void Sterilizzatore::Build() {
    setFixedSize(To_Pixels(7470), To_Pixels(9015));
    Set_Back_Color(this, kWindow_Back);
    Paint_Target& t = target_;
    Nome_Macchina_Label = Box(this, "Nome_Macchina_Label", 240, 30, 7035, 675, t);
    QFont name_font = Nome_Macchina_Label->font();
    name_font.setPointSizeF(14);
    name_font.setBold(true);
    Nome_Macchina_Label->setFont(name_font);

    QGroupBox* link = Frame(this, "Stato_Comunicazione_Frame", 240, 720, 3315, 1575, t);
    Off_Command = Place<Enhanced_Button>(link, "Off_Command", 120, 360, 615, 555, t);
    Off_Command->setText(QStringLiteral("OFF"));
    On_Command = Place<Enhanced_Button>(link, "On_Command", 720, 360, 615, 555, t);
    On_Command->setText(QStringLiteral("ON"));
    Place_Label(link, "Indirizzo_Label", 1440, 300, 1695, 255, t);
    Indirizzo_Text = Box(link, "Indirizzo_Text", 1440, 540, 1695, 375, t);
    Set_Back_Color(Indirizzo_Text, kColor_Light_Yellow);
    Stato_Comunicazione_Text = Box(link, "Stato_Comunicazione_Text", 120, 1100, 3015, 375, t);
    Hidden_Label = Place_Label(link, "Hidden_Label", 3000, 150, 255, 135, t);
    Set_Back_Color(Hidden_Label, kWindow_Back);

    QGroupBox* order = Frame(this, "Commessa_Frame", 3600, 720, 3675, 1575, t);
    Place_Label(order, "Commessa_Label", 180, 300, 3255, 255, t);
    Commessa_Text = Box(order, "Commessa_Text", 180, 540, 3315, 315, t);
    Place_Label(order, "Operatore_Label", 180, 900, 3255, 255, t);
    Operatore_Text = Box(order, "Operatore_Text", 180, 1140, 3315, 315, t);

    QGroupBox* program = Frame(this, "Programma_Frame", 240, 2280, 7035, 1395, t);
    Programma_Text = Box(program, "Programma_Text", 120, 300, 3375, 435, t);
    Codice_Passo_Text = Box(program, "Codice_Passo_Text", 3540, 300, 3375, 435, t);
    Alarm_Image = Place<QLabel>(program, "Alarm_Image", 180, 840, 495, 435, t);
    Alarm_Image->setAlignment(Qt::AlignCenter);
    Alarm_Image->setScaledContents(true);
    Stato_Text = Box(program, "Stato_Text", 780, 840, 6135, 435, t);

    QGroupBox* data = Frame(this, "Dati_Ciclo_Frame", 240, 3720, 7065, 4380, t);
    Place_Label(data, "Tempo_Programmato_Label", 300, 465, 1785, 255, t, Qt::AlignLeft | Qt::AlignVCenter);
    Place_Label(data, "Min_Tempo_Label", 2100, 240, 900, 255, t, Qt::AlignLeft | Qt::AlignVCenter)->setText("0:00");
    Place_Label(data, "Tempo_Rimanente_Label", 3540, 240, 1200, 255, t)->setText("0:00");
    Place_Label(data, "Max_Tempo_Label", 5340, 240, 1455, 255, t, Qt::AlignRight | Qt::AlignVCenter)->setText("0:00");
    Time_Bar = Place<BarGauge>(data, "Time_Bar", 2130, 540, 4665, 135, t);
    Time_Bar->set_current_value(50);
    Value_Box(data,
              {"Temp_Camera_Frame", "Temperatura_Camera_Controllo_Bar", "Temperatura_Camera_Registratore_Bar",
               "Temp_Camera_Contr_Label", "Temp_Camera_Registr_Label", "Temp_Camera_Progr_Label", "Temp_SP_Line",
               "Min_Temp_Camera_Label", "Max_Temp_Camera_Label", "50", "150"},
              900, 1155, t);
    Value_Box(data,
              {"Pressione_Camera_Frame", "Pressione_Camera_Controllo_Bar", "Pressione_Camera_Registratore_Bar",
               "Pressione_Camera_Contr_Label", "Pressione_Camera_Registr_Label", "Pressione_Camera_Progr_Label",
               "Pressione_SP_Line", "Min_Pressione_Camera_Label", "Max_Pressione_Camera_Label", "-1", "4"},
              2100, 1155, t);
    Value_Box(data,
              {"Temp_Intercapedine_Frame", "Temperatura_Intercapedine_Controllo_Bar", nullptr,
               "Temp_Intercapedine_Contr_Label", nullptr, "Temp_Intercapedine_Progr_Label",
               "Temp_Intercapedine_SP_Line", "Min_Temp_Intercapedine_Label", "Max_Temp_Intercapedine_Label", "50",
               "150"},
              3300, 975, t);
    auto bar = [this](const char* name) { return qobject_cast<BarGauge*>(target_.Control(QLatin1String(name))); };
    Temperatura_Camera_Controllo_Bar = bar("Temperatura_Camera_Controllo_Bar");
    Temperatura_Camera_Registratore_Bar = bar("Temperatura_Camera_Registratore_Bar");
    Pressione_Camera_Controllo_Bar = bar("Pressione_Camera_Controllo_Bar");
    Pressione_Camera_Registratore_Bar = bar("Pressione_Camera_Registratore_Bar");
    Temperatura_Intercapedine_Controllo_Bar = bar("Temperatura_Intercapedine_Controllo_Bar");
    for (BarGauge* gauge : {Pressione_Camera_Controllo_Bar, Pressione_Camera_Registratore_Bar}) {
        gauge->set_min_value(-1);
        gauge->set_max_value(4);
        gauge->set_current_value(3);
    }
    Min_Pressione_Camera_Label = qobject_cast<QLabel*>(target_.Control(QStringLiteral("Min_Pressione_Camera_Label")));
    Max_Pressione_Camera_Label = qobject_cast<QLabel*>(target_.Control(QStringLiteral("Max_Pressione_Camera_Label")));
    // The design's fill pictures; the load puts App_Dir in front of each.
    for (BarGauge* gauge : {Time_Bar, Temperatura_Camera_Controllo_Bar, Pressione_Camera_Controllo_Bar,
                            Temperatura_Intercapedine_Controllo_Bar})
        gauge->setProperty("design_picture", QStringLiteral("Bar_Horizontal_Time.gif"));
    for (BarGauge* gauge : {Temperatura_Camera_Registratore_Bar, Pressione_Camera_Registratore_Bar})
        gauge->setProperty("design_picture", QStringLiteral("Bar_Horizontal_Green.gif"));

    Exit_Command = Box(this, "Exit_Command", 240, 8160, 7035, 735, t);
    Picture1 = Place<QLabel>(this, "Picture1", 0, 8760, 135, 255, t);
    Set_Back_Color(Picture1, kWindow_Back);
    Last_Terminato_Text = Place<QLineEdit>(this, "Last_Terminato_Text", 6360, 120, 855, 285, t);
    Last_Scaricato_Text = Place<QLineEdit>(this, "Last_Scaricato_Text", 6360, 390, 855, 285, t);
    for (QLineEdit* box : {Last_Terminato_Text, Last_Scaricato_Text}) {
        box->setReadOnly(true);
        box->setText(QStringLiteral("0"));
        box->setAlignment(Qt::AlignRight);
        box->hide();
    }
    for (QWidget* control : {static_cast<QWidget*>(Hidden_Label), static_cast<QWidget*>(Picture1),
                             static_cast<QWidget*>(Last_Scaricato_Text)})
        control->installEventFilter(this);

    connect(Off_Command, &QPushButton::clicked, this, [this] { Off_Command_Click(); });
    connect(On_Command, &QPushButton::clicked, this, [this] { On_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
}

void Sterilizzatore::Load_Captions() {
    setWindowTitle(Get_Text(323) + u' ' + QString::number(Sterilizers[Numero_Macchina].Number));
    Set_Captions({
        {"Commessa_Frame", 142, ""},           {"Operatore_Label", 405, ""},
        {"Commessa_Label", 410, ""},           {"Stato_Comunicazione_Frame", 403, ""},
        {"Indirizzo_Label", 404, ""},          {"Programma_Frame", 407, ""},
        {"Dati_Ciclo_Frame", 347, ""},         {"Tempo_Programmato_Label", 451, ""},
        {"Temp_Camera_Frame", 414, " [\u00b0C]"}, {"Pressione_Camera_Frame", 415, " [bar]"},
        {"Temp_Intercapedine_Frame", 413, " [\u00b0C]"},
    });
    Exit_Command->setText(Strip_Ampersands(Get_Text(156)));
}

Sterilizer_Window_State Sterilizzatore::Window_State_Now() const {
    Sterilizer_Window_State state;
    state.Default_Back_Color = Default_Back_Color;
    state.Alarm_Tag = Picture_Tag(Alarm_Image);
    const auto caption = [this](const char* name) { return Label_Text(name); };
    state.Chamber_Temp.Min_Caption = caption("Min_Temp_Camera_Label");
    state.Chamber_Temp.Max_Caption = caption("Max_Temp_Camera_Label");
    state.Chamber_Pressure.Min_Caption = caption("Min_Pressione_Camera_Label");
    state.Chamber_Pressure.Max_Caption = caption("Max_Pressione_Camera_Label");
    state.Jacket_Temp.Min_Caption = caption("Min_Temp_Intercapedine_Label");
    state.Jacket_Temp.Max_Caption = caption("Max_Temp_Intercapedine_Label");
    return state;
}

void Sterilizzatore::Refresh_Data() {
    const Sterilizer_Record& r = Sterilizers[Numero_Macchina];
    if (r.Kind == Kind_QD) {
        Refresh_Quenvar_QD_Data();
        return;
    }
    Apply(Sterilizer_Live_Paint(r, Window_State_Now()), Alarm_Image);
}

void Sterilizzatore::Refresh_Quenvar_QD_Data() {
    Apply(Quenvar_QD_Paint(Sterilizers[Numero_Macchina], Window_State_Now()), Alarm_Image);
}

void Sterilizzatore::Set_Machine_Enabled(bool enabled) { Sterilizers[Numero_Macchina].Enabled = enabled; }
void Sterilizzatore::Off_Command_Click() { Switch_Polling(false, Nome_Macchina_Label); }
void Sterilizzatore::On_Command_Click() { Switch_Polling(true, Nome_Macchina_Label); }

void Sterilizzatore::Hidden_Label_DblClick() { Request_Sterilizer_Last_Cycle(Numero_Macchina); }

void Sterilizzatore::Last_Scaricato_Text_DblClick() {
    Request_Cycle_Again(Numero_Macchina, Last_Terminato_Text->text(), Last_Scaricato_Text->text());
}

void Sterilizzatore::Picture1_DblClick() {
    Last_Terminato_Text->setVisible(Last_Terminato_Text->isHidden());
    Last_Scaricato_Text->setVisible(Last_Scaricato_Text->isHidden());
    Last_Terminato_Text->raise();
    Last_Scaricato_Text->raise();
}

bool Sterilizzatore::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Hidden_Label) Hidden_Label_DblClick();
        else if (watched == Picture1) Picture1_DblClick();
        else if (watched == Last_Scaricato_Text) Last_Scaricato_Text_DblClick();
        else return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

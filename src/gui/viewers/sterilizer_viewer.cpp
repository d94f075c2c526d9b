#include "gui/viewers/sterilizer_viewer.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <memory>

#include "core/common/formats.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/viewers/plateau.h"
#include "gui/common/colors.h"
#include "gui/common/fast_messages.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/channel_colors.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/sterilizer_printouts.h"

namespace {

constexpr Qt::WindowFlags kFrame_Flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

constexpr std::uint32_t kBgr_Green = 0xFF00;
constexpr std::uint32_t kBgr_Red = 0xFF;
constexpr std::uint32_t kBgr_Yellow = 0xFFFF;

QLineEdit* Locked_Text(QWidget* parent) {
    auto* text = new QLineEdit(parent);
    text->setReadOnly(true);
    return text;
}

}  // namespace

Graph::Graph(QWidget* parent)
    : QWidget(parent),
      TabStrip1(new QTabBar(this)),
      Plot(nullptr),
      Print_Command(new QPushButton(this)),
      Print_Window_Command(new QPushButton(this)),
      Print_240mmh_Command(new QPushButton(this)),
      Print_Events_Command(new QPushButton(this)),
      Exit_Command(new QPushButton(this)) {
    setObjectName(kSterilizer_Viewer);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | kFrame_Flags);

    for (int tab = 0; tab < 3; ++tab) TabStrip1->addTab(QString());
    TabStrip1->setExpanding(false);
    Set_Twips_Geometry(TabStrip1, 120, 240, 11415, 375);
    Frame[0] = new QWidget(this);
    Frame[1] = new QWidget(this);
    Frame[2] = new QWidget(this);
    Set_Twips_Geometry(Frame[0], 240, 600, 11175, 5775);
    Set_Twips_Geometry(Frame[1], 240, 720, 11175, 5655);
    Set_Twips_Geometry(Frame[2], 240, 720, 11175, 5655);
    Build_Graph_Page();
    Build_Data_Page();
    Build_Information_Page();

    Set_Twips_Geometry(Print_Command, 5160, 120, 1335, 375);
    Set_Twips_Geometry(Print_Window_Command, 6600, 120, 1575, 375);
    Set_Twips_Geometry(Print_240mmh_Command, 8280, 120, 1815, 375);
    Set_Twips_Geometry(Print_Events_Command, 8280, 120, 1815, 375);
    Set_Twips_Geometry(Exit_Command, 10200, 120, 1335, 375);
    Set_Outer_Size(this, 11670, 6600);
    Name_Controls({{TabStrip1, "TabStrip1"},
                   {Print_Command, "Print_Command"},
                   {Print_Window_Command, "Print_Window_Command"},
                   {Print_240mmh_Command, "Print_240mmh_Command"},
                   {Print_Events_Command, "Print_Events_Command"},
                   {Exit_Command, "Exit_Command"}});

    Frame[1]->hide();
    Frame[2]->hide();
    Print_Events_Command->hide();
    TabStrip1->lower();

    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) { TabStrip1_Click(index + 1); });
    connect(Print_Command, &QPushButton::clicked, this, [this] { Print_Command_Click(); });
    connect(Print_Window_Command, &QPushButton::clicked, this, [this] { Print_Window_Command_Click(); });
    connect(Print_240mmh_Command, &QPushButton::clicked, this, [this] { Print_240mmh_Command_Click(); });
    connect(Print_Events_Command, &QPushButton::clicked, this, [this] { Print_Events_Command_Click(); });
    connect(Update_Command, &QPushButton::clicked, this, [this] { Update_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
}

void Graph::Build_Graph_Page() {
    QWidget* page = Frame[0];
    Plot = new CyclePlot(page);
    Set_Twips_Geometry(Plot, 120, 120, 9255, 5655);

    Registratore_Frame = new QGroupBox(page);
    Controllo_Frame = new QGroupBox(page);
    Set_Twips_Geometry(Registratore_Frame, 9480, 360, 1575, 1095);
    Set_Twips_Geometry(Controllo_Frame, 9480, 1560, 1575, 1095);
    Temp_Regist_Check = new QCheckBox(Registratore_Frame);
    Press_Regist_Check = new QCheckBox(Registratore_Frame);
    Temp_Contr_Check = new QCheckBox(Controllo_Frame);
    Press_Contr_Check = new QCheckBox(Controllo_Frame);
    for (QCheckBox* check : {Temp_Regist_Check, Temp_Contr_Check}) Set_Twips_Geometry(check, 60, 300, 1500, 315);
    for (QCheckBox* check : {Press_Regist_Check, Press_Contr_Check}) Set_Twips_Geometry(check, 60, 660, 1500, 315);
    Temp_Contr_Check->setChecked(true);
    Press_Contr_Check->setChecked(true);

    Frame1 = new QGroupBox(page);
    Set_Twips_Geometry(Frame1, 9480, 2760, 1575, 1455);
    const auto legend_entry = [this](int y, QFrame*& line, QLabel*& label) {
        line = new QFrame(Frame1);
        Set_Twips_Geometry(line, 240, y - 15, 720, 30);
        label = new QLabel(Frame1);
        label->setAlignment(Qt::AlignCenter);
        Set_Twips_Geometry(label, 1200, y - 127, 255, 255);
    };
    legend_entry(360, Temp_Reg_Line, Temp_Reg_Label);
    legend_entry(600, Press_Reg_Line, Press_Reg_Label);
    legend_entry(840, Temp_Contr_Line, Temp_Contr_Label);
    legend_entry(1080, Press_Contr_Line, Press_Contr_Label);

    Update_Command = new QPushButton(page);
    Set_Twips_Geometry(Update_Command, 9720, 4440, 1095, 495);
    Name_Controls({{Plot, "Plot"},
                   {Registratore_Frame, "Registratore_Frame"},
                   {Controllo_Frame, "Controllo_Frame"},
                   {Frame1, "Frame1"},
                   {Temp_Regist_Check, "Temp_Regist_Check"},
                   {Press_Regist_Check, "Press_Regist_Check"},
                   {Temp_Contr_Check, "Temp_Contr_Check"},
                   {Press_Contr_Check, "Press_Contr_Check"},
                   {Temp_Reg_Line, "Temp_Reg_Line"},
                   {Press_Reg_Line, "Press_Reg_Line"},
                   {Temp_Contr_Line, "Temp_Contr_Line"},
                   {Press_Contr_Line, "Press_Contr_Line"},
                   {Temp_Reg_Label, "Temp_Reg_Label"},
                   {Press_Reg_Label, "Press_Reg_Label"},
                   {Temp_Contr_Label, "Temp_Contr_Label"},
                   {Press_Contr_Label, "Press_Contr_Label"},
                   {Update_Command, "Update_Command"}});
    Apply_Legend();
}

void Graph::Build_Data_Page() {
    RichTextBox1 = new Line_View(Frame[1]);
    Set_Twips_Geometry(RichTextBox1, 120, 0, 10935, 5655);
    Name_Controls({{RichTextBox1, "RichTextBox1"}});
}

QLineEdit* Graph::Add_Info_Row(QWidget* frame, const QString& name, const QString& caption, int top) {
    auto* label = new QLabel(caption, frame);
    Set_Twips_Geometry(label, 120, top + 30, 1695, 285);
    QLineEdit* text = Locked_Text(frame);
    Set_Twips_Geometry(text, 1800, top, 1695, 315);
    text->setObjectName(name);
    info_texts_.emplace_back(name, text);
    info_captions_.push_back(label);
    return text;
}

void Graph::Build_Information_Page() {
    QWidget* page = Frame[2];
    Commessa_Label = new QLabel(page);
    Commessa_Text = Locked_Text(page);
    Set_Twips_Geometry(Commessa_Label, 120, 240, 2055, 375);
    Set_Twips_Geometry(Commessa_Text, 2280, 240, 3375, 375);
    QFont code_font(QStringLiteral("MS Sans Serif"));
    code_font.setPointSizeF(12);
    code_font.setBold(true);
    Commessa_Text->setFont(code_font);
    Commessa_Label->setFont(code_font);

    Generale_Frame = new QGroupBox(page);
    Start_Plateau_Frame = new QGroupBox(page);
    Stop_Plateau_Frame = new QGroupBox(page);
    Plateau_Frame = new QGroupBox(page);
    Set_Twips_Geometry(Generale_Frame, 0, 840, 3615, 4695);
    Set_Twips_Geometry(Start_Plateau_Frame, 3720, 840, 3615, 2295);
    Set_Twips_Geometry(Stop_Plateau_Frame, 3720, 3240, 3615, 2295);
    Set_Twips_Geometry(Plateau_Frame, 7440, 840, 3615, 4695);

    const char* general[] = {"Machine_Text", "Cycle_Number_Text", "Cycle_Desc_Text", "Operator_Text", "Date_Text",
                             "Time_Text"};
    for (int row = 0; row < 6; ++row) {
        Add_Info_Row(Generale_Frame, QString::fromLatin1(general[row]), QString(), 360 + row * 690);
        generale_captions_[row] = info_captions_.back();
    }
    const auto plateau_rows = [this](QGroupBox* frame, const char* time_name, const char* suffix) {
        Add_Info_Row(frame, QString::fromLatin1(time_name), QStringLiteral("Time"), 300);
        const char* channels[] = {"Tc", "Pc", "Tr", "Pr"};
        const char* captions[] = {"Temp. Controller", "Press. Controller", "Temp. Recorder", "Press. Recorder"};
        for (int row = 0; row < 4; ++row)
            Add_Info_Row(frame, QStringLiteral("%1_%2_Text").arg(QLatin1String(channels[row]), QLatin1String(suffix)),
                         QString::fromLatin1(captions[row]), 690 + row * 390);
    };
    plateau_rows(Start_Plateau_Frame, "Start_Plateau_Time_Text", "Ini");
    plateau_rows(Stop_Plateau_Frame, "Stop_Plateau_Time_Text", "Fin");

    const char* names[] = {"T_Steril_Text", "Plateau_Time_Text", "Tc_Max_Text", "Tc_Min_Text",
                           "Tr_Max_Text",   "Tr_Min_Text",       "dt_Max_Text"};
    const char* captions[] = {"Temperature",    "Time",           "Temp. Contr. Max", "Temp. Contr. Min",
                              "Temp. Rec. Max", "Temp. Rec. Min", "dt Max"};
    for (int row = 0; row < 7; ++row)
        Add_Info_Row(Plateau_Frame, QString::fromLatin1(names[row]), QString::fromLatin1(captions[row]), 300 + row * 390);
    F0_Text = Add_Info_Row(Plateau_Frame, QStringLiteral("F0_Text"), QStringLiteral("F0"), 300 + 7 * 390);
    F0_Label = info_captions_.back();

    Esito_Shape = new QLabel(Plateau_Frame);
    Set_Twips_Geometry(Esito_Shape, 120, 3600, 3375, 855);
    Esito_Sterilizzazione_Label = new QLabel(Plateau_Frame);
    Set_Twips_Geometry(Esito_Sterilizzazione_Label, 120, 3600, 3375, 855);
    Esito_Sterilizzazione_Label->setAlignment(Qt::AlignCenter);
    QFont verdict_font(QStringLiteral("MS Sans Serif"));
    verdict_font.setPointSizeF(13.5);
    Esito_Sterilizzazione_Label->setFont(verdict_font);
    Esito_Sterilizzazione_Label->setAttribute(Qt::WA_TranslucentBackground);
    Name_Controls({{Commessa_Label, "Commessa_Label"},
                   {Commessa_Text, "Commessa_Text"},
                   {Generale_Frame, "Generale_Frame"},
                   {Start_Plateau_Frame, "Start_Plateau_Frame"},
                   {Stop_Plateau_Frame, "Stop_Plateau_Frame"},
                   {Plateau_Frame, "Plateau_Frame"},
                   {F0_Label, "F0_Label"},
                   {Esito_Shape, "Esito_Shape"},
                   {Esito_Sterilizzazione_Label, "Esito_Sterilizzazione_Label"}});
}

QLineEdit* Graph::Info_Text(const QString& name) const {
    for (const auto& [text_name, text] : info_texts_)
        if (text_name == name) return text;
    return nullptr;
}

void Graph::Update() {
    if (Source == 0)
        setWindowTitle(Get_Text(142) + u' ' + Codice_Commessa);
    else if (Source == 1)
        setWindowTitle(Strip_Ampersands(Get_Text(10)) + u' ' + Filename);
    TabStrip1->setTabText(0, Get_Text(533));
    TabStrip1->setTabText(1, Get_Text(534));
    TabStrip1->setTabText(2, Get_Text(372));
    Print_Command->setText(Get_Text(194));
    Print_Window_Command->setText(Get_Text(371));
    Print_240mmh_Command->setText(Get_Text(371.5));
    Print_Events_Command->setText(Get_Text(370.5));
    Exit_Command->setText(Get_Text(156));
    Controllo_Frame->setTitle(Get_Text(498));
    Registratore_Frame->setTitle(Get_Text(497));
    Temp_Contr_Check->setText(Get_Text(497.5));
    Temp_Regist_Check->setText(Get_Text(497.5));
    Press_Contr_Check->setText(Get_Text(498.5));
    Press_Regist_Check->setText(Get_Text(498.5));
    Update_Command->setText(Get_Text(161));
    Commessa_Label->setText(Get_Text(142));
    Generale_Frame->setTitle(Strip_Ampersands(Get_Text(172)));
    const double general[] = {402, 306, 74, 338.5, 169, 170};
    for (int row = 0; row < 6; ++row) generale_captions_[row]->setText(Get_Text(general[row]));
    Start_Plateau_Frame->setTitle(Get_Text(167.5));
    Stop_Plateau_Frame->setTitle(Get_Text(168.5));
    Plateau_Frame->setTitle(Get_Text(524.5));

    Print_Events_Command->move(Print_Events_Command->x(), Print_240mmh_Command->y());
    Set_Text_Color(Temp_Contr_Check, kBgr_Controller_Temperature);
    Set_Text_Color(Press_Contr_Check, kBgr_Controller_Pressure);
    Set_Text_Color(Temp_Regist_Check, kBgr_Recorder_Temperature);
    Set_Text_Color(Press_Regist_Check, kBgr_Recorder_Pressure);
    Set_Fill_Color(Temp_Contr_Line, kBgr_Controller_Temperature);
    Set_Fill_Color(Press_Contr_Line, kBgr_Controller_Pressure);
    Set_Fill_Color(Temp_Reg_Line, kBgr_Recorder_Temperature);
    Set_Fill_Color(Press_Reg_Line, kBgr_Recorder_Pressure);
}

void Graph::Show_Window() {
    Add_To_Main_Area(this);
    Load(true);
}

void Graph::Load(bool show) {
    current_tab_ = 1;
    TabStrip1->lower();
    Registratore_Frame->hide();
    Verbose = true;
    cycle_ = Sterilizer_Cycle_State();
    report_ = Cycle_Report();
    Result_Code = 0;

    Center_Form(this);
    Update();
    if (show) {
        // Visible while the file is read: the read lets no event in, so it is painted now.
        Form_Frame(this)->show();
        Paint_Now(this);
    }

    Cycle_Request request;
    request.Source = Source;
    request.Codice_Commessa = Codice_Commessa;
    request.Filename = Filename;
    request.Which = Which_Cycle;
    // The data tab's lines are made from the cycle's bytes, which the read replaces; they are
    // counted when the tab is first shown, as most openings never look at it.
    RichTextBox1->Clear();
    data_shown_ = false;
    const Read_Outcome outcome = Read_Sterilizer_Cycle(request, cycle_);

    const bool recorder = Has_Recorder(cycle_);
    const Graph_Channels boxes = Loaded_Channels(cycle_);
    Registratore_Frame->setVisible(recorder);
    Temp_Regist_Check->setChecked(boxes.Temp_Regist);
    Press_Regist_Check->setChecked(boxes.Press_Regist);
    F0_Label->setVisible(recorder);
    F0_Text->setVisible(recorder);
    legend_ = Loaded_Legend(cycle_);
    Apply_Legend();

    if (outcome != Read_Outcome::Read || cycle_.Sample_Count <= 2) {
        const Read_Outcome shown = outcome == Read_Outcome::Read ? Read_Outcome::No_Usable_Cycle : outcome;
        Fail_Load(Read_Failure_Message(shown, cycle_.Path), Read_Failure_Icon(shown));
        return;
    }
    const Plateau_Result plateau =
        cycle_.Steril_Temperature > 0 ? Find_Sterilization_Plateau(cycle_) : Plateau_Result();
    Fill_Cycle_Report(report_, cycle_, plateau, request);
    Fill_Information();
    Show_Verdict();
    Set_Up_Sterilizer_Graph(*Plot, cycle_);
    Plot->Refresh();
    Result_Code = 0;
}

void Graph::Fail_Load(const QString& message, int icon) {
    Result_Code = 1;
    if (!message.isEmpty()) Show_Message(message, icon);
}

void Graph::Show_Data_Text() {
    data_shown_ = true;
    RichTextBox1->setFont(QFont(QStringLiteral("Courier New"), 10));
    RichTextBox1->Set_Heading_Font(QFont(QStringLiteral("Arial"), 18));
    RichTextBox1->Set_Lines(std::make_unique<Shown_Lines>(Data_Lines(cycle_)));
    RichTextBox1->Count_All();
}

void Graph::Fill_Information() {
    Commessa_Text->setText(report_.Work_Order);
    const std::pair<const char*, QString> values[] = {
        {"Machine_Text", report_.Machine},
        {"Cycle_Number_Text", report_.Cycle_Number},
        {"Cycle_Desc_Text", report_.Description},
        {"Operator_Text", report_.Operator},
        {"Date_Text", report_.Date},
        {"Time_Text", report_.Time},
        {"Start_Plateau_Time_Text", report_.Start_Time},
        {"Tc_Ini_Text", report_.Tc_Start},
        {"Pc_Ini_Text", report_.Pc_Start},
        {"Tr_Ini_Text", report_.Tr_Start},
        {"Pr_Ini_Text", report_.Pr_Start},
        {"Stop_Plateau_Time_Text", report_.Stop_Time},
        {"Tc_Fin_Text", report_.Tc_Stop},
        {"Pc_Fin_Text", report_.Pc_Stop},
        {"Tr_Fin_Text", report_.Tr_Stop},
        {"Pr_Fin_Text", report_.Pr_Stop},
        {"T_Steril_Text", General_Number(report_.Temperature, 7) + QStringLiteral(" \u00B0C")},
        {"Plateau_Time_Text", report_.Duration},
        {"Tc_Max_Text", report_.Tc_Max},
        {"Tc_Min_Text", report_.Tc_Min},
        {"Tr_Max_Text", report_.Tr_Max},
        {"Tr_Min_Text", report_.Tr_Min},
        {"dt_Max_Text", report_.Delta_T_Max},
        {"F0_Text", report_.F0},
    };
    for (const auto& [name, value] : values)
        if (QLineEdit* text = Info_Text(QString::fromLatin1(name))) text->setText(value);
}

void Graph::Show_Verdict() {
    // The record's verdict text already tells a test from a cycle.
    Esito_Sterilizzazione_Label->setText(report_.Result);
    const std::uint32_t colour = cycle_.Cycle_Result == 1   ? kBgr_Green
                                 : cycle_.Cycle_Result == 2 ? kBgr_Red
                                                            : kBgr_Yellow;
    Set_Fill_Color(Esito_Shape, colour);
}

void Graph::Apply_Legend() {
    const auto apply = [](const Legend_Entry& entry, QFrame* line, QLabel* label) {
        line->setVisible(entry.Shown);
        label->setVisible(entry.Shown);
        label->setText(entry.Caption);
    };
    apply(legend_.Temp_Reg, Temp_Reg_Line, Temp_Reg_Label);
    apply(legend_.Press_Reg, Press_Reg_Line, Press_Reg_Label);
    apply(legend_.Temp_Contr, Temp_Contr_Line, Temp_Contr_Label);
    apply(legend_.Press_Contr, Press_Contr_Line, Press_Contr_Label);
}

void Graph::Update_Command_Click() {
    Graph_Channels ticked;
    ticked.Temp_Contr = Temp_Contr_Check->isChecked();
    ticked.Press_Contr = Press_Contr_Check->isChecked();
    ticked.Temp_Regist = Temp_Regist_Check->isChecked();
    ticked.Press_Regist = Press_Regist_Check->isChecked();
    Redraw_Sterilizer_Graph(*Plot, cycle_, ticked, legend_);
    Apply_Legend();
    Plot->Refresh();
}

void Graph::TabStrip1_Click(int tab) {
    if (tab < 1 || tab > 3 || tab == current_tab_) return;
    Frame[static_cast<size_t>(tab - 1)]->show();
    Frame[static_cast<size_t>(current_tab_ - 1)]->hide();
    Print_Command->setVisible(tab == 1);
    Print_Window_Command->setVisible(tab == 1);
    Print_240mmh_Command->setVisible(tab == 1);
    Print_Events_Command->setVisible(tab == 2);
    current_tab_ = tab;
    if (tab == 2 && !data_shown_) Show_Data_Text();
    if (TabStrip1->currentIndex() != tab - 1) TabStrip1->setCurrentIndex(tab - 1);
}

// Each handler's box lets events in: whatever unloads the window meanwhile waits for the handler.
void Graph::Print_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Sterilizer_Graph(*Plot, report_, Sterilizer_Graph_Printout::Page, Verbose);
}

void Graph::Print_Window_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Sterilizer_Graph(*Plot, report_, Sterilizer_Graph_Printout::Window, Verbose);
}

void Graph::Print_240mmh_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Sterilizer_Graph(*Plot, report_, Sterilizer_Graph_Printout::At_240mmh, Verbose);
}

void Graph::Print_Events_Command_Click() {
    const Window_Use_Guard in_use(this);
    Print_Sterilizer_Events(report_, Events_Text(cycle_), Verbose);
}

#include "gui/stats/statistics_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <cstdlib>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/common/colors.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/stats/cut_text_tips.h"
#include "gui/stats/job_grid_model.h"
#include "gui/stats/statistics_report.h"

namespace {

bool Washers_Of(Statistics_Family family) { return family == Statistics_Family::Washers; }

// An input mask of the date boxes: digit places "9" (a place may stay blank until the box is left),
// the separator kept literally, "_" the prompt character.
QString Input_Mask(QChar separator) {
    const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
    const QString sep = meta.contains(separator) ? QStringLiteral("\\") + separator : QString(separator);
    return QStringLiteral("99") + sep + QStringLiteral("99") + sep + QStringLiteral("9999;_");
}

// Sizes the columns to their designed widths (twips), each widened to its header's text in the
// header's font; the widest column gives that room back (down to half of itself), so the grid keeps
// its width and no header loses letters.
void Fit_Header_Widths(QHeaderView* header, const QStringList& texts, const QList<int>& designed_twips) {
    std::vector<int> widths;
    int widened = 0, widest = 0;
    for (qsizetype c = 0; c < designed_twips.size(); ++c) {
        const int designed = To_Pixels(designed_twips[c]);
        const int needed = header->fontMetrics().horizontalAdvance(texts.value(c)) + 8;
        widths.push_back(std::max(designed, needed));
        widened += widths.back() - designed;
        if (widths.back() > widths[size_t(widest)]) widest = int(c);
    }
    if (widths.empty()) return;
    widths[size_t(widest)] = std::max(widths[size_t(widest)] - widened, widths[size_t(widest)] / 2);
    for (size_t c = 0; c < widths.size(); ++c) header->resizeSection(int(c), widths[c]);
}

// A caption wider than its button is broken at the blank nearest its middle, as a two-line caption.
void Wrap_Caption(QPushButton* button) {
    QString text = button->text();
    const QFontMetrics metrics(button->font());
    QString shown = text;
    shown.remove(u'&');
    if (metrics.horizontalAdvance(shown) + To_Pixels(120) <= button->width() || text.contains(u'\n')) return;
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u' ' && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2))) best = i;
    if (best < 0) return;
    text[best] = u'\n';
    button->setText(text);
}

QTableWidget* New_Statistics_Grid(QWidget* parent, const char* name) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setDefaultSectionSize(To_Pixels(240));
    grid->setWordWrap(false);
    Show_Cut_Texts_In_Tooltips(grid);
    return grid;
}

}  // namespace

Statistics_Form::Statistics_Form(Statistics_Family family, QWidget* parent) : QWidget(parent), Family(family) {
    setObjectName(Washers_Of(family) ? QStringLiteral("Statistiche_Lavastrumenti")
                                     : QStringLiteral("Statistiche_Sterilizzatori"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The layout in twips was made for an eight-point sans-serif font.
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(8);
    setFont(small);
    Build_Controls();
    Lay_Out();
    Set_Tab_Order();
    Load_Captions();
    Init_Criteria();
    Init_Statistics_Grids();
    Connect_Criteria();
    Install_Form_Key_Preview(this, 0);
    Add_Close_Refusal(this, [this] { return Searching(); });
    Search_Command->setEnabled(!Statistics_Run_Under_Way());
    Center_Form(this);
}

Statistics_Form::~Statistics_Form() = default;

void Statistics_Form::Build_Controls() {
    const bool washers = Washers_Of(Family);
    Criteri_Frame = new QGroupBox(this);
    Macchina_Label = new QLabel(Criteri_Frame);
    Macchine_Combo = new QComboBox(Criteri_Frame);
    Ciclo_Label = new QLabel(Criteri_Frame);
    Cicli_Combo = new QComboBox(Criteri_Frame);
    Esito_Label = new QLabel(Criteri_Frame);
    Esiti_Combo = new QComboBox(Criteri_Frame);
    Operatore_Label = new QLabel(Criteri_Frame);
    Operatore_Text = new QLineEdit(Criteri_Frame);
    if (washers) {
        Temp_Disinfezione_Label = new QLabel(Criteri_Frame);
        Temp_Disinfezione_Text = new QLineEdit(Criteri_Frame);
        Label1 = new QLabel(QStringLiteral("°C"), Criteri_Frame);
    }
    Data_Sterilizzazione_Frame = new QGroupBox(Criteri_Frame);
    Oggi_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Mese_Corrente_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Mese_Scorso_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Anno_Corrente_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Anno_Scorso_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Ricerca_Libera_Option = new QRadioButton(Data_Sterilizzazione_Frame);
    Inizio_Data_Label = new QLabel(Data_Sterilizzazione_Frame);
    Fine_Data_Label = new QLabel(Data_Sterilizzazione_Frame);
    Inizio_Data_Text = new QLineEdit(Data_Sterilizzazione_Frame);
    Fine_Data_Text = new QLineEdit(Data_Sterilizzazione_Frame);
    SubDir_Search_Check = new QCheckBox(Criteri_Frame);
    Reset_Criteri_Command = new QPushButton(Criteri_Frame);
    Risultato_Frame = new QGroupBox(this);
    Commesse_Grid = new QTableView(Risultato_Frame);
    Results_Count_Label = new QLabel(Risultato_Frame);
    Results_Count_Text = new QLineEdit(Risultato_Frame);
    Progress_Frame = new QFrame(this);
    Status_Text = new QLineEdit(Progress_Frame);
    Search_ProgressBar = new QProgressBar(Progress_Frame);
    Stop_Search_Command = new QPushButton(Progress_Frame);
    Search_Command = new QPushButton(this);
    Statistiche_Command = new QPushButton(this);
    Print_Command = new QPushButton(this);
    Exit_Command = new QPushButton(this);
    Results_Count2_Label = new QLabel(this);
    Results_Count2_Text = new QLineEdit(this);
    Statistiche_Frame = new QWidget(this);
    Tab_Page = new QFrame(Statistiche_Frame);
    TabStrip1 = new QTabBar(Statistiche_Frame);
    Tab1_Frame = new QWidget(Statistiche_Frame);
    Tab2_Frame = new QWidget(Statistiche_Frame);
    Cicli_Label = new QLabel(Tab1_Frame);
    Cicli_Grid = New_Statistics_Grid(Tab1_Frame, "Cicli_Grid");
    Risultato_Label = new QLabel(Tab2_Frame);
    Risultati_Grid = New_Statistics_Grid(Tab2_Frame, "Risultati_Grid");
    Allarmi_Label = new QLabel(Tab2_Frame);
    Allarmi_Grid = New_Statistics_Grid(Tab2_Frame, "Allarmi_Grid");
    if (washers) {
        Consumi_Label = new QLabel(Tab2_Frame);
        Consumi_Grid = New_Statistics_Grid(Tab2_Frame, "Consumi_Grid");
    }

    Name_Controls({{Criteri_Frame, "Criteri_Frame"},
                   {Macchina_Label, "Macchina_Label"},
                   {Macchine_Combo, washers ? "Lavastrumenti_Combo" : "Sterilizzatori_Combo"},
                   {Ciclo_Label, "Ciclo_Label"},
                   {Cicli_Combo, "Cicli_Combo"},
                   {Esito_Label, "Esito_Label"},
                   {Esiti_Combo, "Esiti_Combo"},
                   {Operatore_Label, "Operatore_Label"},
                   {Operatore_Text, "Operatore_Text"},
                   {Data_Sterilizzazione_Frame, "Data_Sterilizzazione_Frame"},
                   {Oggi_Option, "Oggi_Option"},
                   {Mese_Corrente_Option, "Mese_Corrente_Option"},
                   {Mese_Scorso_Option, "Mese_Scorso_Option"},
                   {Anno_Corrente_Option, "Anno_Corrente_Option"},
                   {Anno_Scorso_Option, "Anno_Scorso_Option"},
                   {Ricerca_Libera_Option, "Ricerca_Libera_Option"},
                   {Inizio_Data_Label, "Inizio_Data_Sterilizzazione_Label"},
                   {Fine_Data_Label, "Fine_Data_Sterilizzazione_Label"},
                   {Inizio_Data_Text, washers ? "Inizio_Data_Lavaggio_Text" : "Inizio_Data_Sterilizzazione_Text"},
                   {Fine_Data_Text, washers ? "Fine_Data_Lavaggio_Text" : "Fine_Data_Sterilizzazione_Text"},
                   {SubDir_Search_Check, "SubDir_Search_Check"},
                   {Reset_Criteri_Command, "Reset_Criteri_Command"},
                   {Risultato_Frame, "Risultato_Frame"},
                   {Commesse_Grid, "Commesse_Grid"},
                   {Results_Count_Label, "Results_Count_Label"},
                   {Results_Count_Text, "Results_Count_Text"},
                   {Progress_Frame, "Progress_Frame"},
                   {Status_Text, "Status_Text"},
                   {Search_ProgressBar, "Search_ProgressBar"},
                   {Stop_Search_Command, "Stop_Search_Command"},
                   {Search_Command, "Search_Command"},
                   {Statistiche_Command, "Statistiche_Command"},
                   {Print_Command, "Print_Command"},
                   {Exit_Command, "Exit_Command"},
                   {Results_Count2_Label, "Results_Count2_Label"},
                   {Results_Count2_Text, "Results_Count2_Text"},
                   {Statistiche_Frame, "Statistiche_Frame"},
                   {TabStrip1, "TabStrip1"},
                   {Tab1_Frame, "Tab1_Frame"},
                   {Tab2_Frame, "Tab2_Frame"},
                   {Cicli_Label, "Cicli_Label"},
                   {Risultato_Label, "Risultato_Label"},
                   {Allarmi_Label, "Allarmi_Label"}});
    if (washers)
        Name_Controls({{Temp_Disinfezione_Label, "Temp_Disinfezione_Label"},
                       {Temp_Disinfezione_Text, "Temp_Disinfezione_Text"},
                       {Label1, "Label1"},
                       {Consumi_Label, "Consumi_Label"}});

    jobs_model_ = new Job_Grid_Model(Family, this);
    Commesse_Grid->setModel(jobs_model_);
    Commesse_Grid->verticalHeader()->hide();
    Commesse_Grid->verticalHeader()->setDefaultSectionSize(To_Pixels(240));
    Commesse_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Commesse_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Commesse_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Commesse_Grid->setWordWrap(false);
    Commesse_Grid->horizontalHeader()->setHighlightSections(false);

    Macchine_Combo->setEditable(true);
    Cicli_Combo->setEditable(true);
    Esiti_Combo->setEditable(true);
    for (QComboBox* combo : {Macchine_Combo, Cicli_Combo, Esiti_Combo}) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(16);
    }
    Results_Count_Text->setReadOnly(true);
    Results_Count2_Text->setReadOnly(true);
    Results_Count_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Results_Count2_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Status_Text->setReadOnly(true);
    Search_ProgressBar->setTextVisible(false);
    SubDir_Search_Check->setLayoutDirection(Qt::RightToLeft);  // the box on the right of its caption
    Progress_Frame->setFrameShape(QFrame::StyledPanel);
    Tab_Page->setFrameShape(QFrame::StyledPanel);
    TabStrip1->setDrawBase(false);
    TabStrip1->setExpanding(false);
    TabStrip1->addTab(QString());
    TabStrip1->addTab(QString());

    Progress_Frame->hide();
    Print_Command->hide();
    Results_Count2_Label->hide();
    Results_Count2_Text->hide();
    Statistiche_Frame->hide();
    Tab1_Frame->hide();
    Tab2_Frame->hide();
    Ricerca_Libera_Option->setChecked(true);
}

void Statistics_Form::Lay_Out() {
    const bool washers = Washers_Of(Family);
    // The sterilizer window has no temperature row: its rows below the machine stand lower.
    const int cycle_top = washers ? 840 : 960;
    const int result_top = washers ? 1200 : 1440;
    const int operator_top = washers ? 1560 : 1920;
    const int dates_top = washers ? 2280 : 2400;
    const int bottom_row = washers ? 4800 : 4920;
    Set_Twips_Geometry(Criteri_Frame, 120, 120, 5535, 5415);
    Set_Twips_Geometry(Macchina_Label, 360, 480, 1575, 255);
    Set_Twips_Geometry(Macchine_Combo, 2520, 480, 2055, 315);
    Set_Twips_Geometry(Ciclo_Label, 360, cycle_top, 1575, 255);
    Set_Twips_Geometry(Cicli_Combo, 2520, cycle_top, 2055, 315);
    Set_Twips_Geometry(Esito_Label, 360, result_top, 1575, 255);
    Set_Twips_Geometry(Esiti_Combo, 2520, result_top, 2055, 315);
    Set_Twips_Geometry(Operatore_Label, 360, operator_top, 2175, 255);
    Set_Twips_Geometry(Operatore_Text, 2520, operator_top, 2175, 285);
    if (washers) {
        Set_Twips_Geometry(Temp_Disinfezione_Label, 360, 1920, 2175, 255);
        Set_Twips_Geometry(Temp_Disinfezione_Text, 2520, 1920, 735, 285);
        Set_Twips_Geometry(Label1, 3360, 1920, 375, 255);
    }
    Set_Twips_Geometry(Data_Sterilizzazione_Frame, 225, dates_top, 5055, 2415);
    Set_Twips_Geometry(Oggi_Option, 240, 360, 3015, 255);
    Set_Twips_Geometry(Mese_Corrente_Option, 240, 600, 3015, 255);
    Set_Twips_Geometry(Mese_Scorso_Option, 240, 840, 3015, 255);
    Set_Twips_Geometry(Anno_Corrente_Option, 240, 1080, 3015, 255);
    Set_Twips_Geometry(Anno_Scorso_Option, 240, 1320, 3015, 255);
    Set_Twips_Geometry(Ricerca_Libera_Option, 240, 1560, 1575, 255);
    Set_Twips_Geometry(Inizio_Data_Label, 2040, 1560, 1215, 255);
    Set_Twips_Geometry(Fine_Data_Label, 2040, 1920, 1215, 255);
    Set_Twips_Geometry(Inizio_Data_Text, 3480, 1560, 1335, 285);
    Set_Twips_Geometry(Fine_Data_Text, 3480, 1920, 1335, 285);
    Set_Twips_Geometry(SubDir_Search_Check, 240, bottom_row, 2535, 375);
    Set_Twips_Geometry(Reset_Criteri_Command, 3240, bottom_row, 2055, 375);
    Set_Twips_Geometry(Risultato_Frame, 5760, 120, 5535, 5415);
    Set_Twips_Geometry(Commesse_Grid, 240, 360, 5055, 4455);
    if (washers)
        Set_Twips_Geometry(Results_Count_Label, 2520, 4920, 1695, 255);
    else
        Set_Twips_Geometry(Results_Count_Label, 1800, 4920, 2415, 255);
    Set_Twips_Geometry(Results_Count_Text, 4440, 4920, 855, 285);
    Set_Twips_Geometry(Progress_Frame, 120, 5520, 5535, 975);
    Set_Twips_Geometry(Status_Text, 120, 240, 3975, 285);
    Set_Twips_Geometry(Search_ProgressBar, 120, 600, 3975, 255);
    Set_Twips_Geometry(Stop_Search_Command, 4200, 240, 1215, 615);
    Set_Twips_Geometry(Search_Command, 7800, 5760, 1095, 615);
    Set_Twips_Geometry(Statistiche_Command, 9000, 5760, 1095, 615);
    Set_Twips_Geometry(Print_Command, 9000, 5760, 1095, 615);
    Set_Twips_Geometry(Exit_Command, 10200, 5760, 1095, 615);
    Set_Twips_Geometry(Results_Count2_Label, 4920, 5760, 1695, 255);
    Set_Twips_Geometry(Results_Count2_Text, 6720, 5760, 855, 285);
    Set_Twips_Geometry(Statistiche_Frame, 120, 120, 11175, 5415);
    Set_Twips_Geometry(TabStrip1, 0, 0, 11175, 360);
    Set_Twips_Geometry(Tab_Page, 0, 345, 11175, 5070);
    Set_Twips_Geometry(Tab1_Frame, 120, 480, 10890, 4770);
    Set_Twips_Geometry(Tab2_Frame, 120, 480, 10890, 4860);
    Set_Twips_Geometry(Cicli_Label, 120, 0, 1695, 255);
    Set_Twips_Geometry(Cicli_Grid, 120, 240, 10695, 4380);
    Set_Twips_Geometry(Risultato_Label, 120, 0, 1695, 255);
    if (washers) {
        Set_Twips_Geometry(Risultati_Grid, 120, 240, 5175, 1980);
        Set_Twips_Geometry(Allarmi_Label, 120, 2400, 1695, 255);
        Set_Twips_Geometry(Allarmi_Grid, 120, 2640, 5175, 1980);
        Set_Twips_Geometry(Consumi_Label, 5640, 0, 1695, 255);
        Set_Twips_Geometry(Consumi_Grid, 5640, 240, 5175, 4380);
    } else {
        Set_Twips_Geometry(Risultati_Grid, 120, 240, 5175, 4380);
        Set_Twips_Geometry(Allarmi_Label, 5640, 0, 1695, 255);
        Set_Twips_Geometry(Allarmi_Grid, 5640, 240, 5175, 4380);
    }
    Set_Outer_Size(this, 11490, 6600);
}

void Statistics_Form::Set_Tab_Order() {
    QList<QWidget*> order{Macchine_Combo, Cicli_Combo, Esiti_Combo, Operatore_Text};
    if (Temp_Disinfezione_Text) order << Temp_Disinfezione_Text;
    order << Oggi_Option << Mese_Corrente_Option << Mese_Scorso_Option << Anno_Corrente_Option << Anno_Scorso_Option
          << Ricerca_Libera_Option << Inizio_Data_Text << Fine_Data_Text << SubDir_Search_Check << Reset_Criteri_Command
          << Search_Command << Statistiche_Command << Exit_Command << Commesse_Grid << Results_Count_Text
          << Stop_Search_Command << Print_Command << TabStrip1 << Risultati_Grid << Allarmi_Grid;
    if (Consumi_Grid) order << Consumi_Grid;
    order << Status_Text << Cicli_Grid << Results_Count2_Text;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void Statistics_Form::Load_Captions() {
    const bool washers = Washers_Of(Family);
    setWindowTitle(Strip_Ampersands(Get_Text(washers ? 179.5 : 178.5)));
    Criteri_Frame->setTitle(Get_Text(220.5));
    Macchina_Label->setText(Get_Text(washers ? 402.5 : 323));
    Ciclo_Label->setText(Get_Text(135));
    Esito_Label->setText(Get_Text(washers ? 507 : 330));
    Operatore_Label->setText(Get_Text(525));
    if (washers) Temp_Disinfezione_Label->setText(Get_Text(413.5));
    Data_Sterilizzazione_Frame->setTitle(Get_Text(washers ? 349 : 329));
    Oggi_Option->setText(Get_Text(169.5));
    Mese_Corrente_Option->setText(Get_Text(170.5));
    Mese_Scorso_Option->setText(Get_Text(171.5));
    Anno_Corrente_Option->setText(Get_Text(172.5));
    Anno_Scorso_Option->setText(Get_Text(173.5));
    Ricerca_Libera_Option->setText(Get_Text(174.5));
    Inizio_Data_Label->setText(Get_Text(179));
    Fine_Data_Label->setText(Get_Text(180));
    SubDir_Search_Check->setText(Get_Text(541));
    Reset_Criteri_Command->setText(Get_Text(221.5));
    Risultato_Frame->setTitle(Get_Text(328));
    Results_Count_Label->setText(Get_Text(540));
    Results_Count_Text->setText(QStringLiteral("0"));
    Stop_Search_Command->setText(Get_Text(539));
    Search_Command->setText(Get_Text(164));
    Statistiche_Command->setText(Get_Text(180.5));
    Print_Command->setText(Get_Text(194));
    Exit_Command->setText(Get_Text(156));
    Results_Count2_Label->setText(Get_Text(540));
    Results_Count2_Text->setText(QStringLiteral("0"));
    for (QPushButton* button : findChildren<QPushButton*>()) Wrap_Caption(button);
    TabStrip1->setTabText(0, Get_Text(181.5));
    TabStrip1->setTabText(1, Get_Text(182.5));
    Cicli_Label->setText(Get_Text(135));
    Risultato_Label->setText(Get_Text(washers ? 507 : 330));
    Allarmi_Label->setText(Get_Text(411.5));
    if (washers) Consumi_Label->setText(Strip_Ampersands(Get_Text(348.5)));

    QStringList headers{Get_Text(132), Get_Text(washers ? 349 : 329), Get_Text(339), Get_Text(541.5)};
    QList<int> widths{1560, 1670, 1775, 5000};
    if (!washers) {
        headers << Get_Text(323);
        widths << 1670;
    }
    jobs_model_->Set_Headers(headers);
    Fit_Header_Widths(Commesse_Grid->horizontalHeader(), headers, widths);
}

void Statistics_Form::Init_Criteria() {
    Macchine_Combo->addItems(Criteria_Machine_Names(Family));
    Cicli_Combo->addItems(Criteria_Cycle_Names(Family));
    Esiti_Combo->addItems({Get_Text(331), Get_Text(332)});
    for (QComboBox* combo : {Macchine_Combo, Cicli_Combo, Esiti_Combo}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    const QChar separator = Locale_Date_Separator();
    for (QLineEdit* box : {Inizio_Data_Text, Fine_Data_Text}) {
        box->setInputMask(Input_Mask(separator));
        box->setText(Empty_Date_Text(separator));
        box->installEventFilter(this);
    }
    if (Temp_Disinfezione_Text) Temp_Disinfezione_Text->installEventFilter(this);
    Date_Option_Click(Date_Range_Option::Free_Search);
    Print_Command->setEnabled(false);
}

void Statistics_Form::Connect_Criteria() {
    for (QComboBox* combo : {Macchine_Combo, Cicli_Combo, Esiti_Combo}) {
        connect(combo, &QComboBox::editTextChanged, this, [this] { Clear_Results(); });
        connect(combo, &QComboBox::activated, this, [this] { Clear_Results(); });
    }
    QList<QLineEdit*> boxes{Operatore_Text, Inizio_Data_Text, Fine_Data_Text};
    // The temperature is a criterion like the others: its change leaves no result of another search.
    if (Temp_Disinfezione_Text) boxes << Temp_Disinfezione_Text;
    for (QLineEdit* box : boxes) connect(box, &QLineEdit::textChanged, this, [this] { Clear_Results(); });

    const std::pair<QRadioButton*, Date_Range_Option> options[] = {
        {Oggi_Option, Date_Range_Option::Today},
        {Mese_Corrente_Option, Date_Range_Option::Current_Month},
        {Mese_Scorso_Option, Date_Range_Option::Last_Month},
        {Anno_Corrente_Option, Date_Range_Option::Current_Year},
        {Anno_Scorso_Option, Date_Range_Option::Last_Year},
        {Ricerca_Libera_Option, Date_Range_Option::Free_Search},
    };
    for (const auto& [button, option] : options)
        connect(button, &QRadioButton::clicked, this, [this, option = option] { Date_Option_Click(option); });
    connect(Reset_Criteri_Command, &QPushButton::clicked, this, [this] { Reset_Criteri_Command_Click(); });
    connect(Search_Command, &QPushButton::clicked, this, [this] { Search_Command_Click(); });
    connect(Stop_Search_Command, &QPushButton::clicked, this, [this] { Stop_Search_Command_Click(); });
    connect(Statistiche_Command, &QPushButton::clicked, this, [this] { Statistiche_Command_Click(); });
    connect(Print_Command, &QPushButton::clicked, this, [this] { Print_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Exit_Command_Click(); });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    connect(Commesse_Grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Commesse_Grid_DblClick(index.row() + 1); });
}

bool Statistics_Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == Inizio_Data_Text || watched == Fine_Data_Text) {
            auto* box = static_cast<QLineEdit*>(watched);
            const QString checked = Check_Date_Text(box->displayText(), Locale_Date_Separator());
            if (checked != box->displayText()) box->setText(checked);
        } else if (watched == Temp_Disinfezione_Text) {
            const QString normal = Normalize_Temperature_Text(Temp_Disinfezione_Text->text());
            if (normal != Temp_Disinfezione_Text->text()) Temp_Disinfezione_Text->setText(normal);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Statistics_Form::Start_Date_Text() const { return Inizio_Data_Text->displayText(); }
QString Statistics_Form::End_Date_Text() const { return Fine_Data_Text->displayText(); }

bool Statistics_Form::Searching() const { return Progress_Frame->isVisibleTo(this); }

const QList<Job_Row>& Statistics_Form::Jobs() const { return jobs_model_->Jobs(); }
QStringList Statistics_Form::Job_Cells(int row) const { return jobs_model_->Cells(row); }
int Statistics_Form::Job_Grid_Rows() const { return jobs_model_->rowCount(); }

const Statistics_Grid& Statistics_Form::Grid(Statistics_Grid_Kind kind) const {
    for (const Statistics_Grid& grid : grids_)
        if (grid.Kind == kind) return grid;
    static const Statistics_Grid none;
    return none;
}

QTableWidget* Statistics_Form::Grid_Control(Statistics_Grid_Kind kind) const {
    switch (kind) {
        case Statistics_Grid_Kind::Cycles: return Cicli_Grid;
        case Statistics_Grid_Kind::Alarms: return Allarmi_Grid;
        case Statistics_Grid_Kind::Results: return Risultati_Grid;
        case Statistics_Grid_Kind::Consumptions: return Consumi_Grid;
    }
    return nullptr;
}

void Statistics_Form::Show_Grid(const Statistics_Grid& grid) {
    QTableWidget* control = Grid_Control(grid.Kind);
    if (!control) return;
    for (Statistics_Grid& kept : grids_)
        if (kept.Kind == grid.Kind) kept = grid;
    const int columns = static_cast<int>(grid.Columns.size());
    control->clear();
    control->setColumnCount(columns);
    control->setRowCount(static_cast<int>(grid.Rows.size()));
    const QColor total_colour = Bgr_Color(kTotal_Row_Colour);
    // A header wider than its column in this font widens the column, and the widest column gives
    // the room back, so the grid keeps its width and no header loses letters.
    QStringList headers;
    QList<int> designed;
    for (int c = 0; c < columns; ++c) {
        const Grid_Column& column = grid.Columns[c];
        auto* header = new QTableWidgetItem(column.Header);
        header->setTextAlignment(Qt::AlignVCenter | (column.Header_Right ? Qt::AlignRight : Qt::AlignLeft));
        control->setHorizontalHeaderItem(c, header);
        headers << column.Header;
        designed << column.Width;
    }
    Fit_Header_Widths(control->horizontalHeader(), headers, designed);
    for (int r = 0; r < static_cast<int>(grid.Rows.size()); ++r) {
        const Grid_Row& row = grid.Rows[r];
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(row.Cells.value(c));
            // Numbers stand right as the headers over them; the machine column is left-aligned.
            const bool right = grid.Columns[c].Header_Right && c != 1;
            item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
            if (row.Kind == Grid_Row_Kind::Total) item->setBackground(total_colour);
            control->setItem(r, c, item);
        }
    }
}

void Statistics_Form::Init_Statistics_Grids() {
    if (grids_.isEmpty())
        for (const Statistics_Grid_Kind kind : Statistics_Grid_Kinds(Family)) grids_ << Statistics_Grid{kind, {}, {}};
    for (const Statistics_Grid_Kind kind : Statistics_Grid_Kinds(Family)) Show_Grid(Init_Statistics_Grid(kind, Family));
}

void Statistics_Form::Clear_Results() {
    jobs_model_->Clear();
    Results_Count_Text->setText(QStringLiteral("0"));
    Init_Statistics_Grids();
    Print_Command->setEnabled(false);
}

void Statistics_Form::Date_Option_Click(Date_Range_Option option) {
    const QChar separator = Locale_Date_Separator();
    if (const auto range = Date_Range(option, Today())) {
        Inizio_Data_Text->setText(Normal_Date_Text(range->first, separator));
        Fine_Data_Text->setText(Normal_Date_Text(range->second, separator));
    }
    const bool free = option == Date_Range_Option::Free_Search;
    Inizio_Data_Text->setEnabled(free);
    Fine_Data_Text->setEnabled(free);
    QRadioButton* button = option == Date_Range_Option::Today           ? Oggi_Option
                           : option == Date_Range_Option::Current_Month ? Mese_Corrente_Option
                           : option == Date_Range_Option::Last_Month    ? Mese_Scorso_Option
                           : option == Date_Range_Option::Current_Year  ? Anno_Corrente_Option
                           : option == Date_Range_Option::Last_Year     ? Anno_Scorso_Option
                                                                        : Ricerca_Libera_Option;
    if (!button->isChecked()) button->setChecked(true);
}

void Statistics_Form::Reset_Criteri_Command_Click() {
    for (QComboBox* combo : {Macchine_Combo, Cicli_Combo, Esiti_Combo}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    Operatore_Text->clear();
    Date_Option_Click(Date_Range_Option::Free_Search);
    const QChar separator = Locale_Date_Separator();
    Inizio_Data_Text->setText(Empty_Date_Text(separator));
    Fine_Data_Text->setText(Empty_Date_Text(separator));
    if (Temp_Disinfezione_Text) Temp_Disinfezione_Text->clear();
}

void Statistics_Form::Statistiche_Command_Click() {
    if (Statistiche_Frame->isVisibleTo(this)) return;
    Statistiche_Frame->raise();
    Statistiche_Frame->show();
    Search_Command->hide();
    Statistiche_Command->hide();
    Print_Command->show();
    TabStrip1->setCurrentIndex(0);
    Tab1_Frame->show();
    Tab2_Frame->hide();
    Criteri_Frame->hide();
    Risultato_Frame->hide();
    Results_Count2_Label->show();
    Results_Count2_Text->show();
    Results_Count2_Text->setText(Results_Count_Text->text());
}

void Statistics_Form::Exit_Command_Click() {
    if (!Statistiche_Frame->isVisibleTo(this)) {
        Unload_Form(this);
        return;
    }
    Print_Command->hide();
    Statistiche_Command->show();
    Search_Command->show();
    Statistiche_Frame->hide();
    Criteri_Frame->show();
    Risultato_Frame->show();
    Results_Count2_Label->hide();
    Results_Count2_Text->hide();
}

void Statistics_Form::TabStrip1_Click() {
    const bool first = TabStrip1->currentIndex() == 0;
    Tab1_Frame->setVisible(first);
    Tab2_Frame->setVisible(!first);
}

void Statistics_Form::Commesse_Grid_DblClick(int row) {
    if (row < 1 || row > Jobs().size()) return;
    const Job_Row& job = Jobs()[row - 1];
    if (job.Code.isEmpty() || job.Path.isEmpty()) return;
    // The other kind's viewer stays open: each statistics window opens only its own kind.
    const QString viewer = Washers_Of(Family) ? QStringLiteral("Washing_Graph") : QStringLiteral("Graph");
    if (Hooks().Open_File_Viewer) Hooks().Open_File_Viewer(viewer, job.Path, false);
}

void Statistics_Form::Print_Command_Click() {
    Statistics_Report report;
    report.Family = Family;
    report.Machine = Macchine_Combo->currentText();
    report.Cycle = Cicli_Combo->currentText();
    report.Result = Esiti_Combo->currentText();
    report.Operator = Operatore_Text->text();
    report.Start_Date = Start_Date_Text();
    report.End_Date = End_Date_Text();
    if (Temp_Disinfezione_Text) report.Temperature = Temp_Disinfezione_Text->text();
    report.Results_Count = Results_Count_Text->text();
    // Cycles, results, alarms and (washers) consumptions: the printed order.
    for (const Statistics_Grid_Kind kind : {Statistics_Grid_Kind::Cycles, Statistics_Grid_Kind::Results,
                                            Statistics_Grid_Kind::Alarms, Statistics_Grid_Kind::Consumptions})
        if (Grid_Control(kind)) report.Grids << Grid(kind);
    Print_Statistics_Report(report);
}

void Statistics_Form::closeEvent(QCloseEvent* event) {
    // Refused without a message while a run walks the archive, whatever asks.
    if (Searching()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- menu commands

namespace {

Statistics_Form* Show_Single(Statistics_Family family, const QString& name) {
    if (QWidget* open = Find_Form(name)) {
        if (auto* form = qobject_cast<Statistics_Form*>(open)) {
            Form_Frame(form)->show();
            form->activateWindow();
            return form;
        }
    }
    auto* window = new Statistics_Form(family);
    Show_In_Main_Area(window);
    return window;
}

}  // namespace

Statistics_Form* Show_Statistiche_Sterilizzatori() {
    return Show_Single(Statistics_Family::Sterilizers, QStringLiteral("Statistiche_Sterilizzatori"));
}

Statistics_Form* Show_Statistiche_Lavastrumenti() {
    return Show_Single(Statistics_Family::Washers, QStringLiteral("Statistiche_Lavastrumenti"));
}

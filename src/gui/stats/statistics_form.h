#pragma once
// The two statistics windows, twins of one design: Statistiche_Sterilizzatori and
// Statistiche_Lavastrumenti. The criteria view (criteria, the work orders found, the run's progress)
// and the statistics view (the grids on two tabs, the report) share the window. A run walks the
// archive with the polling timer off; the window and the main window refuse to close meanwhile, and
// only one run goes at a time over both windows.

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

#include "core/stats/statistics_criteria.h"
#include "core/stats/statistics_grids.h"
#include "core/stats/statistics_run.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableView;
class QTableWidget;
class Job_Grid_Model;

class Statistics_Form : public QWidget {
    Q_OBJECT

public:
    explicit Statistics_Form(Statistics_Family family, QWidget* parent = nullptr);
    ~Statistics_Form() override;

    const Statistics_Family Family;

    QGroupBox* Criteri_Frame;
    QLabel* Macchina_Label;
    QComboBox* Macchine_Combo;  // Sterilizzatori_Combo or Lavastrumenti_Combo
    QLabel* Ciclo_Label;
    QComboBox* Cicli_Combo;
    QLabel* Esito_Label;
    QComboBox* Esiti_Combo;
    QLabel* Operatore_Label;
    QLineEdit* Operatore_Text;
    QLabel* Temp_Disinfezione_Label = nullptr;  // washers only
    QLineEdit* Temp_Disinfezione_Text = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Data_Sterilizzazione_Frame;
    QRadioButton* Oggi_Option;
    QRadioButton* Mese_Corrente_Option;
    QRadioButton* Mese_Scorso_Option;
    QRadioButton* Anno_Corrente_Option;
    QRadioButton* Anno_Scorso_Option;
    QRadioButton* Ricerca_Libera_Option;
    QLabel* Inizio_Data_Label;
    QLabel* Fine_Data_Label;
    QLineEdit* Inizio_Data_Text;  // Inizio_Data_Sterilizzazione_Text or Inizio_Data_Lavaggio_Text
    QLineEdit* Fine_Data_Text;
    QCheckBox* SubDir_Search_Check;
    QPushButton* Reset_Criteri_Command;
    QGroupBox* Risultato_Frame;
    QTableView* Commesse_Grid;
    QLabel* Results_Count_Label;
    QLineEdit* Results_Count_Text;
    QFrame* Progress_Frame;
    QLineEdit* Status_Text;
    QProgressBar* Search_ProgressBar;
    QPushButton* Stop_Search_Command;
    QPushButton* Search_Command;
    QPushButton* Statistiche_Command;
    QPushButton* Print_Command;
    QPushButton* Exit_Command;
    QLabel* Results_Count2_Label;
    QLineEdit* Results_Count2_Text;
    QWidget* Statistiche_Frame;
    QTabBar* TabStrip1;
    QFrame* Tab_Page;
    QWidget* Tab1_Frame;
    QWidget* Tab2_Frame;
    QLabel* Cicli_Label;
    QTableWidget* Cicli_Grid;
    QLabel* Risultato_Label;
    QTableWidget* Risultati_Grid;
    QLabel* Allarmi_Label;
    QTableWidget* Allarmi_Grid;
    QLabel* Consumi_Label = nullptr;  // washers only
    QTableWidget* Consumi_Grid = nullptr;

    bool Search_Stopped = false;
    // How often a run shows its progress and the work orders found since (about ten times a second).
    int Refresh_Interval_Ms = 100;
    // The system date the date-range options start from.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // The date boxes' texts as shown, prompt characters included.
    QString Start_Date_Text() const;
    QString End_Date_Text() const;
    // True while a run is under way (Progress_Frame shown).
    bool Searching() const;
    // The work orders listed and the grids as shown.
    const QList<Job_Row>& Jobs() const;
    QStringList Job_Cells(int row) const;
    int Job_Grid_Rows() const;  // data rows, the empty one included
    const Statistics_Grid& Grid(Statistics_Grid_Kind kind) const;
    QTableWidget* Grid_Control(Statistics_Grid_Kind kind) const;

    void Search_Command_Click();
    void Stop_Search_Command_Click();
    void Statistiche_Command_Click();
    void Exit_Command_Click();
    void Print_Command_Click();
    void TabStrip1_Click();
    void Reset_Criteri_Command_Click();
    void Date_Option_Click(Date_Range_Option option);
    void Commesse_Grid_DblClick(int row);  // row from 1
    void Clear_Results();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Controls();
    void Lay_Out();
    void Set_Tab_Order();
    void Load_Captions();
    void Init_Criteria();
    void Connect_Criteria();
    void Init_Statistics_Grids();
    void Show_Grid(const Statistics_Grid& grid);
    void Set_Run_Controls_Enabled(bool enabled);
    Statistics_Criteria Read_Criteria() const;

    friend class Form_Run_Sink;
    Job_Grid_Model* jobs_model_;
    QList<Statistics_Grid> grids_;
    std::atomic_bool stop_{false};
};

// True while a statistics window runs: the other one's search command is greyed meanwhile.
bool Statistics_Run_Under_Way();
// Greys or restores the search command of every open statistics window (one run at a time).
void Refresh_Statistics_Search_Commands();

// The menu commands and toolbar buttons 4 and 5: the open window of that kind to the front, or a
// new one shown as a child of the main window.
Statistics_Form* Show_Statistiche_Sterilizzatori();
Statistics_Form* Show_Statistiche_Lavastrumenti();

#pragma once
// Washing_Graph: the washer cycle viewer. It shows one archived washer cycle on four tabs (the
// graph of up to five channels, the acquired data, the cycle information with its verdict, and the
// consumptions of every program step) and prints the graph, the event list and the consumption
// table. It reads the file and writes nothing.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/viewers/cycle_files.h"
#include "core/viewers/washer_cycle.h"
#include "core/viewers/washing_report.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/washer_graph.h"

class CyclePlot;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class Line_View;
class QPushButton;
class QTabBar;
class QTableWidget;

class Washing_Graph : public QWidget, public File_Viewer_Window {
    Q_OBJECT

public:
    explicit Washing_Graph(QWidget* parent = nullptr);

    // Set before the load: 0 the work order's file of Codice_Commessa, 1 the file Filename; any
    // other value shows nothing.
    int32_t Source = 0;
    QString Codice_Commessa;
    // After the load: 0 the cycle is shown; 1 it is not (the operator was told why, unless Source was
    // not valid), and the caller unloads the window.
    int16_t Result_Code = 1;
    QString Filename;
    // True after every load; the printouts end with "Printing carried out" only while it is.
    bool Verbose = true;
    // Which cycle of the file is read: the operator's openings show the first.
    Cycle_Choice Which_Cycle = Cycle_Choice::First;

    // Every caption in the current language, and the layout of the two consumption grids.
    void Update();
    // Reads the file that Source names and fills the tabs; with `show` the window is shown (also
    // before a failure's message), else it stays hidden, as for printing only.
    void Load(bool show);

    void Update_Command_Click();
    void TabStrip1_Click(int tab);
    void Print_Command_Click();
    void Print_Window_Command_Click();
    void Print_Events_Command_Click();
    void Print_Consumi_Command_Click();

    QWidget* Form() override { return this; }
    void Open_File(const QString& path) override;
    void Show_Window() override { Load(true); }
    bool Load_Failed() const override { return Result_Code == 1; }

    const Washer_Cycle_State& Cycle() const { return cycle_; }
    const Washing_Report& Report() const { return report_; }
    int Current_Tab() const { return current_tab_; }

    QTabBar* TabStrip1;
    std::array<QWidget*, 4> Frame{};
    CyclePlot* Plot;
    QGroupBox* Controllo_Frame;
    QCheckBox* Temp_Vasca_Contr_Check;
    QCheckBox* Temp_Vasca_Reg_Check;
    QCheckBox* Pressione_Giranti_Check;
    QCheckBox* Pressione_Cesti_Check;
    QCheckBox* Conducibilita_Check;
    QGroupBox* Frame1;
    std::array<QFrame*, 5> Y_Line{};    // Y1_Line to Y5_Line
    std::array<QLabel*, 5> Y_Label{};   // Y1_Label to Y5_Label
    QPushButton* Update_Command;
    Line_View* RichTextBox1;
    QLabel* Commessa_Label;
    QLineEdit* Commessa_Text;
    QGroupBox* Cycle_Frame;
    QLabel *Machine_Label, *Cycle_Label, *Operator_Label, *Progressivo_Label, *Start_Date_Label, *Start_Time_Label,
        *Stop_Date_Label, *Stop_Time_Label, *Temp_Disinfezione_Label, *Tempo_Disinfezione_Label, *A0_Controllo_Label,
        *A0_Registrazione_Label;
    QLineEdit *Machine_Text, *Cycle_Text, *Operator_Text, *Progressivo_Text, *Start_Date_Text, *Start_Time_Text,
        *Stop_Date_Text, *Stop_Time_Text, *Temp_Disinfezione_Text, *Tempo_Disinfezione_Text, *A0_Controllo_Text,
        *A0_Registrazione_Text;
    QFrame* Esito_Shape;
    QLabel* Esito_Lavaggio_Label;
    QTableWidget* Headers_Consumi_Grid;
    QTableWidget* Consumi_Grid;
    QPushButton* Print_Command;
    QPushButton* Print_Window_Command;
    QPushButton* Print_Events_Command;
    QPushButton* Print_Consumi_Command;
    QPushButton* Exit_Command;

private:
    void Build_Graph_Tab();
    void Build_Information_Tab();
    void Build_Consumption_Tab();
    void Lay_Out_Consumption_Grids();
    void Show_Cycle();
    void Fill_Consumption_Grid();
    Cycle_Request Request() const;

    Washer_Cycle_State cycle_;
    Washing_Report report_;
    Washer_Legend legend_;
    int current_tab_ = 1;
};

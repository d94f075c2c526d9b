#pragma once
// Graph: the sterilizer cycle viewer. It reads one cycle of a ".VRK" or ".QD" file and shows it on
// three pages (the graph with its channel boxes and legend, the acquired data, the information
// with the plateau and the verdict), and prints it.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/viewers/cycle_report.h"
#include "core/viewers/sterilizer_cycle.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/sterilizer_graph.h"

class CyclePlot;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class Line_View;

class Graph : public QWidget, public File_Viewer_Window {
    Q_OBJECT

public:
    explicit Graph(QWidget* parent = nullptr);

    // Set before the load: 0 the work order's file of Codice_Commessa, 1 Filename.
    int32_t Source = 1;
    QString Codice_Commessa;
    QString Filename;
    // Which of the file's cycles the load shows; the automatic printing asks for the last one, the
    // one just downloaded.
    Cycle_Choice Which_Cycle = Cycle_Choice::First;
    // True after the load; a caller that prints without the operator sets it False to leave out
    // the closing notices.
    bool Verbose = true;
    // After the load: 0 the cycle shows; 1 nothing can be shown, and the caller closes the window.
    int16_t Result_Code = 0;

    QTabBar* TabStrip1;
    std::array<QWidget*, 3> Frame{};
    CyclePlot* Plot;
    QGroupBox* Registratore_Frame;
    QGroupBox* Controllo_Frame;
    QGroupBox* Frame1;
    QCheckBox* Temp_Regist_Check;
    QCheckBox* Press_Regist_Check;
    QCheckBox* Temp_Contr_Check;
    QCheckBox* Press_Contr_Check;
    QFrame* Temp_Reg_Line;
    QFrame* Press_Reg_Line;
    QFrame* Temp_Contr_Line;
    QFrame* Press_Contr_Line;
    QLabel* Temp_Reg_Label;
    QLabel* Press_Reg_Label;
    QLabel* Temp_Contr_Label;
    QLabel* Press_Contr_Label;
    QPushButton* Update_Command;
    Line_View* RichTextBox1;
    QLabel* Commessa_Label;
    QLineEdit* Commessa_Text;
    QLabel* F0_Label;
    QLineEdit* F0_Text;
    QLabel* Esito_Shape;
    QLabel* Esito_Sterilizzazione_Label;
    QPushButton* Print_Command;
    QPushButton* Print_Window_Command;
    QPushButton* Print_240mmh_Command;
    QPushButton* Print_Events_Command;
    QPushButton* Exit_Command;

    // The captions in the current language.
    void Update();
    void Print_Command_Click();
    void Print_Window_Command_Click();
    void Print_240mmh_Command_Click();
    void Print_Events_Command_Click();
    // Redraws the graph with the ticked channels.
    void Update_Command_Click();
    // Shows the page of tab 1 to 3 with its print buttons.
    void TabStrip1_Click(int tab);

    int Current_Tab() const { return current_tab_; }
    const Sterilizer_Cycle_State& Cycle() const { return cycle_; }
    const Cycle_Report& Report() const { return report_; }
    // The text box of page 3 of that name (Machine_Text, Tc_Ini_Text, ...); nullptr for another name.
    QLineEdit* Info_Text(const QString& name) const;

    QWidget* Form() override { return this; }
    void Open_File(const QString& path) override {
        Source = 1;
        Filename = path;
    }
    // Shows the window (a child of the main window when there is one), then loads the cycle.
    void Show_Window() override;
    // Reads the cycle; the window stays hidden unless `show` (the automatic printing loads it
    // hidden).
    void Load(bool show);
    bool Load_Failed() const override { return Result_Code == 1; }

private:
    void Build_Graph_Page();
    void Build_Data_Page();
    void Build_Information_Page();
    void Fail_Load(const QString& message, int icon);
    void Fill_Information();
    void Show_Verdict();
    void Show_Data_Text();
    void Apply_Legend();
    QLineEdit* Add_Info_Row(QWidget* frame, const QString& name, const QString& caption, int top);

    int current_tab_ = 1;
    bool data_shown_ = false;
    Sterilizer_Cycle_State cycle_;
    Cycle_Report report_;
    Graph_Legend legend_;
    std::vector<std::pair<QString, QLineEdit*>> info_texts_;
    std::vector<QLabel*> info_captions_;
    QLabel* generale_captions_[6] = {};
    QGroupBox* Generale_Frame = nullptr;
    QGroupBox* Start_Plateau_Frame = nullptr;
    QGroupBox* Stop_Plateau_Frame = nullptr;
    QGroupBox* Plateau_Frame = nullptr;
};

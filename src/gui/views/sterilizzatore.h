#pragma once
// Sterilizzatore: the live window of one sterilizer. It paints what Sterilizer_Live_Paint makes of
// the machine's record, switches the machine's polling, and carries the two hidden download
// commands (a double-click on Hidden_Label, and on Last_Scaricato_Text once Picture1 has shown the
// counter boxes).

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "core/views/sterilizer_live_paint.h"
#include "gui/views/bar_gauge.h"
#include "gui/views/live_window.h"

class QFrame;

class Sterilizzatore : public Live_Window {
    Q_OBJECT
public:
    // `machine` is Numero_Macchina, the machine's index in Sterilizers; the window loads at once.
    explicit Sterilizzatore(int16_t machine, QWidget* parent = nullptr);

    void Refresh_Data() override;
    void Refresh_Quenvar_QD_Data();

    // The commands, as the controls' events run them.
    void Off_Command_Click();
    void On_Command_Click();
    void Hidden_Label_DblClick();
    void Last_Scaricato_Text_DblClick();
    void Picture1_DblClick();

    Enhanced_Button* Nome_Macchina_Label;
    Enhanced_Button* Off_Command;
    Enhanced_Button* On_Command;
    Enhanced_Button* Indirizzo_Text;
    Enhanced_Button* Stato_Comunicazione_Text;
    Enhanced_Button* Commessa_Text;
    Enhanced_Button* Operatore_Text;
    Enhanced_Button* Programma_Text;
    Enhanced_Button* Codice_Passo_Text;
    Enhanced_Button* Stato_Text;
    Enhanced_Button* Exit_Command;
    QLabel* Hidden_Label;
    QLabel* Alarm_Image;
    QLabel* Picture1;
    QLineEdit* Last_Terminato_Text;
    QLineEdit* Last_Scaricato_Text;
    BarGauge* Time_Bar;
    BarGauge* Temperatura_Camera_Controllo_Bar;
    BarGauge* Temperatura_Camera_Registratore_Bar;
    BarGauge* Pressione_Camera_Controllo_Bar;
    BarGauge* Pressione_Camera_Registratore_Bar;
    BarGauge* Temperatura_Intercapedine_Controllo_Bar;
    QLabel* Min_Pressione_Camera_Label;
    QLabel* Max_Pressione_Camera_Label;

    // What the repaint reads back from the window: its neutral colour, the light's tag, the scales.
    Sterilizer_Window_State Window_State_Now() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Set_Machine_Enabled(bool enabled) override;

private:
    void Build();
    void Load_Captions();
};

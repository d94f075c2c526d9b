// The run of a statistics window: the polling timer off, the criteria and commands greyed, the
// engine's walk with the window's events let in once per directory entry, the progress shown from a
// timer, the work orders listed in batches, then the grids, the controls and the timer back.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/links/polling_window.h"
#include "core/settings/settings.h"
#include "gui/common/window_helpers.h"
#include "gui/stats/job_grid_model.h"
#include "gui/stats/statistics_form.h"

namespace {

int runs_under_way = 0;

}  // namespace

// What the engine reports, kept until the window's refresh timer shows it.
class Form_Run_Sink final : public Statistics_Sink {
public:
    explicit Form_Run_Sink(Statistics_Form* form) : form_(form) {
        timer_.setInterval(form->Refresh_Interval_Ms);
        QObject::connect(&timer_, &QTimer::timeout, form, [this] { Show(); });
        timer_.start();
    }

    void Status(const QString& text) override {
        status_ = text;
        changed_ = true;
    }
    void Progress(int64_t value, int64_t maximum) override {
        bar_ = Progress_Bar_At(value, maximum);
        changed_ = true;
    }
    void Job_Found(const Job_Row& row) override { pending_ << row; }
    void Entry_Handled() override { QApplication::processEvents(); }
    void Reading_On() override { QApplication::processEvents(); }

    // The progress and the work orders found since the last time, shown now.
    void Show() {
        if (!pending_.isEmpty()) {
            form_->jobs_model_->Append(pending_);
            pending_.clear();
            form_->Results_Count_Text->setText(QString::number(form_->Jobs().size()));
        }
        if (!changed_) return;
        changed_ = false;
        if (form_->Search_ProgressBar->maximum() != bar_.Maximum) form_->Search_ProgressBar->setMaximum(bar_.Maximum);
        form_->Search_ProgressBar->setValue(bar_.Value);
        if (form_->Status_Text->text() != status_) form_->Status_Text->setText(status_);
        form_->Progress_Frame->update();
    }

    void Stop() {
        timer_.stop();
        Show();
    }

private:
    Statistics_Form* form_;
    QTimer timer_;
    QString status_;
    Progress_Bar_Position bar_;
    bool changed_ = false;
    QList<Job_Row> pending_;
};

bool Statistics_Run_Under_Way() { return runs_under_way > 0; }

void Refresh_Statistics_Search_Commands() {
    for (QWidget* window : Loaded_Forms())
        if (auto* form = qobject_cast<Statistics_Form*>(window); form && !form->Searching())
            form->Search_Command->setEnabled(runs_under_way == 0);
}

Statistics_Criteria Statistics_Form::Read_Criteria() const {
    const QChar separator = Locale_Date_Separator();
    Statistics_Criteria criteria;
    criteria.Machine = Macchine_Combo->currentText();
    criteria.Cycle = Cicli_Combo->currentText();
    criteria.Result = Esiti_Combo->currentText();
    criteria.Operator = Operatore_Text->text();
    criteria.From = Date_Box_Date(Start_Date_Text(), separator);
    criteria.To = Date_Box_Date(End_Date_Text(), separator);
    if (Temp_Disinfezione_Text) criteria.Temperature = Temp_Disinfezione_Text->text();
    // The greyed state counts as ticked.
    criteria.Sub_Folders = SubDir_Search_Check->checkState() != Qt::Unchecked;
    return criteria;
}

void Statistics_Form::Set_Run_Controls_Enabled(bool enabled) {
    QList<QWidget*> controls{Search_Command,       Print_Command,        Statistiche_Command, Exit_Command,
                             Macchine_Combo,       Cicli_Combo,          Esiti_Combo,         Operatore_Text,
                             Oggi_Option,          Mese_Corrente_Option, Mese_Scorso_Option,  Anno_Corrente_Option,
                             Anno_Scorso_Option,   Ricerca_Libera_Option, Inizio_Data_Text,   Fine_Data_Text,
                             SubDir_Search_Check,  Reset_Criteri_Command};
    if (Temp_Disinfezione_Text) controls << Temp_Disinfezione_Text;
    for (QWidget* control : controls) control->setEnabled(enabled);
    if (enabled) {
        const bool free = Ricerca_Libera_Option->isChecked();
        Inizio_Data_Text->setEnabled(free);
        Fine_Data_Text->setEnabled(free);
    }
}

void Statistics_Form::Stop_Search_Command_Click() {
    Search_Stopped = true;
    stop_ = true;
}

void Statistics_Form::Search_Command_Click() {
    if (runs_under_way > 0 || Searching()) return;
    ++runs_under_way;
    Active_Polling_Window().Set_Polling_Timer(false);
    Set_Run_Controls_Enabled(false);
    Refresh_Statistics_Search_Commands();
    const Statistics_Criteria criteria = Read_Criteria();

    Search_ProgressBar->setMinimum(0);
    Search_ProgressBar->setMaximum(1);
    Search_ProgressBar->setValue(0);
    Clear_Results();
    Search_Stopped = false;
    stop_ = false;
    Status_Text->setText(QStringLiteral("Enumering files..."));
    Progress_Frame->show();
    Progress_Frame->repaint();

    Statistics_Results results;
    {
        Form_Run_Sink sink(this);
        results = Run_Statistics(Family, Commesse_Directory, criteria, sink, stop_);
        sink.Stop();
    }

    for (const Statistics_Grid& grid : results.Grids) Show_Grid(grid);
    Progress_Frame->hide();
    --runs_under_way;
    Set_Run_Controls_Enabled(true);
    Print_Command->setEnabled(true);
    Refresh_Statistics_Search_Commands();
    Active_Polling_Window().Set_Polling_Timer(Polling_Configured());
}

/*
 * Parameterised GoogleTest suite for the statistics window in its washer and sterilizer families,
 * run once under the it_IT locale and once under C. The fixture fixes the decimal separator,
 * points Commesse_Directory at a fresh archive folder and installs a polling window that records
 * the timer state. Tests fill the archive with panel cycle files, open a form, set criteria, click
 * search and check counts, job rows, grids, dates, focus order and the viewer hook. A run
 * processes events while it reads, so When() queues actions that fire at the first event-loop turn
 * where a condition holds, such as once a run has started.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include "core/archive/archive_writer.h"
#include "core/common/formats.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/links/polling_window.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/app/wiring.h"
#include "gui/common/window_helpers.h"
#include "gui/stats/statistics_form.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "stats_fixtures.h"
#include "support/byte_named_files.h"
#include "support/gui_test_support.h"

namespace statistics_forms_gtest {

namespace {

// Records the polling timer's state as the run leaves it.
class Timer_Window final : public Polling_Window {
public:
    // Every callback is ignored except the polling-timer switch, which is the only state these
    // tests read.
    void Set_Machine_Menu(Machine_Family, const std::vector<Machine_Menu_Entry>&, bool) override {}
    void Set_Lamp_Text(Machine_Family, const QString&) override {}
    void Set_Lamp_Picture(Machine_Family, Lamp_Picture) override {}
    void Set_Polling_Interval(int) override {}
    void Set_Polling_Timer(bool on) override { Timer_On = on; }
    void Notify_Views(Machine_Family, int, const QString&) override {}
    // Starts true, so a false reading can only come from the form switching the timer off.
    bool Timer_On = true;
};

// A synthetic FocusOut runs the box's on-leave handling without moving the real focus.
void Leave(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Runs `act` once, on the first turn of the event loop (inside a run: after its first entry) on
// which `ready` holds.
void When(std::function<bool()> ready, std::function<void()> act) {
    // Parented to qApp, the timer lives outside the test's stack. A zero interval makes it fire on
    // every loop turn until ready holds.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, act] {
        if (!ready()) return;
        // Stopped and queued for deletion before act runs, because act may itself process events,
        // and a second timeout would run act twice.
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(0);
}

class Statistics_Forms : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // GetParam is the locale name passed by INSTANTIATE_TEST_SUITE_P; TearDown restores the
        // system default so other suites see the usual locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        Language = 1;
        // The separator is fixed regardless of locale, so "72.5" in the temperature test parses
        // the same way under it_IT and C.
        Set_Decimal_Separator(QStringLiteral("."));
        QDir().mkpath(archive.Path(QStringLiteral("archive")));
        Commesse_Directory = archive.Path(QStringLiteral("archive"));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Sterilizer files of the panel kind; a ".QD" name holds the network-attached section.
    void Sterilizer_Files(int count, const QString& folder = QString()) {
        for (int i = 0; i < count; ++i) {
            Panel_Cycle cycle;
            cycle.Operator = i % 2 ? QStringLiteral("Anna") : QStringLiteral("Bruno");
            Write_Archive_File(archive, folder + QStringLiteral("W%1.VRK").arg(i, 4, 10, QChar(u'0')),
                               Panel_Cycle_Lines(cycle));
        }
    }
    std::unique_ptr<Statistics_Form> Open(Statistics_Family family) {
        auto form = std::make_unique<Statistics_Form>(family);
        form->show();
        return form;
    }
    // The empty masked date, e.g. "__/__/____".
    static QString Empty() { return Empty_Date_Text(u'/'); }

    // Members are built in declaration order and destroyed in reverse. installed refers to
    // polling, so it must come after polling and is removed before polling goes away.
    Gui_Test_Dir dir;
    Temp_App_Dir archive;
    Recording_Prompts prompts;
    Timer_Window polling;
    Scoped_Polling_Window installed{polling};
};

}  // namespace

TEST_P(Statistics_Forms, the_window_opens_with_its_lists_and_the_free_search) {
    // Only washer 1 has a named program, so the cycle combo ends up with that single name.
    Washer_Count = 2;
    Washers[1].Name = QStringLiteral("W1");
    Washers[1].Programs[0].Name = QStringLiteral("Instruments");
    Washers[2].Name = QStringLiteral("W2");  // its program table never read: all "???"
    auto form = Open(Statistics_Family::Washers);
    EXPECT_EQ(form->objectName(), QStringLiteral("Statistiche_Lavastrumenti"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Instrument washer's statistics"));
    EXPECT_EQ(form->Macchine_Combo->count(), 2);
    ASSERT_EQ(form->Cicli_Combo->count(), 1);
    EXPECT_EQ(form->Cicli_Combo->itemText(0), QStringLiteral("Instruments"));
    EXPECT_EQ(form->Esiti_Combo->count(), 2);
    EXPECT_TRUE(form->Macchine_Combo->currentText().isEmpty());
    EXPECT_TRUE(form->Ricerca_Libera_Option->isChecked());
    EXPECT_TRUE(form->Inizio_Data_Text->isEnabled());
    EXPECT_EQ(form->Start_Date_Text(), Empty());
    EXPECT_EQ(form->End_Date_Text(), Empty());
    EXPECT_FALSE(form->Print_Command->isEnabled());
    EXPECT_FALSE(form->Print_Command->isVisible());
    EXPECT_FALSE(form->Progress_Frame->isVisible());
    EXPECT_EQ(form->Results_Count_Text->text(), QStringLiteral("0"));
    // One row means the job grid holds its header row only.
    EXPECT_EQ(form->Job_Grid_Rows(), 1);
}

// The job grid's headers stand whole over their columns ("Date of cycle beginnig" over the washers'
// date column), in either family, and the grid keeps its width.
TEST_P(Statistics_Forms, every_job_grid_header_fits_its_column) {
    // Each family is checked in turn. Column 1's header differs by family, and each section must
    // be strictly wider than its header text in the header's font.
    for (const Statistics_Family family : {Statistics_Family::Washers, Statistics_Family::Sterilizers}) {
        auto form = Open(family);
        QApplication::processEvents();
        const QHeaderView* header = form->Commesse_Grid->horizontalHeader();
        const QAbstractItemModel* model = form->Commesse_Grid->model();
        ASSERT_GE(model->columnCount(), 4);
        const QString date = model->headerData(1, Qt::Horizontal).toString();
        EXPECT_EQ(date, Get_Text(family == Statistics_Family::Washers ? 349 : 329));
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    }
}

TEST_P(Statistics_Forms, date_options_write_whole_months_from_the_calendar) {
    auto form = Open(Statistics_Family::Sterilizers);
    const struct {
        QRadioButton* option;
        QDate today;
        const char* from;
        const char* to;
    } cases[] = {
        {form->Mese_Scorso_Option, {2027, 1, 15}, "01/12/2026", "31/12/2026"},
        {form->Mese_Corrente_Option, {2028, 2, 10}, "01/02/2028", "29/02/2028"},
        {form->Mese_Corrente_Option, {2100, 2, 10}, "01/02/2100", "28/02/2100"},
        {form->Mese_Scorso_Option, {2100, 3, 20}, "01/02/2100", "28/02/2100"},
        {form->Oggi_Option, {2026, 12, 15}, "15/12/2026", "15/12/2026"},
        {form->Anno_Scorso_Option, {2026, 12, 15}, "01/01/2025", "31/12/2025"},
    };
    for (const auto& c : cases) {
        // The injected clock captures c by reference; that is enough because the click happens in
        // the same loop pass.
        form->Today = [&] { return c.today; };
        c.option->click();
        EXPECT_EQ(form->Start_Date_Text(), QString::fromLatin1(c.from));
        EXPECT_EQ(form->End_Date_Text(), QString::fromLatin1(c.to));
        // Choosing any preset greys both date boxes.
        EXPECT_FALSE(form->Inizio_Data_Text->isEnabled());
        EXPECT_FALSE(form->Fine_Data_Text->isEnabled());
    }
    // Going back to free search keeps the last preset's dates and makes the boxes editable again.
    form->Ricerca_Libera_Option->click();
    EXPECT_EQ(form->Start_Date_Text(), QStringLiteral("01/01/2025"));
    EXPECT_TRUE(form->Inizio_Data_Text->isEnabled());
}

TEST_P(Statistics_Forms, a_date_box_left_with_an_impossible_date_is_emptied) {
    auto form = Open(Statistics_Family::Sterilizers);
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {{"31022026", "__/__/____"}, {"05032026", "05/03/2026"}, {"0503", "__/__/____"}};
    for (const auto& c : cases) {
        // Clears the mask and puts the cursor at the start, so the typed digits fill the date from
        // its first place.
        form->Inizio_Data_Text->setText(Empty());
        form->Inizio_Data_Text->setCursorPosition(0);
        QTest::keyClicks(form->Inizio_Data_Text, QString::fromLatin1(c.typed));
        Leave(form->Inizio_Data_Text);
        EXPECT_EQ(form->Start_Date_Text(), QString::fromLatin1(c.left)) << c.typed;
    }
}

TEST_P(Statistics_Forms, the_temperature_becomes_a_whole_number_on_leaving) {
    auto form = Open(Statistics_Family::Washers);
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {{"72.5", "72"}, {"73.5", "74"}, {"85abc", "85"}, {"abc", "0"}, {"", ""}};
    for (const auto& c : cases) {
        form->Temp_Disinfezione_Text->setText(QString::fromLatin1(c.typed));
        Leave(form->Temp_Disinfezione_Text);
        EXPECT_EQ(form->Temp_Disinfezione_Text->text(), QString::fromLatin1(c.left)) << c.typed;
    }
}

TEST_P(Statistics_Forms, every_criterion_change_clears_the_results_the_temperature_included) {
    Washer_Cycle_Lines cycle;
    // One washer file, so an unfiltered search finds exactly one work order.
    Write_Archive_File(archive, QStringLiteral("MM0001.LAV"), Washer_Lines(cycle));
    auto form = Open(Statistics_Family::Washers);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"machine", [&] { form->Macchine_Combo->setEditText(QStringLiteral("W")); }},
        {"cycle", [&] { form->Cicli_Combo->setEditText(QStringLiteral("I")); }},
        {"result", [&] { form->Esiti_Combo->setEditText(QStringLiteral("x")); }},
        {"operator", [&] { form->Operatore_Text->setText(QStringLiteral("P")); }},
        {"temperature", [&] { form->Temp_Disinfezione_Text->setText(QStringLiteral("93")); }},
        {"start date", [&] { form->Inizio_Data_Text->setText(QStringLiteral("01/01/2026")); }},
        {"end date", [&] { form->Fine_Data_Text->setText(QStringLiteral("31/12/2026")); }},
        {"option", [&] { form->Anno_Corrente_Option->click(); }},
    };
    // Before each change the criteria are reset, so the previous change cannot filter out the
    // single file. The search must then show one result and a cycle grid of two rows.
    for (const auto& [name, change] : changes) {
        form->Reset_Criteri_Command->click();
        form->Search_Command->click();
        ASSERT_EQ(form->Results_Count_Text->text(), QStringLiteral("1")) << name;
        ASSERT_TRUE(form->Print_Command->isEnabled()) << name;
        ASSERT_EQ(form->Grid(Statistics_Grid_Kind::Cycles).Rows.size(), 2) << name;
        // Any single change must empty the count, the job list and the job grid, grey Print, and
        // shrink the cycle grid back to one row.
        change();
        EXPECT_EQ(form->Results_Count_Text->text(), QStringLiteral("0")) << name;
        EXPECT_EQ(form->Job_Grid_Rows(), 1) << name;
        EXPECT_TRUE(form->Jobs().isEmpty()) << name;
        EXPECT_FALSE(form->Print_Command->isEnabled()) << name;
        EXPECT_EQ(form->Grid(Statistics_Grid_Kind::Cycles).Rows.size(), 1) << name;
        EXPECT_EQ(form->Cicli_Grid->rowCount(), 1) << name;
    }
    // The reset empties what was set, which clears the results; the sub-folder box keeps its tick.
    form->Operatore_Text->setText(QStringLiteral("Piet"));
    form->SubDir_Search_Check->setChecked(true);
    form->Search_Command->click();
    ASSERT_EQ(form->Results_Count_Text->text(), QStringLiteral("1"));
    form->Reset_Criteri_Command->click();
    EXPECT_EQ(form->Results_Count_Text->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->Operatore_Text->text().isEmpty());
    EXPECT_TRUE(form->SubDir_Search_Check->isChecked());
    EXPECT_EQ(form->Start_Date_Text(), Empty());
}

TEST_P(Statistics_Forms, a_run_lists_the_work_orders_and_fills_the_grids_with_coloured_totals) {
    // Five files in all: three in the archive folder and two in "sub/". The filter "bruno" is
    // typed in lower case and matches "Bruno" in W0000 and W0002 of the archive and W0000 of sub,
    // giving 3.
    Sterilizer_Files(3);
    Sterilizer_Files(2, QStringLiteral("sub/"));
    auto form = Open(Statistics_Family::Sterilizers);
    form->SubDir_Search_Check->setChecked(true);
    form->Operatore_Text->setText(QStringLiteral("bruno"));
    form->Search_Command->click();
    EXPECT_EQ(form->Results_Count_Text->text(), QStringLiteral("3"));
    ASSERT_EQ(form->Jobs().size(), 3);
    // A folder's own files in name order, then its sub-folders'.
    QStringList rows;
    // Each row is shown as the last folder name from column 3 joined with the work-order name in
    // column 0.
    for (int row = 1; row <= 3; ++row) rows << QDir(form->Job_Cells(row).value(3)).dirName() + u'/' + form->Job_Cells(row).value(0);
    EXPECT_EQ(rows, QStringList({"archive/W0000", "archive/W0002", "sub/W0000"}));
    EXPECT_EQ(form->Job_Cells(1).value(1), QStringLiteral("14/03/2026"));
    EXPECT_EQ(form->Job_Cells(1).value(4), QStringLiteral("STANDARD"));
    // The status still names the last file read, 5 of 5, and the progress bar holds that count
    // after the frame is hidden.
    EXPECT_TRUE(form->Status_Text->text().startsWith(QStringLiteral("Analizing file 5/5 '")));
    EXPECT_EQ(form->Search_ProgressBar->value(), 5);
    EXPECT_FALSE(form->Progress_Frame->isVisible());
    EXPECT_TRUE(form->Print_Command->isEnabled());
    EXPECT_TRUE(form->Search_Command->isEnabled());
    EXPECT_TRUE(form->Inizio_Data_Text->isEnabled());
    const Statistics_Grid& cycles = form->Grid(Statistics_Grid_Kind::Cycles);
    ASSERT_EQ(cycles.Rows.size(), 2);
    // The second cycle-grid row is the total row; its cell in column 7 gets the pale yellow fill,
    // while an ordinary row's cell has no brush.
    EXPECT_EQ(cycles.Rows[1].Kind, Grid_Row_Kind::Total);
    EXPECT_EQ(form->Cicli_Grid->item(1, 1)->text(), QStringLiteral("TOTAL"));
    EXPECT_EQ(form->Cicli_Grid->item(1, 7)->background().color(), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(form->Cicli_Grid->item(0, 0)->background().style(), Qt::NoBrush);
}

TEST_P(Statistics_Forms, the_polling_timer_is_off_during_a_run_and_back_by_the_family_flags) {
    Sterilizer_Files(2);
    for (const bool polled : {true, false}) {
        // The machine tables are reset on each pass. Only the Hakko flag changes, and after the
        // run the timer must end up matching it.
        Reset_Machine_Tables();
        Has_Sterilizers = true;
        Has_Unlinked_Sterilizers = true;
        Has_Hakko_Sterilizers = polled;
        polling.Timer_On = true;
        auto form = Open(Statistics_Family::Sterilizers);
        std::optional<bool> during;
        // Reads the timer from inside the run, once Searching() holds.
        When([&] { return form->Searching(); }, [&] { during = polling.Timer_On; });
        form->Search_Command->click();
        EXPECT_EQ(during, std::optional<bool>(false));
        EXPECT_EQ(polling.Timer_On, polled);
    }
}

TEST_P(Statistics_Forms, closing_is_refused_during_a_run_and_stop_ends_it) {
    // Forty files keep the run going long enough for every action inside When to happen mid-run.
    Sterilizer_Files(40);
    // Created with new and watched by QPointer, because Esc may delete it. The delete at the end
    // is harmless whether or not that happened, since deleting a null pointer does nothing.
    QPointer<Statistics_Form> form = new Statistics_Form(Statistics_Family::Sterilizers);
    form->show();
    bool refused_esc = false, refused_exit = false, other_greyed = false;
    std::unique_ptr<Statistics_Form> other;
    // Inside the run, in order: Esc and close must leave the form loaded, the exit check must
    // refuse, and a second statistics window must open with Search greyed. Stop then ends the run.
    When([&] { return form->Searching(); }, [&] {
        Handle_Form_KeyPress(kKey_Esc, form);
        form->close();
        refused_esc = Is_Form_Loaded(QStringLiteral("Statistiche_Sterilizzatori"));
        refused_exit = !Confirm_Shutdown();
        other = Open(Statistics_Family::Washers);
        other_greyed = !other->Search_Command->isEnabled();
        form->Stop_Search_Command->click();
    });
    form->Search_Command->click();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(refused_esc);
    EXPECT_TRUE(refused_exit);
    EXPECT_TRUE(other_greyed);
    // Once the run ends, the other window's Search is enabled again.
    EXPECT_TRUE(other->Search_Command->isEnabled());
    EXPECT_TRUE(prompts.Messages.isEmpty());  // refused silently, the exit question never asked
    EXPECT_TRUE(form->Search_Stopped);
    EXPECT_LT(form->Jobs().size(), 40);
    EXPECT_TRUE(form->Print_Command->isEnabled());
    // With the run over, Esc closes the form.
    Handle_Form_KeyPress(kKey_Esc, form);
    EXPECT_FALSE(Is_Form_Loaded(QStringLiteral("Statistiche_Sterilizzatori")));
    delete form.data();
}

TEST_P(Statistics_Forms, stop_is_answered_inside_a_line_of_a_gigabyte) {
    // A damaged file whose first line runs for 1 GB (zeros, a sparse file) before a good cycle,
    // listed first; a good file after it.
    const QString damaged = archive.Path(QStringLiteral("archive/A.VRK"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing to 1 << 30 bytes (1,073,741,824) fills the file with zeros, making the first
        // line a gigabyte long. The seek to the end puts the appended cycle after it.
        ASSERT_TRUE(file.resize(qint64(1) << 30));
        ASSERT_TRUE(file.seek(file.size()));
        file.write("\r\n" + Encode_Blocks({Archive_Block{Panel_Cycle_Lines(Panel_Cycle{})}}));
    }
    // Adds W0000.VRK, which is listed after A.VRK.
    Sterilizer_Files(1);
    auto form = Open(Statistics_Family::Sterilizers);
    // Pressed on the first turn of the event loop the run gives, inside the long line.
    When([&] { return form->Searching(); }, [&] { form->Stop_Search_Command->click(); });
    form->Search_Command->click();
    EXPECT_TRUE(form->Search_Stopped);
    // The damaged file was left inside its first line, before its cycle; the next one never read:
    // the stop was answered within the line, whatever the time a loaded machine took.
    EXPECT_TRUE(form->Jobs().isEmpty());
    EXPECT_TRUE(form->Search_Command->isEnabled());
}

TEST_P(Statistics_Forms, a_double_click_during_the_scan_opens_the_listed_file_in_its_own_viewer) {
    Sterilizer_Files(30);
    // A network-attached section in a file named ".VRK": the code is its header's, the viewer still
    // gets the file as it stands.
    QStringList lines = Panel_Cycle_Lines(Panel_Cycle{});
    // Only the section header's prefix is changed, so the file keeps its .VRK name while its
    // content is of the other kind.
    lines.replaceInStrings(QStringLiteral("[051-"), QStringLiteral("[100-"));
    Write_Archive_File(archive, QStringLiteral("A0001.VRK"), lines);
    QStringList opened;
    Hooks().Open_File_Viewer = [&](const QString& viewer, const QString& path, bool close_other) {
        opened << viewer + u' ' + path + (close_other ? QStringLiteral(" closing the other") : QString());
    };
    auto form = Open(Statistics_Family::Sterilizers);
    // A zero refresh interval makes the job grid update as each file is read, so a row exists
    // early in the run.
    form->Refresh_Interval_Ms = 0;
    bool during = false;
    // Double-clicking row 1 mid-run must reach the hook for the first job, with close_other false
    // since no suffix is expected.
    When([&] { return form->Searching() && !form->Jobs().isEmpty(); }, [&] {
        during = true;
        form->Commesse_Grid_DblClick(1);
    });
    form->Search_Command->click();
    EXPECT_TRUE(during);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QStringLiteral("Graph ") + form->Jobs()[0].Path);

    opened.clear();
    int qd_row = 0;
    for (int row = 1; row <= form->Jobs().size(); ++row)
        if (form->Job_Cells(row).value(0) == QStringLiteral("W0815")) qd_row = row;
    ASSERT_GT(qd_row, 0);
    EXPECT_EQ(form->Job_Cells(qd_row).value(4), QStringLiteral("QD"));
    // The viewer gets the file under its own name, A0001.VRK.
    form->Commesse_Grid_DblClick(qd_row);
    EXPECT_EQ(opened, QStringList(QStringLiteral("Graph ") + archive.Path(QStringLiteral("archive/A0001.VRK"))));
    opened.clear();
    // The header row and a row past the last job open nothing.
    form->Commesse_Grid_DblClick(0);  // the header row
    form->Commesse_Grid_DblClick(form->Jobs().size() + 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(Statistics_Forms, the_statistics_view_opens_on_its_first_tab_and_esc_closes_from_either_view) {
    Sterilizer_Files(1);
    // Each pass ends with Esc from a different view: the statistics view when true, the criteria
    // view when false.
    for (const bool statistics_view : {true, false}) {
        QPointer<Statistics_Form> form = new Statistics_Form(Statistics_Family::Sterilizers);
        form->show();
        form->Search_Command->click();
        form->Statistiche_Command->click();
        EXPECT_TRUE(form->Statistiche_Frame->isVisible());
        EXPECT_TRUE(form->Tab1_Frame->isVisible());
        EXPECT_FALSE(form->Criteri_Frame->isVisible());
        EXPECT_TRUE(form->Print_Command->isVisible());
        EXPECT_FALSE(form->Search_Command->isVisible());
        // The statistics view keeps its own count, which matches the criteria view's count of 1.
        EXPECT_EQ(form->Results_Count2_Text->text(), QStringLiteral("1"));
        form->TabStrip1->setCurrentIndex(1);
        EXPECT_TRUE(form->Tab2_Frame->isVisible());
        EXPECT_FALSE(form->Tab1_Frame->isVisible());
        form->Exit_Command->click();
        EXPECT_TRUE(form->Criteri_Frame->isVisible());
        EXPECT_FALSE(form->Statistiche_Frame->isVisible());
        // Reopening the statistics view goes back to the first tab, whatever tab was left open.
        form->Statistiche_Command->click();
        EXPECT_TRUE(form->Tab1_Frame->isVisible());
        EXPECT_EQ(form->TabStrip1->currentIndex(), 0);
        if (!statistics_view) form->Exit_Command->click();
        Handle_Form_KeyPress(kKey_Esc, form);
        EXPECT_FALSE(Is_Form_Loaded(QStringLiteral("Statistiche_Sterilizzatori")));
        delete form.data();
    }
}

// The alarm column keeps its printed width; a text it cuts shows whole in a tooltip, a text it
// holds shows none.
TEST_P(Statistics_Forms, a_long_alarm_text_keeps_its_column_and_shows_whole_in_a_tooltip) {
    const QString alarm = QStringLiteral("Chamber pressure too low during the second vacuum pulse");
    Panel_Cycle cycle;
    cycle.Events = {QStringLiteral("0001-") + alarm + QStringLiteral(": 10:20:00 020.0 01.00"),
                    QStringLiteral("0002-Low level: 10:21:00 020.0 01.00")};
    Write_Archive_File(archive, QStringLiteral("W0001.VRK"), Panel_Cycle_Lines(cycle));
    auto form = Open(Statistics_Family::Sterilizers);
    QTableWidget* grid = form->Allarmi_Grid;
    // The width set when the window is built, to be compared after the search fills the column.
    const int designed = grid->columnWidth(0);
    form->Search_Command->click();
    form->Statistiche_Command->click();
    form->TabStrip1->setCurrentIndex(1);
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->columnWidth(0), designed);
    // Returns the alarm-column item whose text matches exactly, or null if there is none.
    const auto find = [grid](const QString& text) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == text) return grid->item(r, 0);
        return static_cast<QTableWidgetItem*>(nullptr);
    };
    // A synthetic ToolTip help event at the item's centre; the tip text is read back only if a
    // tooltip is actually showing.
    const auto tip_over = [grid](QTableWidgetItem* item) {
        const QPoint at = grid->visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QTableWidgetItem* short_alarm = find(QStringLiteral("Low level"));
    QTableWidgetItem* long_alarm = find(alarm);
    ASSERT_TRUE(short_alarm && long_alarm);
    EXPECT_EQ(tip_over(short_alarm), QString());
    EXPECT_EQ(tip_over(long_alarm), alarm);
    // Hides the tooltip so that it does not carry over into later tests.
    QToolTip::hideText();
}

TEST_P(Statistics_Forms, enter_moves_by_the_tab_order_and_not_into_the_hidden_progress_frame) {
    auto form = Open(Statistics_Family::Washers);
    form->activateWindow();
    // Waits for the window to become active, so that setFocus and QApplication::focusWidget act on
    // this window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QWidget* from;
        QWidget* to;
    } cases[] = {
        {form->Esiti_Combo, form->Operatore_Text},
        {form->Operatore_Text, form->Temp_Disinfezione_Text},
        {form->Temp_Disinfezione_Text, form->Temp_Disinfezione_Text},
        {form->Inizio_Data_Text, form->Inizio_Data_Text},
        {form->SubDir_Search_Check, form->Reset_Criteri_Command},
        {form->Search_Command, form->Statistiche_Command},
        {form->Commesse_Grid, form->Results_Count_Text},
        {form->Results_Count_Text, form->Results_Count_Text},
    };
    for (const auto& c : cases) {
        c.from->setFocus();
        Handle_Form_KeyPress(kKey_Enter, form.get());
        EXPECT_EQ(QApplication::focusWidget(), c.to) << c.from->objectName().toStdString();
    }
}

// Runs every TEST_P above twice, under it_IT and under C.
INSTANTIATE_TEST_SUITE_P(Locales, Statistics_Forms, ::testing::Values("it_IT", "C"));

TEST(Statistics_Menus, each_command_shows_one_window_of_its_kind) {
    Gui_Test_Dir dir;
    // Installs the program wiring so that the shell command can build statistics windows by name.
    Wire_Program();
    Recording_Prompts prompts;  // in place of the window prompts the wiring installs, and gone after
    Show_Shared_Window(QStringLiteral("Statistiche_Sterilizzatori"));
    Show_Shared_Window(QStringLiteral("Statistiche_Lavastrumenti"));
    Show_Shared_Window(QStringLiteral("Statistiche_Sterilizzatori"));
    int sterilizers = 0, washers = 0;
    for (QWidget* window : Loaded_Forms()) {
        if (auto* form = qobject_cast<Statistics_Form*>(window)) {
            // The conditional picks which counter to increment.
            ++(form->Family == Statistics_Family::Washers ? washers : sterilizers);
            EXPECT_EQ(form->objectName(), form->Family == Statistics_Family::Washers
                                              ? QStringLiteral("Statistiche_Lavastrumenti")
                                              : QStringLiteral("Statistiche_Sterilizzatori"));
        }
    }
    EXPECT_EQ(sterilizers, 1);
    EXPECT_EQ(washers, 1);
    // The test frees the statistics windows itself.
    for (QWidget* window : Loaded_Forms())
        if (qobject_cast<Statistics_Form*>(window)) delete window;
}

TEST_P(Statistics_Forms, a_job_row_opens_a_file_whose_name_is_not_utf8_in_its_viewer) {
    Wire_Viewers();
    // A Windows-1252 name, as another system may have written it on a share.
    Write_Archive_File(archive, QStringLiteral("plain.VRK"), Panel_Cycle_Lines(Panel_Cycle{}));
    const QByteArray folder = Native_Path(Commesse_Directory);
    const QByteArray name = folder + "/caf\xC9.VRK";
    Byte_Named_Files made;
    made.Made(name);
    ASSERT_EQ(::rename((folder + "/plain.VRK").constData(), name.constData()), 0);
    auto form = Open(Statistics_Family::Sterilizers);
    form->Search_Command->click();
    ASSERT_EQ(form->Jobs().size(), 1);
    // The job's path must keep the original bytes.
    EXPECT_EQ(Native_Path(form->Jobs()[0].Path), name);

    // Double-clicking the one job row opens the cycle viewer. It must load the file without an
    // error code or prompt and keep the raw-byte path.
    form->Commesse_Grid_DblClick(1);
    auto* viewer = qobject_cast<Graph*>(Find_Form(kSterilizer_Viewer));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Result_Code, 0);
    EXPECT_EQ(Native_Path(viewer->Cycle().Path), name);
    EXPECT_EQ(viewer->Cycle().Stored_Samples(), 3);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << qPrintable(prompts.Messages.join(u'\n'));
}

}  // namespace statistics_forms_gtest

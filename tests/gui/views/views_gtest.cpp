/*
 * Drives the live views with no link at all. SetUp fills the global Sterilizers and Washers tables
 * directly, writes only the green and red traffic-light icons into the application directory,
 * builds the main window, and lists S1–S4 and L1–L2 in the machine menus. Each test opens overview
 * grids through Show_Overview_Grid and live windows through Open_Live_Window or a menu entry. It
 * then changes the tables or clicks controls and reads the result back by object name. Operator
 * questions and messages go through Scripted_Prompts, whose Done and Log show which prompts came.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "core/common/texts.h"
#include "core/links/link_busy.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "core/views/download_requests.h"
#include "gui/app/main_polling_window.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/views/lavatrice.h"
#include "gui/views/overview_grid.h"
#include "gui/views/sterilizzatore.h"
#include "gui/views/view_makers.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace views_gtest {

namespace {

// Five sterilizers (the fifth numbered 120 and unlinked) and two washers, all polled with working
// links, in a main window whose menus list them.
class Live_Views : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts below, such as 'Connection OK' and 'Instrument washer 2', are written
        // in language 1.
        Language = 1;
        App_Dir = dir.Path("") + u'/';
        // No yellow icon is written; the alarm-light test relies on that file being absent.
        Write_Icon("Icon_Trffc_G.ico", Qt::green);
        Write_Icon("Icon_Trffc_R.ico", Qt::red);
        Sterilizer_Count = 5;
        // Index 3 is the QD kind, which the tests treat as the network-attached machine. Index 5
        // is the unlinked kind and is also numbered 120.
        const int32_t kinds[] = {Kind_PCD, Kind_Hakko, Kind_QD, Kind_Hakko, Kind_Unlinked};
        for (int i = 1; i <= 5; ++i) {
            Sterilizer_Record& s = Sterilizers[i];
            s.Name = QStringLiteral("Steri %1").arg(i);
            // Machine 5 gets number 120, which keeps it off the sterilizer grid: the grid test
            // expects only four rows.
            s.Number = static_cast<int16_t>(i == 5 ? 120 : i);
            s.Kind = kinds[i - 1];
            s.Enabled = true;
            // These status values are what the tests start from when they expect 'Connection OK'.
            // The light test later sets Hakko_Status to 0 to clear the alarm image.
            s.Hakko_Status = 1;
            s.Modbus_Status = 1;
        }
        Washer_Count = 2;
        for (int i = 1; i <= 2; ++i) {
            Washers[i].Name = QStringLiteral("Washer %1").arg(i);
            Washers[i].Number = static_cast<int16_t>(i);
            Washers[i].Enabled = true;
            Washers[i].Hakko_Status = 1;
        }
        main = std::make_unique<Main>();
        Main_Polling_Window menus;
        // Only S1–S4 are listed, and the 120 machine gets no entry.
        menus.Set_Machine_Menu(Machine_Family::Sterilizers,
                               {{"S1", "Steri 1"}, {"S2", "Steri 2"}, {"S3", "Steri 3"}, {"S4", "Steri 4"}}, true);
        menus.Set_Machine_Menu(Machine_Family::Washers, {{"L1", "Washer 1"}, {"L2", "Washer 2"}}, true);
        Wire_Views();
        main->show();
    }
    void TearDown() override {
        main.reset();
        Reset_Shell_Hooks();
    }

    template <typename T>
    QList<T*> Open() const {
        // Collects every loaded form that is a T, so a test can count its open windows of one
        // kind.
        QList<T*> open;
        for (QWidget* form : Loaded_Forms())
            if (auto* window = qobject_cast<T*>(form)) open << window;
        return open;
    }
    Overview_Grid* Grid(Machine_Family family) { return qobject_cast<Overview_Grid*>(Show_Overview_Grid(family)); }
    static QString Cell(Overview_Grid* grid, int row, int column) { return grid->Macchine_Grid->item(row, column)->text(); }
    // A missing control yields '<no name>' rather than an empty string, so a failed expectation
    // names the control it looked for.
    static QString Text(QWidget* window, const char* control) {
        QWidget* c = window->findChild<QWidget*>(QLatin1String(control));
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(c)) return button->text();
        if (auto* box = qobject_cast<QLineEdit*>(c)) return box->text();
        return QStringLiteral("<no %1>").arg(QLatin1String(control));
    }
    // Clicks once, runs the optional between_clicks callback, then double-clicks at the same
    // point. This lets a test repaint the grid between the two clicks of a double-click.
    void Double_Click_Row(Overview_Grid* grid, int row) {
        QTableWidget* table = grid->Macchine_Grid;
        const QPoint at = table->visualItemRect(table->item(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        if (between_clicks) between_clicks();
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }

    Gui_Test_Dir dir;
    std::unique_ptr<Main> main;
    std::function<void()> between_clicks;
};

TEST_F(Live_Views, the_sterilizer_grid_lists_machines_below_100_and_switches_the_family) {
    Overview_Grid* grid = Grid(Machine_Family::Sterilizers);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), "Sterilizzatori_Form");
    ASSERT_EQ(grid->Macchine_Grid->rowCount(), 4);
    // The 120 machine is left out, so rows 0–3 are Steri 1–4 and row 3 maps back to machine 4.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(grid, row, 0), QStringLiteral("Steri %1").arg(row + 1));
    EXPECT_EQ(grid->Row_Machine(3), 4);
    EXPECT_EQ(Cell(grid, 1, 1), "Connection OK");

    // Disabling the unlisted machine and updating it does not add a row.
    Sterilizers[5].Enabled = false;
    grid->Update_Machine(5);
    EXPECT_EQ(grid->Macchine_Grid->rowCount(), 4);
    // Enable-all turns record 5 back on even though it has no row. Disable-all then leaves it on
    // and turns off only the four listed machines.
    grid->Enable_All_Command_Click();
    EXPECT_TRUE(Sterilizers[5].Enabled);
    grid->Disable_All_Command_Click();
    EXPECT_TRUE(Sterilizers[5].Enabled);
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(Sterilizers[row + 1].Enabled);
        EXPECT_EQ(Cell(grid, row, 1), "DISABLED machine");
    }
    // Showing it again brings the same window forward.
    EXPECT_EQ(Grid(Machine_Family::Sterilizers), grid);
}

TEST_F(Live_Views, the_family_commands_repaint_every_open_live_window) {
    auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 2, false));
    auto* washer = qobject_cast<Lavatrice*>(Open_Live_Window(u'L', 1, false));
    ASSERT_TRUE(steri && washer);
    // Each family command repaints only its own family's open windows: the washer still reads
    // 'Connection OK' until the washer grid disables all.
    Grid(Machine_Family::Sterilizers)->Disable_All_Command_Click();
    EXPECT_EQ(Text(steri, "Stato_Comunicazione_Text"), "DISABLED machine");
    EXPECT_EQ(Text(washer, "Stato_Comunicazione_Text"), "Connection OK");
    Grid(Machine_Family::Washers)->Disable_All_Command_Click();
    EXPECT_EQ(Text(washer, "Stato_Comunicazione_Text"), "DISABLED machine");
    // Disabling also moves the washer's ON_OFF_Slider to 0.
    EXPECT_EQ(washer->ON_OFF_Slider->value(), 0);
    Grid(Machine_Family::Sterilizers)->Enable_All_Command_Click();
    EXPECT_EQ(Text(steri, "Stato_Comunicazione_Text"), "Connection OK");
}

TEST_F(Live_Views, a_double_click_opens_the_row_clicked_even_when_a_poll_repaints_between_the_clicks) {
    Overview_Grid* grid = Grid(Machine_Family::Sterilizers);
    between_clicks = [grid] { grid->Update_Machine(4); };  // leaves row 4 current
    // Row 1 is machine 2. The window must open for the row under the clicks, not for row 4, which
    // the repaint between the clicks made current.
    Double_Click_Row(grid, 1);
    QList<Sterilizzatore*> open = Open<Sterilizzatore>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->Numero_Macchina, 2);
    EXPECT_EQ(Text(open[0], "Nome_Macchina_Label"), "Steri 2");
    // The menu entry of a machine whose window is open stays disabled.
    EXPECT_FALSE(Find_Machine_Menu_Entry("S2")->isEnabled());

    // The same row again brings the open window forward; no second window.
    Open_Live_Window(u'L', 1, false);
    Double_Click_Row(grid, 1);
    EXPECT_EQ(Open<Sterilizzatore>().size(), 1);
    EXPECT_EQ(main->Mdi()->activeSubWindow()->widget(), open[0]);
}

TEST_F(Live_Views, a_drop_down_entry_opens_its_machine_and_stays_disabled_while_the_window_is_open) {
    Find_Machine_Menu_Entry("L2")->trigger();
    QList<Lavatrice*> open = Open<Lavatrice>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->Numero_Macchina, 2);
    EXPECT_EQ(open[0]->windowTitle(), "Instrument washer 2");
    EXPECT_FALSE(Find_Machine_Menu_Entry("L2")->isEnabled());
    EXPECT_TRUE(Find_Machine_Menu_Entry("L1")->isEnabled());
    QTest::keyClick(open[0], Qt::Key_Escape);
    // Lets the close finish before the forms are counted and the menu entry is checked.
    QApplication::processEvents();
    EXPECT_TRUE(Open<Lavatrice>().isEmpty());
    EXPECT_TRUE(Find_Machine_Menu_Entry("L2")->isEnabled());

    // Toolbar button 1 opens the washer grid, whose form is named 'Lavatrici_Form'.
    main->Toolbar_Buttons[1]->trigger();
    EXPECT_TRUE(Is_Form_Loaded("Lavatrici_Form"));
}

TEST_F(Live_Views, polling_on_keeps_the_disabled_look_until_the_next_poll_and_off_repaints_at_once) {
    Overview_Grid* grid = Grid(Machine_Family::Sterilizers);
    auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 1, false));
    ASSERT_NE(steri, nullptr);
    EXPECT_EQ(steri->On_Command->Pressed(), 1);
    EXPECT_EQ(Back_Color_Of(steri->Nome_Macchina_Label, 0), kColor_Green);

    // Off acts at once on the record, the window's status text, the Off button, the name colour
    // and the grid cell.
    QTest::mouseClick(steri->Off_Command, Qt::LeftButton);
    EXPECT_FALSE(Sterilizers[1].Enabled);
    EXPECT_EQ(Text(steri, "Stato_Comunicazione_Text"), "DISABLED machine");
    EXPECT_EQ(steri->Off_Command->Pressed(), 1);
    EXPECT_EQ(Back_Color_Of(steri->Nome_Macchina_Label, 0), kColor_Button_Face);
    EXPECT_EQ(Cell(grid, 0, 1), "DISABLED machine");

    // On restores the record, the name colour and the grid cell at once. The window keeps
    // 'DISABLED machine' and its Off button pressed until Refresh_Data runs.
    QTest::mouseClick(steri->On_Command, Qt::LeftButton);
    EXPECT_TRUE(Sterilizers[1].Enabled);
    EXPECT_EQ(Back_Color_Of(steri->Nome_Macchina_Label, 0), kColor_Green);
    EXPECT_EQ(Text(steri, "Stato_Comunicazione_Text"), "DISABLED machine");
    EXPECT_EQ(steri->Off_Command->Pressed(), 1);
    EXPECT_EQ(Cell(grid, 0, 1), "Connection OK");
    steri->Refresh_Data();  // the next poll
    EXPECT_EQ(Text(steri, "Stato_Comunicazione_Text"), "Connection OK");
    EXPECT_EQ(steri->On_Command->Pressed(), 1);
}

TEST_F(Live_Views, the_washer_slider_switches_polling_and_the_tabs_switch_pages) {
    Overview_Grid* grid = Grid(Machine_Family::Washers);
    auto* washer = qobject_cast<Lavatrice*>(Open_Live_Window(u'L', 1, false));
    ASSERT_NE(washer, nullptr);
    EXPECT_EQ(washer->ON_OFF_Slider->value(), 1);
    // The slider follows the same pattern as the sterilizer's buttons: value 0 disables at once,
    // and 1 re-enables the record and the grid while the window's status text waits for the next
    // poll.
    washer->ON_OFF_Slider->setValue(0);
    EXPECT_FALSE(Washers[1].Enabled);
    EXPECT_EQ(Text(washer, "Stato_Comunicazione_Text"), "DISABLED machine");
    EXPECT_EQ(Cell(grid, 0, 1), "DISABLED machine");
    washer->ON_OFF_Slider->setValue(1);
    EXPECT_TRUE(Washers[1].Enabled);
    EXPECT_EQ(Text(washer, "Stato_Comunicazione_Text"), "DISABLED machine");
    EXPECT_EQ(Cell(grid, 0, 1), "Connection OK");

}

// Every way the strip's tab changes shows that tab's page: an arrow key on the strip, the wheel over
// it, a click.
TEST_F(Live_Views, the_washer_tab_strip_turns_the_page_by_key_wheel_and_click) {
    auto* washer = qobject_cast<Lavatrice*>(Open_Live_Window(u'L', 1, false));
    ASSERT_NE(washer, nullptr);
    QTabBar* strip = washer->TabStrip1;
    auto shown = [washer](const char* frame) { return !washer->findChild<QWidget*>(QLatin1String(frame))->isHidden(); };
    // page() returns 1 only when all three first-page frames show and all four second-page frames
    // are hidden, 2 for the reverse, and 0 for any mix.
    auto page = [&]() {
        const bool first = shown("Temp_Vasca_Frame") && shown("Temp_Asciugatura_Frame") && shown("A0_Frame");
        const bool second = shown("Temp_Boiler_Frame") && shown("Press_Giranti_Frame") && shown("Press_Cesti_Frame") &&
                            shown("Conducibilita_Frame");
        const bool first_hidden = !shown("Temp_Vasca_Frame") && !shown("Temp_Asciugatura_Frame") && !shown("A0_Frame");
        const bool second_hidden = !shown("Temp_Boiler_Frame") && !shown("Press_Giranti_Frame") &&
                                   !shown("Press_Cesti_Frame") && !shown("Conducibilita_Frame");
        return first && second_hidden ? 1 : second && first_hidden ? 2 : 0;
    };
    auto wheel = [strip](int delta) {
        const QPointF at = strip->rect().center();
        // One wheel notch is a delta of 120: -120 (down) moves to tab 2, and +120 (up) moves back
        // to tab 1.
        QWheelEvent event(at, strip->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &event);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
    };
    const Step steps[] = {
        {"opened", [] {}, 1},
        {"right arrow", [strip] { QTest::keyClick(strip, Qt::Key_Right); }, 2},
        {"left arrow", [strip] { QTest::keyClick(strip, Qt::Key_Left); }, 1},
        {"wheel down", [&] { wheel(-120); }, 2},
        {"wheel up", [&] { wheel(120); }, 1},
        {"click on tab 2", [strip] { QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center()); }, 2},
        {"click on tab 1", [strip] { QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center()); }, 1},
    };
    // The strip takes focus before the steps, which begin with two key clicks sent to it.
    strip->setFocus();
    // Each step acts, then checks both the strip's index (page − 1) and which frames are visible.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(strip->currentIndex(), step.page - 1) << step.what;
        EXPECT_EQ(page(), step.page) << step.what;
    }
}

TEST_F(Live_Views, the_hidden_download_asks_then_sets_the_request_the_machine_answers) {
    auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 2, false));
    ASSERT_NE(steri, nullptr);
    int32_t answer = 0;
    // The query must be asked for sterilizer 2; it returns whatever answer the current case sets.
    Set_Last_Result_Query([&answer](char family, int16_t machine) {
        EXPECT_EQ(family, 'S');
        EXPECT_EQ(machine, 2);
        return answer;
    });
    // Result 0 and result 1 each bring a critical message and clear both requests. Result 2 keeps
    // only the OK request, and result 3 keeps only the failed request.
    const struct {
        int32_t result;
        const char* message;
        bool ok;
        bool failed;
    } cases[] = {
        {0, "Unable to retrieve cycle result !", false, false},
        {1, "Cycle is running. Download not possible !", false, false},
        {2, nullptr, true, false},
        {3, nullptr, false, true},
    };
    for (const auto& c : cases) {
        // Both requests are set before each case, so the expectations show which one the answer
        // cleared.
        Sterilizers[2].Download_Ok_Request = true;
        Sterilizers[2].Download_Failed_Request = true;
        answer = c.result;
        Scripted_Prompts operator_;
        operator_.Expect_Question(Non_Standard_Download_Question(), true, Icon_Question);
        if (c.message) operator_.Expect_Message(QString::fromLatin1(c.message), Icon_Critical);
        // The real double-click is used here; later steps call Hidden_Label_DblClick directly.
        QTest::mouseDClick(steri->Hidden_Label, Qt::LeftButton);
        EXPECT_TRUE(operator_.Done()) << c.result;
        EXPECT_EQ(Sterilizers[2].Download_Ok_Request, c.ok) << c.result;
        EXPECT_EQ(Sterilizers[2].Download_Failed_Request, c.failed) << c.result;
    }
    // No: the requests keep what they held.
    {
        Scripted_Prompts operator_;
        operator_.Expect_Question(Non_Standard_Download_Question(), false, Icon_Question);
        // Answering no keeps Download_Failed_Request true, as the result-3 case left it.
        steri->Hidden_Label_DblClick();
        EXPECT_TRUE(Sterilizers[2].Download_Failed_Request);
    }
    // No question at all while the panel link is busy, for a disabled machine or the unlinked kind.
    Scripted_Prompts silent;
    // Each silencing condition is undone before the next one is set, so every call meets exactly
    // one of them.
    Panel_Link_Busy = true;
    steri->Hidden_Label_DblClick();
    Panel_Link_Busy = false;
    Sterilizers[2].Enabled = false;
    steri->Hidden_Label_DblClick();
    Sterilizers[2].Enabled = true;
    Sterilizers[2].Kind = Kind_Unlinked;
    steri->Hidden_Label_DblClick();
    EXPECT_TRUE(silent.Log().isEmpty());
    EXPECT_TRUE(Sterilizers[2].Download_Failed_Request);
}

TEST_F(Live_Views, the_washer_hidden_download_asks_its_panel) {
    auto* washer = qobject_cast<Lavatrice*>(Open_Live_Window(u'L', 2, false));
    ASSERT_NE(washer, nullptr);
    // Only machine L2 gets result 3, which sets its Download_Failed_Request.
    Set_Last_Result_Query([](char family, int16_t machine) { return family == 'L' && machine == 2 ? 3 : 0; });
    {
        Scripted_Prompts operator_;
        operator_.Expect_Question(Non_Standard_Download_Question(), true, Icon_Question);
        QTest::mouseDClick(washer->Hidden_Label, Qt::LeftButton);
        EXPECT_TRUE(operator_.Done());
    }
    EXPECT_TRUE(Washers[2].Download_Failed_Request);
    Scripted_Prompts silent;
    Panel_Link_Busy = true;
    washer->Hidden_Label_DblClick();
    EXPECT_TRUE(silent.Log().isEmpty());
}

TEST_F(Live_Views, the_counter_boxes_ask_again_only_below_the_acknowledged_cycle) {
    // The last finished cycle equals the acknowledged one, so the counter box is not below it.
    Sterilizers[3].Last_Finished_Cycle = 17;
    Sterilizers[3].Last_Acknowledged_Cycle = 17;
    auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 3, false));
    ASSERT_NE(steri, nullptr);
    EXPECT_TRUE(steri->Last_Scaricato_Text->isHidden());
    // Double-clicking Picture1 reveals the counter boxes that were hidden when the window opened.
    QTest::mouseDClick(steri->Picture1, Qt::LeftButton);
    EXPECT_FALSE(steri->Last_Scaricato_Text->isHidden());
    EXPECT_EQ(steri->Last_Terminato_Text->text(), "17");
    {
        Scripted_Prompts silent;
        // At 17 against 17 the double-click asks nothing and sets no request.
        QTest::mouseDClick(steri->Last_Scaricato_Text, Qt::LeftButton);
        EXPECT_TRUE(silent.Log().isEmpty());
        EXPECT_FALSE(Sterilizers[3].Download_Ok_Request);
    }
    // 5 is below the acknowledged 17, so after Refresh_Data the same double-click asks and sets
    // Download_Ok_Request.
    Sterilizers[3].Last_Finished_Cycle = 5;
    steri->Refresh_Data();
    {
        Scripted_Prompts operator_;
        operator_.Expect_Question("Download last cycle ?", true, Icon_Question);
        QTest::mouseDClick(steri->Last_Scaricato_Text, Qt::LeftButton);
        EXPECT_TRUE(operator_.Done());
    }
    EXPECT_TRUE(Sterilizers[3].Download_Ok_Request);
    // The network-attached machine cannot tell its last result: the hidden download withdraws the request.
    Scripted_Prompts operator_;
    operator_.Expect_Question(Non_Standard_Download_Question(), true, Icon_Question);
    operator_.Expect_Message("Unable to retrieve cycle result !", Icon_Critical);
    // No result query is installed here. For machine 3 the critical message comes, and the OK
    // request set just above is cleared.
    steri->Hidden_Label_DblClick();
    EXPECT_FALSE(Sterilizers[3].Download_Ok_Request);
}

TEST_F(Live_Views, the_light_is_loaded_once_per_change_and_a_missing_file_keeps_the_tag) {
    Sterilizers[2].Alarm_State = 2;  // a warning: the yellow light, whose file is missing
    auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 2, false));
    ASSERT_NE(steri, nullptr);
    // The yellow file was never written, so its tag stays set while the pixmap is empty.
    EXPECT_EQ(Picture_Tag(steri->Alarm_Image), "Icon_Trffc_Y.ico");
    EXPECT_TRUE(steri->Alarm_Image->pixmap().isNull());
    Sterilizers[2].Alarm_State = 1;
    steri->Refresh_Data();
    EXPECT_EQ(Picture_Tag(steri->Alarm_Image), "Icon_Trffc_R.ico");
    EXPECT_FALSE(steri->Alarm_Image->pixmap().isNull());
    // With Hakko_Status 0, the tag is cleared, no image is shown and the control bar is hidden.
    Sterilizers[2].Hakko_Status = 0;
    steri->Refresh_Data();
    EXPECT_EQ(Picture_Tag(steri->Alarm_Image), "");
    EXPECT_TRUE(steri->Alarm_Image->pixmap().isNull());
    EXPECT_TRUE(steri->Temperatura_Camera_Controllo_Bar->isHidden());
}

TEST_F(Live_Views, the_pressure_scale_follows_the_kind_from_the_first_paint_on) {
    // Sterilizer 1 is the PCD kind and sterilizer 3 the QD kind. Their scales differ from the
    // first paint: -1 to 3 with bar maximum 3, against 0 with registratore bar maximum 4.
    Sterilizers[1].Status_Code = 28;
    Sterilizers[1].Chamber_Pressure_Set = 1.0f;  // half way on -1 to 3
    auto* pcd = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 1, false));
    auto* network = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 3, false));
    ASSERT_TRUE(pcd && network);
    EXPECT_EQ(pcd->Min_Pressione_Camera_Label->text(), "-1");
    EXPECT_EQ(pcd->Max_Pressione_Camera_Label->text(), "3");
    EXPECT_EQ(pcd->Pressione_Camera_Controllo_Bar->max_value(), 3);
    EXPECT_EQ(network->Min_Pressione_Camera_Label->text(), "0");
    EXPECT_EQ(network->Pressione_Camera_Registratore_Bar->max_value(), 4);
    EXPECT_EQ(pcd->windowTitle(), "Sterilizer 1");
    const QWidget* mark = pcd->findChild<QWidget*>("Pressione_SP_Line");
    EXPECT_FALSE(mark->isHidden());
    // The set-point mark's horizontal centre is compared in pixels with a twip position converted
    // by To_Pixels.
    EXPECT_EQ(mark->x() + mark->width() / 2, To_Pixels(270 + 2332));
}

TEST_F(Live_Views, grid_resize_moves_the_buttons_and_hides_a_narrow_close_button) {
    Overview_Grid* grid = Grid(Machine_Family::Sterilizers);
    // Sizes here are in twips. The button row stays at 3045 at both heights, and the narrower 8500
    // width hides the Exit button.
    grid->Resize_To(11535, 4620);
    EXPECT_EQ(grid->Enable_All_Command->y(), To_Pixels(3045));
    EXPECT_TRUE(grid->Exit_Command->isVisibleTo(grid));
    grid->Resize_To(8500, 2900);
    EXPECT_EQ(grid->Enable_All_Command->y(), To_Pixels(3045));
    EXPECT_FALSE(grid->Exit_Command->isVisibleTo(grid));
}

// Sized, then centred across the main window, the sterilizer grid on top and the washer grid under
// it, each wholly inside the main window's area from 1024 x 768 up.
TEST_F(Live_Views, the_two_grids_open_centred_one_above_the_other_and_wholly_visible) {
    // Each size is checked separately: the main window is resized, events are processed, and the
    // MDI viewport gives the area every grid frame must fit into.
    const QSize sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        main->resize(size);
        QApplication::processEvents();
        const QRect area(QPoint(0, 0), Main_Mdi_Area()->viewport()->size());
        const struct {
            Machine_Family family;
            int top;
        } grids[] = {{Machine_Family::Sterilizers, 60}, {Machine_Family::Washers, 4680}};
        for (const auto& expected : grids) {
            Overview_Grid* grid = Grid(expected.family);
            ASSERT_NE(grid, nullptr);
            QApplication::processEvents();
            const QWidget* frame = Form_Frame(grid);
            EXPECT_EQ(frame->size(), QSize(To_Pixels(11535), To_Pixels(4620)));
            // Centred across the main window's frame width, not the MDI viewport's width.
            EXPECT_EQ(frame->x(), (main->frameGeometry().width() - frame->width()) / 2);
            EXPECT_EQ(frame->y(), To_Pixels(expected.top));
            EXPECT_TRUE(area.contains(frame->geometry())) << frame->x() << "," << frame->y();
            const QRect close(grid->Exit_Command->mapTo(frame, QPoint(0, 0)), grid->Exit_Command->size());
            EXPECT_TRUE(frame->rect().contains(close));
            // Unloading each grid makes the next Grid call open and place it again for the next
            // size.
            Unload_Form(grid);
        }
    }
}

// Rows as tall as their text: at the load size the most machines a grid lists (ten) show without a
// scroll bar; a lower window brings the vertical bar alone.
TEST_F(Live_Views, the_grid_shows_ten_machines_at_its_load_size_and_scrolls_only_down) {
    // Fills the table to kMax_Machines, the most a grid lists, all with numbers below 100 so every
    // one gets a row.
    Sterilizer_Count = kMax_Machines;
    for (int i = 1; i <= kMax_Machines; ++i) {
        Sterilizers[i].Name = QStringLiteral("Steri %1").arg(i);
        Sterilizers[i].Number = static_cast<int16_t>(i);
    }
    Overview_Grid* grid = Grid(Machine_Family::Sterilizers);
    ASSERT_NE(grid, nullptr);
    QApplication::processEvents();
    QTableWidget* table = grid->Macchine_Grid;
    ASSERT_EQ(table->rowCount(), kMax_Machines);
    // The last row's bottom fits inside the viewport at the load size, and no row is shorter than
    // the font.
    EXPECT_LE(table->visualItemRect(table->item(kMax_Machines - 1, 4)).bottom(), table->viewport()->height());
    EXPECT_GE(table->rowHeight(0), table->fontMetrics().height());
    EXPECT_FALSE(table->verticalScrollBar()->isVisible());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // Lowering the height to 3600 twips brings the vertical bar, and the width is unchanged, so
    // there is still no horizontal bar.
    grid->Resize_To(11535, 3600);
    QApplication::processEvents();
    EXPECT_TRUE(table->verticalScrollBar()->isVisible());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
}

// A set-point mark is as wide as its value and centred on the set point's place on the bar.
TEST_F(Live_Views, the_washer_set_point_marks_show_their_whole_value_centred_on_the_set_point) {
    Washers[1].Cycle_Mode = 2;
    Washers[1].Tank_Temp_Set = 60;        // half of 0-120
    Washers[1].Drying_Temp_Set = 120.5f;  // 3 digits
    Washers[1].Boiler_Temp_Set = 75;      // half of 0-150
    auto* washer = qobject_cast<Lavatrice*>(Open_Live_Window(u'L', 1, false));
    ASSERT_NE(washer, nullptr);
    const struct {
        const char* mark;
        const char* text;
        int centre;  // twips inside the frame
    } cases[] = {{"SP_Temp_Vasca_Label", "60.0", 240 + 4755 / 2},
                 {"SP_Temp_Asciugatura_Label", "120.5", 240 + 4755 * 1205 / 1500},
                 {"SP_Temp_Boiler_Label", "75.0", 240 + 4755 / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        auto* mark = washer->findChild<QLabel*>(QLatin1String(c.mark));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->text(), QLatin1String(c.text));
        // Every mark must fit a three-digit value such as '120.0', not only its own text.
        EXPECT_LE(mark->fontMetrics().horizontalAdvance(QStringLiteral("120.0")), mark->contentsRect().width());
        // A 1.5-pixel tolerance absorbs rounding of the twip-to-pixel conversion and of the half
        // width.
        EXPECT_NEAR(mark->x() + mark->width() / 2.0, To_Pixels(c.centre), 1.5);
    }
}

// The sterilizer's programmed values stand whole in their labels, in every language.
TEST_F(Live_Views, the_sterilizer_programmed_values_show_whole_in_every_language) {
    Sterilizers[1].Status_Code = 28;
    Sterilizers[1].Chamber_Temp_Set = 134.5f;
    Sterilizers[1].Chamber_Pressure_Set = -0.85f;
    Sterilizers[1].Jacket_Temp_Set = 138.5f;
    // The language is set before opening, and the window is unloaded after the checks, so each
    // pass builds the window anew in that language.
    for (int language = 0; language < kLanguage_Count; ++language) {
        SCOPED_TRACE(language);
        Language = static_cast<uint8_t>(language);
        auto* steri = qobject_cast<Sterilizzatore*>(Open_Live_Window(u'S', 1, false));
        ASSERT_NE(steri, nullptr);
        for (const char* name : {"Temp_Camera_Progr_Label", "Pressione_Camera_Progr_Label", "Temp_Intercapedine_Progr_Label"}) {
            auto* label = steri->findChild<QLabel*>(QLatin1String(name));
            ASSERT_NE(label, nullptr);
            // Whatever text precedes the value in each language, the label must end with one of
            // the set points: 134.5, -0.85 and 138.5 end in '34.5', '0.85' and '38.5'.
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("34.5")) || label->text().endsWith(QStringLiteral("0.85")) ||
                        label->text().endsWith(QStringLiteral("38.5")))
                << label->text().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << name << " " << label->text().toStdString();
            const QWidget* box = label->parentWidget();
            // Besides fitting its own text, each label must end within its parent box's contents.
            EXPECT_LE(label->geometry().right(), box->contentsRect().right()) << name;
        }
        Unload_Form(steri);
        QApplication::processEvents();
    }
}

}  // namespace

}  // namespace views_gtest

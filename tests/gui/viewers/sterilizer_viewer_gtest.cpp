/*
 * Exercises the sterilizer cycle viewer window directly: which frames, labels, checkboxes and
 * print buttons show for controller-only and panel cycles, the verdict text and colour, tab
 * switching, Escape, load failures, redraws on Update, and how often an opened cycle's curves are
 * drawn. Cycles come either from a generated controller file or from the golden panel file with
 * chosen lines replaced. They are written to a per-test folder and opened through the viewer
 * registered as "Graph". A prompts object installed for each test records every notice along with
 * whether the viewer was visible at that moment, so tests can check that a load error appears
 * after the window is shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/common/main_window_link.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/plot_canvas.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "support/gui_test_support.h"
#include "support/golden_files.h"

namespace sterilizer_viewer_gtest {

namespace {

// Notices recorded with whether the viewer showed at that moment.
class Watching_Prompts final : public Prompts {
public:
    // Installing itself on construction and removing itself on destruction ties notice capture to
    // this object's lifetime.
    Watching_Prompts() { Set_Prompts(this); }
    ~Watching_Prompts() override { Set_Prompts(nullptr); }
    QStringList Messages;
    void Show_Message(const QString& text, int icon) override {
        // The viewer is looked up when the notice arrives, so "shown" or "not shown" records its
        // visibility at that moment, or "not shown" when no Graph form exists.
        QWidget* viewer = Find_Form(QStringLiteral("Graph"));
        Messages << QStringLiteral("%1: %2 (%3)").arg(icon).arg(text, viewer && viewer->isVisible() ? "shown" : "not shown");
    }
    // Every yes/no question is answered no.
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    // Progress windows are silent and not recorded, so the tests here look only at messages.
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        struct Quiet final : Progress_Window {
            void Step() override {}
            void Set_Percent(int) override {}
        };
        return std::make_unique<Quiet>();
    }
};

// Unlike the printouts fixture it stores no printer, and each test installs its own prompts
// object.
class Graph_Window : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Register_File_Viewer("Graph", []() -> File_Viewer_Window* { return new Graph(); });
    }
    void TearDown() override {
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        Reset_File_Viewers();
    }

    Graph* Open(const QString& path) {
        Open_File_Viewer("Graph", path, Other_Cycle_Viewer::Keep_Open);
        return qobject_cast<Graph*>(Find_Form("Graph"));
    }

    Gui_Test_Dir dir;
};

// A Saia PCD cycle (section 050): controller channels only.
QStringList Pcd_Cycle(const QString& description, const QString& result) {
    QStringList lines{"[050-Cycle Data]",         "Factory number: P001",      "Address: 1",
                      "Date of cycle beginnig: 150324", "Time of cycle beginnig: 080010", "End: 150324",
                      "Cycle: " + description,    "Operator: LUCA",            result,
                      "Sterilizing temperature: 121 \u00B0C"};
    // Sixty samples on channel 01, the second field rising by 0.5 each and printed five wide with
    // one decimal; for example k=3 gives "01 101.5 01.50".
    for (int k = 0; k < 60; ++k) lines << QStringLiteral("01 %1 01.50").arg(100.0 + k * 0.5, 5, 'f', 1, QChar(u'0'));
    return lines;
}

// The golden panel cycle with its cycle line, result line and temperature line replaced where given.
QStringList Panel_Cycle(const QString& cycle = {}, const QString& result = {}, const QString& temperature = {}) {
    // Indexes 8, 10 and 11 hold the cycle, result and temperature lines; an empty argument keeps
    // the golden line.
    QStringList lines = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    if (!cycle.isEmpty()) lines[8] = cycle;
    if (!result.isEmpty()) lines[10] = result;
    if (!temperature.isEmpty()) lines[11] = temperature;
    return lines;
}

// Reads the palette's window colour, which is how the verdict shape's colour is compared.
QColor Back_Color(QWidget* control) { return control->palette().color(QPalette::Window); }

}  // namespace

// A controller-only file is of kind 1: the recorder frame hides and its boxes stay unticked, tab 3
// shows no F0 row, and the control temperature takes Y1.
TEST_F(Graph_Window, AKindOneFileHidesTheRecorderFrameAndTheF0Row) {
    Watching_Prompts prompts;
    Graph* window = Open(dir.Write_Archive("P0000001.VRK", Pcd_Cycle("1 - Standard 121", "Result: 1 - Cycle OK")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_EQ(window->Cycle().File_Kind, 1);
    EXPECT_FALSE(window->Registratore_Frame->isVisible());
    EXPECT_FALSE(window->Temp_Regist_Check->isChecked() || window->Press_Regist_Check->isChecked());
    // The F0 row is checked after switching to tab 3, the page where it would appear.
    window->TabStrip1_Click(3);
    EXPECT_FALSE(window->F0_Label->isVisible());
    EXPECT_FALSE(window->F0_Text->isVisible());
    EXPECT_TRUE(window->Info_Text("Machine_Text")->isVisible());
    EXPECT_EQ(window->Temp_Contr_Label->text(), "Y1");
    EXPECT_FALSE(window->Temp_Reg_Label->isVisible());
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(Graph_Window, APanelFileShowsTheRecorderChannelsTickedAndTheF0Row) {
    Watching_Prompts prompts;
    Graph* window = Open(dir.Write_Archive("ZZ0200001.VRK", Panel_Cycle()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_TRUE(window->Registratore_Frame->isVisible());
    EXPECT_TRUE(window->Temp_Regist_Check->isChecked() && window->Press_Regist_Check->isChecked());
    // With both recorder channels ticked, the recorder temperature is labelled Y1 and the control
    // pressure Y4.
    EXPECT_EQ(window->Temp_Reg_Label->text(), "Y1");
    EXPECT_EQ(window->Press_Contr_Label->text(), "Y4");
    window->TabStrip1_Click(3);
    EXPECT_TRUE(window->F0_Text->isVisible());
    EXPECT_EQ(window->F0_Text->text(), window->Report().F0);
    EXPECT_EQ(window->Commessa_Text->text(), "ZZ0200001");
    // Series 1 holds 100 values from the golden cycle.
    EXPECT_EQ(window->Plot->Model().Series(1)->Values.size(), 100u);
    EXPECT_EQ(window->windowTitle(), "File " + dir.Path("ZZ0200001.VRK"));
}

// Each case loads the golden cycle with one line replaced and checks the verdict text and shape
// colour: a test name in any case gives 331.5 on green, a failed result 332 on red, and a result
// line without a colon 209 on yellow.
TEST_F(Graph_Window, TheVerdictShowsItsTextOnItsColour) {
    const struct {
        const char* name;
        QString cycle, result;
        double text;
        QColor colour;
    } cases[] = {
        {"a test that ended OK", "PLC Cycle number: 5 - Vacuum TEST", "", 331.5, QColor(0, 255, 0)},
        {"a test in small letters", "PLC Cycle number: 5 - bowie test", "", 331.5, QColor(0, 255, 0)},
        {"a cycle that failed", "", "Sterilizing result: 0 - Cycle failed", 332, QColor(255, 0, 0)},
        {"a result line without a colon", "", "Sterilizing result 1 - Cycle OK", 209, QColor(255, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watching_Prompts prompts;
        Graph* window = Open(dir.Write_Archive("ZZ0200001.VRK", Panel_Cycle(c.cycle, c.result)));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Esito_Sterilizzazione_Label->text(), Get_Text(c.text));
        EXPECT_EQ(Back_Color(window->Esito_Shape), c.colour);
        Unload_Form(window);
    }
}

// Current_Tab and TabStrip1_Click count tabs from 1 while tabRect counts from 0, so clicking
// tabRect(1) brings up tab 2.
TEST_F(Graph_Window, EachTabShowsItsOwnPrintButtons) {
    Watching_Prompts prompts;
    Graph* window = Open(dir.Write_Archive("ZZ0200001.VRK", Panel_Cycle()));
    ASSERT_NE(window, nullptr);
    const auto shown = [window] {
        QStringList names;
        for (QPushButton* button : {window->Print_Command, window->Print_Window_Command, window->Print_240mmh_Command,
                                    window->Print_Events_Command})
            if (button->isVisible()) names << button->objectName();
        return names.join(u' ');
    };
    const QString graph_buttons = "Print_Command Print_Window_Command Print_240mmh_Command";
    EXPECT_EQ(window->Current_Tab(), 1);
    EXPECT_EQ(shown(), graph_buttons);
    EXPECT_TRUE(window->Frame[0]->isVisible());

    QTest::mouseClick(window->TabStrip1, Qt::LeftButton, {}, window->TabStrip1->tabRect(1).center());
    EXPECT_EQ(window->Current_Tab(), 2);
    EXPECT_EQ(shown(), "Print_Events_Command");
    // The acquired data under their heading, the heading in large type, the caret at the start.
    EXPECT_TRUE(window->RichTextBox1->Plain_Text().startsWith(Get_Text(532) + "\n\n"));
    EXPECT_TRUE(window->RichTextBox1->Plain_Text().contains("08:00:10 01 062.0 00.00 061.8 -00.01"));
    ASSERT_TRUE(window->RichTextBox1->Heading_Font());
    EXPECT_EQ(window->RichTextBox1->Heading_Font()->pointSizeF(), 18);
    EXPECT_EQ(window->RichTextBox1->Lines()->Line(0).Text(), Get_Text(532));
    EXPECT_EQ(window->RichTextBox1->font().pointSizeF(), 10);
    EXPECT_EQ(window->RichTextBox1->Caret(), 0);
    EXPECT_TRUE(window->Frame[1]->isVisible());
    EXPECT_FALSE(window->Frame[0]->isVisible());
    // The events button takes the place of the 240 mm/h one.
    EXPECT_EQ(window->Print_Events_Command->geometry(), window->Print_240mmh_Command->geometry());

    // The third tab shows no print button at all.
    QTest::mouseClick(window->TabStrip1, Qt::LeftButton, {}, window->TabStrip1->tabRect(2).center());
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(window->Frame[2]->isVisible());
    QTest::mouseClick(window->TabStrip1, Qt::LeftButton, {}, window->TabStrip1->tabRect(0).center());
    EXPECT_EQ(shown(), graph_buttons);
    EXPECT_TRUE(window->Frame[0]->isVisible() && !window->Frame[2]->isVisible());
}

TEST_F(Graph_Window, EscClosesTheWindowFromAnyPage) {
    Watching_Prompts prompts;
    // For tab 2 Escape goes to the rich text box, which holds focus there, and on the other tabs
    // to the exit button.
    for (const int tab : {1, 2, 3}) {
        SCOPED_TRACE(tab);
        QPointer<Graph> window = Open(dir.Write_Archive("ZZ0200001.VRK", Panel_Cycle()));
        ASSERT_TRUE(window);
        window->TabStrip1_Click(tab);
        QWidget* focus = tab == 2 ? static_cast<QWidget*>(window->RichTextBox1) : window->Exit_Command;
        focus->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        // Deferred deletes are flushed so the QPointer is cleared if the window was deleted, which
        // EXPECT_FALSE(window) then checks.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(Is_Form_Loaded("Graph"));
        EXPECT_FALSE(window);
    }
}

TEST_F(Graph_Window, AMissingFileShowsTheWindowThenTheMessageAndTheCallerClosesIt) {
    Watching_Prompts prompts;
    const QString missing = dir.Path("GONE0001.VRK");
    Open_File_Viewer("Graph", missing, Other_Cycle_Viewer::Keep_Open);
    // Exactly one notice: text 248 with the missing path, raised while the window was visible,
    // after which no Graph form is left loaded.
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0],
              QStringLiteral("%1: %2 (%3) (shown)").arg(Icon_Critical).arg(Get_Text(248), missing));
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
}

TEST_F(Graph_Window, AFileWithOneSampleShowsText249AndTheCallerClosesIt) {
    Watching_Prompts prompts;
    QStringList lines = Panel_Cycle();
    lines = lines.mid(0, 14);  // the header and one sample
    // Opened directly because no window is expected to remain to be returned.
    Open_File_Viewer("Graph", dir.Write_Archive("ZZ0200001.VRK", lines), Other_Cycle_Viewer::Keep_Open);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0], QStringLiteral("%1: %2 (shown)").arg(Icon_Information).arg(Get_Text(249)));
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
}

TEST_F(Graph_Window, UpdateRedrawsOnlyTheTickedChannels) {
    Watching_Prompts prompts;
    Graph* window = Open(dir.Write_Archive("ZZ0200001.VRK", Panel_Cycle()));
    ASSERT_NE(window, nullptr);
    // Unticks the control temperature and the recorder pressure; series 4 keeps its data until
    // Update is clicked.
    window->Temp_Contr_Check->setChecked(false);
    window->Press_Regist_Check->setChecked(false);
    // Ticking changes nothing until Update.
    EXPECT_TRUE(window->Plot->Model().Series(4)->Has_Data());
    // After Update, series 3 and 4 lose their data, series 2 is drawn in 0xFF0000, and the control
    // pressure label moves from Y4 to Y2.
    QTest::mouseClick(window->Update_Command, Qt::LeftButton);
    EXPECT_TRUE(window->Plot->Model().Series(1)->Has_Data());
    EXPECT_TRUE(window->Plot->Model().Series(2)->Has_Data());
    EXPECT_FALSE(window->Plot->Model().Series(3)->Has_Data());
    EXPECT_FALSE(window->Plot->Model().Series(4)->Has_Data());
    EXPECT_EQ(window->Plot->Model().Series(2)->Color, 0xFF0000u);
    EXPECT_TRUE(window->Temp_Reg_Label->isVisible());
    EXPECT_FALSE(window->Temp_Contr_Label->isVisible());
    EXPECT_EQ(window->Press_Contr_Label->text(), "Y2");
}

TEST_F(Graph_Window, AnOpenedCycleIsDrawnOnceAtTheSizeItIsShownAt) {
    Watching_Prompts prompts;
    QWidget main;
    // A visible main window with an MDI area is registered so the viewer opens at a real size; it
    // is unregistered at the end of the test.
    Register_Main_Window(&main, new QMdiArea(&main), nullptr);
    main.resize(1200, 900);
    main.show();
    const struct {
        QString viewer;
        std::function<File_Viewer_Window*()> make;
        std::function<CyclePlot*(QWidget*)> plot;
        QString file;
        QStringList lines;
    } cases[] = {
        {kSterilizer_Viewer, [] { return new Graph(); }, [](QWidget* w) { return qobject_cast<Graph*>(w)->Plot; },
         "ZZ0200001.VRK", Panel_Cycle()},
        {kWasher_Viewer, [] { return new Washing_Graph(); },
         [](QWidget* w) { return qobject_cast<Washing_Graph*>(w)->Plot; }, "W0100001.LAV",
         Read_Golden_Lines("washer_cycle.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer.toStdString());
        int drawn = 0;
        QSize drawn_at;
        // Followed from the window's making, so that a drawing during the load counts too.
        Register_File_Viewer(c.viewer, [&]() -> File_Viewer_Window* {
            File_Viewer_Window* window = c.make();
            Plot_Canvas* canvas = c.plot(dynamic_cast<QWidget*>(window))->Canvas();
            // The empty frame drawn while the file is read costs nothing; the curves are what count.
            QObject::connect(canvas, &QCustomPlot::afterReplot, canvas, [&drawn, &drawn_at, canvas] {
                for (int i = 0; i < canvas->graphCount(); ++i)
                    if (canvas->graph(i)->dataCount() > 0) {
                        ++drawn;
                        drawn_at = canvas->size();
                        return;
                    }
            });
            return window;
        });
        Open_File_Viewer(c.viewer, dir.Write_Archive(c.file, c.lines), Other_Cycle_Viewer::Keep_Open);
        QWidget* window = Find_Form(c.viewer);
        ASSERT_NE(window, nullptr);
        // A picture taken after one pass of the events shows the curves.
        QApplication::processEvents();
        // Grabbing forces a paint, so any drawing still pending would have happened by now.
        window->grab();
        EXPECT_EQ(drawn, 1);
        // After 100 ms of event processing the count must still be 1, so no second replot
        // followed.
        QTest::qWait(100);
        EXPECT_EQ(drawn, 1);
        // The single drawing took place at the canvas's final size.
        EXPECT_EQ(drawn_at, c.plot(window)->Canvas()->size());
        EXPECT_TRUE(window->isVisible());
        Unload_Form(window);
    }
    Register_Main_Window(nullptr, nullptr, nullptr);
}

}  // namespace sterilizer_viewer_gtest

/*
 * Drives the washer cycle viewer through a scratch folder: each test writes a cycle archive with
 * Cycle_Lines, opens it through the registered viewer factory, and checks the widgets, tabs, plot
 * and prompts that result. Before each test the fixture selects language 1 and registers
 * Washing_Graph as the factory for kWasher_Viewer, so Open can go through Open_File_Viewer and
 * then find the same form again by its key. Notices are caught by the fixture's Recording_Prompts
 * or, where timing on screen matters, by Watching_Prompts, which replaces the current prompts for
 * its lifetime and notes whether the viewer was visible at each message.
 */
#include <gtest/gtest.h>

#include <QStyle>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/wiring.h"
#include "gui/common/colors.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/washing_graph.h"
#include "support/gui_test_support.h"

namespace washing_graph_gtest {

namespace {

// The 16 header lines of a washer cycle; `status` is line 15.
QStringList Header(const QString& program, int result, int disinfection_time, int a0, int status) {
    // The order of these lines is relied on. The sample test cuts the archive at a line count
    // (section line plus 16 header lines plus samples), so adding or removing a header line shifts
    // that cut. The padded fields are checked literally: disinfection time 5 must show "05 s", A0
    // 1234 "01234", the recorder's 2500 "02500" and "093 °C" "93 °C".
    return {QStringLiteral("Factory type number: W001"),
            QStringLiteral("Address: 127.0.0.31"),
            QStringLiteral("Date of cycle beginnig: 150324"),
            QStringLiteral("Time of cycle beginnig: 100000"),
            QStringLiteral("End cycle data: 150324"),
            QStringLiteral("End cycle hour: 104500"),
            QStringLiteral("Work Order Code: MM0001"),
            QStringLiteral("PLC Cycle number: 2 - ") + program,
            QStringLiteral("Machine Operator: ANNA BIANCHI"),
            QStringLiteral("Washing result: %1 - x").arg(result),
            QStringLiteral("Disinfecting temperature: 093 °C"),
            QStringLiteral("Disinfecting time: %1").arg(disinfection_time),
            QStringLiteral("A0 control tank: %1").arg(a0),
            QStringLiteral("A0 recorder tank: 2500"),
            QStringLiteral("Instrument washers status: %1").arg(status),
            QStringLiteral("Machine Cycle: 17")};
}

// Builds one complete cycle: the [053] section, the header, ten samples, then an events section
// and a consumptions section, each introduced after a blank line. With the defaults the viewer
// loads it with Result_Code 0. The parameters let a test change the program name, the result, the
// disinfection time, the A0 control value and the status.
QStringList Cycle_Lines(const QString& program = QStringLiteral("ANAESTHESIA"), int result = 1, int time = 300,
                        int a0 = 3000, int status = 0x30) {
    QStringList lines{QStringLiteral("[053-Cycle Data]")};
    lines << Header(program, result, time, a0, status);
    // Ten samples one second apart, with the seconds padded to two digits. Sample s carries 20 + s
    // in its first reading and 19 + s in its fourth, so sample 0 reads "10:00:00 20.0 20.0 21.0
    // 19.0"; that 20.0 is the first plotted value the channel test expects.
    for (int s = 0; s < 10; ++s)
        lines << QStringLiteral("01 10:00:%1 %2.0 20.0 21.0 %3.0 1.20 0.80 150")
                     .arg(s, 2, 10, QChar(u'0'))
                     .arg(20 + s)
                     .arg(19 + s);
    // The event at 10:00:03 falls inside the sampled span. The consumption cells keep their zero
    // padding and dash fillers in the file; the grid test expects "0010" to show as "10" and
    // "----" as "---" in the Rinse row.
    lines << QString() << QStringLiteral("[054-Cycle events]") << QStringLiteral("0101-Door open: 10:00:03 \"Rinse\" 001")
          << QString() << QStringLiteral("[055-Consumptions]")
          << QStringLiteral("01 - Prewash: 040,0060,0058,----,----,----,----,----,----,----,----,010,---,---,---,009,---,---,---")
          << QStringLiteral("03 - Rinse: 060,0120,0118,0010,----,----,----,0009,----,----,----,012,---,---,---,011,---,---,---");
    return lines;
}

// Fixture shared by the viewer tests; each test gets its own scratch folder and a fresh recorder
// for messages and progress windows.
class Washing_Graph_Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected captions such as "Cycle OK", "Measured" and "Test FAILED" are the texts of
        // language 1.
        Language = 1;
        // Open_File_Viewer builds its form through this factory, so it must be registered before
        // any test calls Open.
        Register_File_Viewer(kWasher_Viewer, []() -> File_Viewer_Window* { return new Washing_Graph(); });
    }

    QString Write(const QString& name, const QStringList& lines) const { return dir.Write_Archive(name, lines); }

    // Returns null whenever no Washing_Graph is loaded under the key afterwards, which is how the
    // missing-file and too-few-samples tests see that the opener closed the viewer after its
    // error.
    Washing_Graph* Open(const QString& path) {
        Open_File_Viewer(kWasher_Viewer, path, Other_Cycle_Viewer::Keep_Open);
        return qobject_cast<Washing_Graph*>(Find_Form(kWasher_Viewer));
    }

    // Owns the folder that Write fills and that paths are built from.
    Gui_Test_Dir dir;
    // Records every message and progress window raised while no Watching_Prompts is in place.
    Recording_Prompts prompts;
};

// Collects the names of the four print buttons that are visible relative to the window, in a fixed
// order, so a test can compare the list whole. isVisibleTo makes the answer independent of whether
// the window itself is on screen.
QStringList Visible_Buttons(const Washing_Graph* window) {
    QStringList shown;
    for (const QPushButton* button : {window->Print_Command, window->Print_Window_Command, window->Print_Events_Command,
                                      window->Print_Consumi_Command})
        if (button->isVisibleTo(const_cast<Washing_Graph*>(window))) shown << button->objectName();
    return shown;
}

// Notices recorded with whether the viewer was on screen when each came.
class Watching_Prompts final : public Prompts {
public:
    // Installs itself as the current prompts; the destructor removes it again, so it must be a
    // local that ends before the fixture does.
    Watching_Prompts() { Set_Prompts(this); }
    ~Watching_Prompts() override { Set_Prompts(nullptr); }
    QStringList Messages;
    // Each entry reads "shown" or "hidden", then the icon, then the text, for example "shown 1: "
    // followed by the missing-file text; this lets a test prove the window appeared before its
    // notice did.
    void Show_Message(const QString& text, int icon) override {
        const QWidget* viewer = Find_Form(kWasher_Viewer);
        Messages << QStringLiteral("%1 %2: %3").arg(viewer && viewer->isVisible() ? "shown" : "hidden").arg(icon).arg(text);
    }
    // Every question is answered no, and no progress window is opened.
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return nullptr;
    }
};

}  // namespace

// A source of 2 is neither of the two handled values: Load sets Result_Code to 1 without showing
// the window, raising a message or opening a progress window.
TEST_F(Washing_Graph_Window, a_source_other_than_0_or_1_shows_nothing_and_tells_nothing) {
    auto* window = new Washing_Graph();
    window->Source = 2;
    window->Codice_Commessa = QStringLiteral("MM0001");
    window->Load(true);
    EXPECT_EQ(window->Result_Code, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_TRUE(prompts.Progress_Windows.isEmpty());
    delete window;
}

// The message must come with icon 1 while the viewer is visible and must name the missing path;
// after it the viewer is no longer loaded.
TEST_F(Washing_Graph_Window, a_missing_file_shows_the_window_then_the_message_and_the_opener_closes_it) {
    Watching_Prompts watching;
    const QString path = dir.Path(QStringLiteral("GONE.LAV"));
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_EQ(watching.Messages.size(), 1);
    EXPECT_TRUE(watching.Messages[0].startsWith(QStringLiteral("shown 1: ") + Get_Text(248))) << watching.Messages[0].toStdString();
    EXPECT_TRUE(watching.Messages[0].contains(path));
    EXPECT_FALSE(Is_Form_Loaded(kWasher_Viewer));
}

// With only two samples the opener closes the viewer, and the single notice has icon 3 and text
// 249.
TEST_F(Washing_Graph_Window, a_file_without_enough_samples_says_so) {
    QStringList lines = Cycle_Lines();
    lines = lines.mid(0, 19);  // section line, 16 header lines and two samples
    Watching_Prompts watching;
    EXPECT_EQ(Open(Write(QStringLiteral("MM0002.LAV"), lines)), nullptr);
    EXPECT_EQ(watching.Messages, QStringList{QStringLiteral("shown 3: ") + Get_Text(249)});
}

// A good load leaves Result_Code 0, titles the window "File " plus the path, and fills the
// information fields from the header with their padding.
TEST_F(Washing_Graph_Window, the_information_tab_shows_the_code_of_the_file_and_padded_values) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines(QStringLiteral("Instruments"), 1, 5, 1234)));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("File ") + dir.Path(QStringLiteral("MM0001.LAV")));
    EXPECT_EQ(window->Commessa_Text->text(), QStringLiteral("MM0001"));
    EXPECT_EQ(window->Tempo_Disinfezione_Text->text(), QStringLiteral("05 s"));
    EXPECT_EQ(window->A0_Controllo_Text->text(), QStringLiteral("01234"));
    EXPECT_EQ(window->A0_Registrazione_Text->text(), QStringLiteral("02500"));
    EXPECT_EQ(window->Temp_Disinfezione_Text->text(), QStringLiteral("93 °C"));
    EXPECT_EQ(window->Progressivo_Text->text(), QStringLiteral("17"));
    EXPECT_EQ(window->Operator_Text->text(), QStringLiteral("ANNA BIANCHI"));
    EXPECT_EQ(window->Start_Time_Text->text(), QStringLiteral("10:00:00"));
    EXPECT_EQ(window->Esito_Lavaggio_Label->text(), QStringLiteral("Cycle OK"));
    // The colour behind the verdict is compared through Bgr_Color with the value the viewer gives
    // to a passed cycle.
    EXPECT_EQ(window->Esito_Shape->palette().color(QPalette::Window), Bgr_Color(0xFF00));
    EXPECT_EQ(window->Report().Job_Code, QStringLiteral("MM0001"));
    EXPECT_TRUE(window->RichTextBox1->Plain_Text().startsWith(Get_Text(532)));
}

// A "THERMAL TEST" program switches the verdict to test wording; result 1 gives "Test OK", result
// 2 "Test FAILED" with the other colour.
TEST_F(Washing_Graph_Window, the_verdict_field_follows_the_result_and_test_programs) {
    const struct {
        const char* program;
        int result;
        const char* verdict;
        std::uint32_t colour;
    } cases[] = {{"THERMAL TEST", 1, "Test OK", 0xFF00}, {"THERMAL TEST", 2, "Test FAILED", 0xFF}};
    for (const auto& c : cases) {
        Washing_Graph* window = Open(Write(QStringLiteral("MM0003.LAV"), Cycle_Lines(QLatin1String(c.program), c.result)));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Esito_Lavaggio_Label->text(), QLatin1String(c.verdict));
        EXPECT_EQ(window->Esito_Shape->palette().color(QPalette::Window), Bgr_Color(c.colour));
    }
}

// Current_Tab counts from 1 while the tab bar counts from 0, so tab t is chosen with index t - 1.
// Each tab must show only its own print buttons (tab 3 shows none) and only frame t - 1.
TEST_F(Washing_Graph_Window, after_the_load_the_graph_tab_shows_print_and_print_window_and_each_tab_its_own) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Current_Tab(), 1);
    EXPECT_EQ(Visible_Buttons(window), (QStringList{"Print_Command", "Print_Window_Command"}));
    EXPECT_TRUE(window->Frame[0]->isVisible());
    const struct {
        int tab;
        QStringList buttons;
    } tabs[] = {{2, {"Print_Events_Command"}}, {3, {}}, {4, {"Print_Consumi_Command"}}, {1, {"Print_Command", "Print_Window_Command"}}};
    for (const auto& t : tabs) {
        window->TabStrip1->setCurrentIndex(t.tab - 1);
        EXPECT_EQ(window->Current_Tab(), t.tab);
        EXPECT_EQ(Visible_Buttons(window), t.buttons) << t.tab;
        for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(window->Frame[size_t(frame)]->isVisible(), frame == t.tab - 1) << t.tab;
    }
    // The tab already shown changes nothing.
    window->Print_Events_Command->show();
    // Clicking the tab that is already current must leave the buttons as they are, so the button
    // shown by hand stays visible.
    window->TabStrip1_Click(1);
    EXPECT_TRUE(window->Print_Events_Command->isVisible());
}

// All five channels are present in the default cycle, so every box is enabled and ticked, and the
// plot reserves 1600 for its axes.
TEST_F(Washing_Graph_Window, the_channels_the_file_carries_are_ticked_and_drawn) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines()));
    ASSERT_NE(window, nullptr);
    for (QCheckBox* box : {window->Temp_Vasca_Contr_Check, window->Temp_Vasca_Reg_Check, window->Pressione_Giranti_Check,
                           window->Pressione_Cesti_Check, window->Conducibilita_Check}) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_EQ(window->Plot->Axis_Area_Width(), 1600);
    for (QLabel* label : window->Y_Label) EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(window->Y_Label[2]->text(), QStringLiteral("Y3"));

    // Unticked boxes change nothing until Update.
    window->Temp_Vasca_Reg_Check->setChecked(false);
    window->Pressione_Giranti_Check->setChecked(false);
    window->Pressione_Cesti_Check->setChecked(false);
    window->Conducibilita_Check->setChecked(false);
    EXPECT_EQ(window->Plot->Axis_Area_Width(), 1600);
    // Only Update applies the boxes: with the control probe alone the axis area drops to 600, and
    // the one remaining axis is drawn in slot 2 and labelled Y1 while slot 0 is hidden.
    window->Update_Command->click();
    EXPECT_EQ(window->Plot->Axis_Area_Width(), 600);
    EXPECT_TRUE(window->Y_Line[2]->isVisible());
    EXPECT_EQ(window->Y_Label[2]->text(), QStringLiteral("Y1"));
    EXPECT_FALSE(window->Y_Line[0]->isVisible());
    EXPECT_EQ(window->Plot->Model().Series(1)->Values.front(), 20.0f);  // the control probe
    EXPECT_EQ(window->Plot->Model().Series(1)->Color, 0xFFu);
}

// With status 0 the pressure box is disabled and conductivity is not ticked, so the axis area is
// the same 600 as with one temperature channel.
TEST_F(Washing_Graph_Window, a_cycle_without_pressures_offers_only_the_temperatures) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines(QStringLiteral("X"), 1, 300, 1, 0)));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Pressione_Giranti_Check->isEnabled());
    EXPECT_FALSE(window->Conducibilita_Check->isChecked());
    EXPECT_EQ(window->Plot->Axis_Area_Width(), 600);
}

// The caption grid has one column more than the data grid (21 against 20), and the 20 shared
// columns must have equal widths so the captions stand over their cells.
TEST_F(Washing_Graph_Window, the_consumption_grids_line_up_and_join_equal_captions) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines()));
    ASSERT_NE(window, nullptr);
    const QTableWidget* header = window->Headers_Consumi_Grid;
    const QTableWidget* grid = window->Consumi_Grid;
    EXPECT_EQ(header->columnCount(), 21);
    EXPECT_EQ(grid->columnCount(), 20);
    for (int c = 0; c < 20; ++c) EXPECT_EQ(header->columnWidth(c), grid->columnWidth(c)) << c;
    // The first caption spans three rows, and equal neighbouring captions are merged: eight
    // columns from column 4 in row 0, and four from column 8 ("Measured") in row 1.
    EXPECT_EQ(header->rowSpan(0, 0), 3);
    EXPECT_EQ(header->columnSpan(0, 4), 8);
    EXPECT_EQ(header->columnSpan(1, 8), 4);
    EXPECT_EQ(header->item(1, 8)->text(), QStringLiteral("Measured"));
    // The data grid starts 15 twips above the caption grid's bottom, so the two overlap by that
    // much.
    EXPECT_EQ(grid->y(), header->y() + header->height() - To_Pixels(15));

    // Two consumption lines give two rows; the step cell of the second gets the step colour, and
    // value cells are centred.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("03 - Rinse"));
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("10"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("---"));
    EXPECT_EQ(grid->item(1, 0)->background().color(), Bgr_Color(0xFF9090));
    EXPECT_EQ(grid->item(0, 3)->textAlignment(), int(Qt::AlignCenter));
}

// Enter on the focused Update button leaves the viewer loaded; Escape unloads it.
TEST_F(Washing_Graph_Window, esc_closes_the_viewer_and_enter_moves_nothing) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines()));
    ASSERT_NE(window, nullptr);
    const QPointer<Washing_Graph> alive(window);
    window->Update_Command->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(window->Update_Command, &enter);
    EXPECT_TRUE(Is_Form_Loaded(kWasher_Viewer));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->Update_Command, &esc);
    EXPECT_FALSE(Is_Form_Loaded(kWasher_Viewer));
}

// Exercises the program's own wiring instead of the fixture's registration: the registry is
// cleared, Wire_Viewers fills it, and the shell hook opens the file.
TEST_F(Washing_Graph_Window, the_program_opens_washer_files_in_this_viewer) {
    Reset_File_Viewers();
    Wire_Viewers();
    const QString path = Write(QStringLiteral("MM0001.LAV"), Cycle_Lines());
    Hooks().Open_File_Viewer(kWasher_Viewer, path, true);
    auto* window = qobject_cast<Washing_Graph*>(Find_Form(kWasher_Viewer));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_EQ(window->Commessa_Text->text(), QStringLiteral("MM0001"));
}

// Load(false) loads without showing the window and raises no message. The file is located through
// Commesse_Directory and Codice_Commessa, and Which_Cycle Last picks the second of two cycles in
// one archive, so the cycle field reads "Second".
TEST_F(Washing_Graph_Window, a_viewer_loaded_only_to_print_stays_hidden_and_reads_the_cycle_asked_for) {
    QStringList two_cycles = Cycle_Lines(QStringLiteral("First"));
    two_cycles << Cycle_Lines(QStringLiteral("Second"));
    Commesse_Directory = dir.Path(QString());
    Write(QStringLiteral("MM0009.LAV"), two_cycles);
    auto* window = new Washing_Graph();
    window->Source = 0;
    window->Codice_Commessa = QStringLiteral("MM0009");
    window->Which_Cycle = Cycle_Choice::Last;
    window->Load(false);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Cycle_Text->text(), QStringLiteral("Second"));
    EXPECT_EQ(window->windowTitle(), Get_Text(504) + QStringLiteral(" MM0009"));
    EXPECT_TRUE(prompts.Messages.isEmpty());
    delete window;
}

// Every channel box must use the same point size, and every line of each caption plus the tick
// indicator and its spacing must fit within the box's width.
TEST_F(Washing_Graph_Window, the_channel_boxes_share_one_type_size_that_fits_the_longest_caption) {
    Washing_Graph* window = Open(Write(QStringLiteral("MM0001.LAV"), Cycle_Lines()));
    ASSERT_NE(window, nullptr);
    const QCheckBox* boxes[] = {window->Temp_Vasca_Contr_Check, window->Temp_Vasca_Reg_Check,
                                window->Pressione_Giranti_Check, window->Pressione_Cesti_Check,
                                window->Conducibilita_Check};
    // The room taken by the tick box before the caption, read from the box's style.
    const int tick = boxes[0]->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                     boxes[0]->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (const QCheckBox* box : boxes) {
        EXPECT_EQ(box->font().pointSizeF(), boxes[0]->font().pointSizeF()) << box->objectName().toStdString();
        for (const QString& line : box->text().split(u'\n'))
            EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(line) + tick, box->width()) << line.toStdString();
    }
}

}  // namespace washing_graph_gtest

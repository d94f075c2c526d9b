/*
 * Tests the automatic printing of cycles in three situations: after a download, when a poll sees a
 * linked machine finish a cycle, and while the operator's own viewer is waiting in its done box.
 * Each test writes archive files into the fixture's directory and sends every print to the
 * provider's single PDF queue. It then reads each printed file back as words and checks which
 * cycle's operator name appears in it. Cycles are told apart only by that name, because Two_Cycles
 * stores the golden cycle twice and renames the operator in the second copy. SetUp wires the
 * viewers and the printer, and TearDown unloads every form and flushes deferred deletes so that no
 * window carries over into the next test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include "core/common/texts.h"
#include "core/links/auto_print.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/settings.h"
#include "gui/app/wiring.h"
#include "gui/common/main_window_link.h"
#include "gui/common/message_box.h"
#include "gui/common/window_helpers.h"
#include "gui/common/window_prompts.h"
#include "gui/viewers/cycle_viewer_windows.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "support/golden_files.h"
#include "support/gui_test_support.h"
#include "support/links/handshake_support.h"

namespace auto_print_gtest {

namespace {

// The one queue the provider offers. SetUp makes it the text printer, and the linked-machine test
// sets it again after the plant's settings replace it.
const QString kQueue = QStringLiteral("Vorandel PDF");

// The words of a printed PDF joined with single spaces, in the order Read_Pdf_Words gives them, so
// that a name can be found with contains.
QString Text_Of(const QString& pdf) {
    QStringList texts;
    for (const Pdf_Word& word : Read_Pdf_Words(pdf)) texts << word.Text;
    return texts.join(u' ');
}

// Prints the page graph from the viewer window shown under this name, quietly; false when none shows.
bool Print_Shown_Graph(const QString& name) {
    QWidget* form = Find_Form(name);
    // Only a visible viewer counts. This lets the tests tell the window an opening shows apart
    // from a printing's hidden window of the same name.
    if (auto* graph = qobject_cast<Graph*>(form); graph && graph->isVisible()) {
        // Verbose off keeps this print quiet. The third test relies on a verbose print ending in a
        // done box.
        graph->Verbose = false;
        graph->Print_Command_Click();
        return true;
    }
    if (auto* washing = qobject_cast<Washing_Graph*>(form); washing && washing->isVisible()) {
        washing->Verbose = false;
        washing->Print_Command_Click();
        return true;
    }
    return false;
}

// A work order run twice: the golden cycle by ANNA BIANCHI, then the same cycle by MARCO ROSSI,
// appended as a download appends it.
QStringList Two_Cycles(const QString& golden) {
    const QStringList first = Read_Golden_Lines(golden);
    QStringList second;
    // The second copy is every golden line with the operator's name replaced, so a file's first
    // cycle carries the original name and its last cycle the new one.
    for (const QString& line : first) second << QString(line).replace(QLatin1String("ANNA BIANCHI"), "MARCO ROSSI");
    return first + second;
}

class Auto_Print : public ::testing::Test {
protected:
    // The printer settings come after Wire_Viewers. Commesse_Directory is the test directory's
    // root, where Write_Archive puts the files looked up by code.
    void SetUp() override {
        Language = 1;
        Wire_Viewers();
        Text_Printer = kQueue;
        Commesse_Directory = dir.Path(QString());
        // The tests count the entries of Printed as printouts, for example one for the graph and
        // one for the events.
        printers.Each_Printout_Apart = true;
    }
    void TearDown() override {
        // Deferred deletes are delivered at once, so windows released with deleteLater are gone
        // before the next test looks forms up by name.
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Gui_Test_Dir dir;
    // Records every notice raised. The tests expect it to stay empty, and its messages appear in
    // their failure output.
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers{{kQueue}, dir.Path(QString())};
};

}  // namespace

// Runs once for each viewer kind. A request for graph 1 with events must print two PDFs, both of
// the file's last cycle, from a window that stays hidden. An opening by the operator must then
// give a different window that shows the first cycle.
TEST_F(Auto_Print, the_printing_after_a_download_prints_the_files_last_cycle_and_an_opening_shows_the_first) {
    const struct {
        Auto_Print_Viewer viewer;
        QString name;
        QString code;
        QString extension;
        QString golden;
    } cases[] = {
        {Auto_Print_Viewer::Graph, kSterilizer_Viewer, "ZZ0200001", ".VRK", "panel_sterilizer_cycle.txt"},
        {Auto_Print_Viewer::Washing_Graph, kWasher_Viewer, "W0100001", ".LAV", "washer_cycle.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The cases share the fixture's printer, so the count starts from zero for each of them.
        printers.Printed.clear();
        const QString path = dir.Write_Archive(c.code + c.extension, Two_Cycles(c.golden));
        Auto_Print_Request request;
        request.Viewer = c.viewer;
        request.Codice_Commessa = c.code;
        request.Graph = 1;
        request.Events = true;
        Print_Cycle_Automatically(request);
        EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join(u'\n').toStdString();
        ASSERT_EQ(printers.Printed.size(), 2);
        for (const QString& pdf : printers.Printed) {
            const QString text = Text_Of(pdf);
            EXPECT_TRUE(text.contains("MARCO ROSSI")) << pdf.toStdString() << ": " << text.toStdString();
            EXPECT_FALSE(text.contains("ANNA BIANCHI")) << pdf.toStdString();
        }
        // The printing's form stays loaded but hidden. It is kept so that the test can show the
        // opening built another window.
        QWidget* printing = Find_Form(c.name);
        ASSERT_NE(printing, nullptr);
        EXPECT_FALSE(printing->isVisible());

        // The operator's opening closes the printing's window and shows the file's first cycle.
        printers.Printed.clear();
        Open_File_Viewer(c.name, path, Other_Cycle_Viewer::Keep_Open);
        EXPECT_NE(Find_Form(c.name), printing);
        // Only the graph is printed here, so exactly one PDF is expected. It must carry the
        // original name and not the new one.
        ASSERT_TRUE(Print_Shown_Graph(c.name));
        ASSERT_EQ(printers.Printed.size(), 1);
        const QString text = Text_Of(printers.Printed[0]);
        EXPECT_TRUE(text.contains("ANNA BIANCHI")) << text.toStdString();
        EXPECT_FALSE(text.contains("MARCO ROSSI"));
    }
}

namespace {

// The first event of the archived cycle as its list prints it: the code and name before the time.
QString First_Event(const QStringList& lines, int events_section) {
    // Returns the text, up to its first colon, of the line after the first line in the events
    // section. For example, a following line "0008-Timing ended: 10:15:19 133.3 2.10" gives
    // "0008-Timing ended". The result is empty when the section is missing or its header is the
    // last line.
    for (qsizetype at = 0; at < lines.size(); ++at)
        if (Section_Number(lines[at]) == events_section && at + 1 < lines.size())
            return lines[at + 1].section(u':', 0, 0);
    return QString();
}

}  // namespace

// Builds a plant with one panel sterilizer and one washer that have automatic printing set. It
// polls the chosen machine, steps and pokes the plant, then polls again. It expects a graph and
// then an event list of the archived cycle, with no notice at all.
TEST_F(Auto_Print, a_cycle_finished_on_a_linked_machine_prints_its_graph_and_events_with_no_notice) {
    const struct {
        const char* id;
        bool washer;
        QString code;
        QString file;
        int events_section;
        QString graph_mark;  // only the 240 mm/h graph carries its scale
    } cases[] = {
        {"S1", false, "ZZ0200001", "ZZ0200001.VRK", 52, "240 mm/h"},
        {"W1", true, "W0100001", "W0100001.LAV", 54, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The sterilizer asks for graph 2 and the washer for graph 1. Both ask for their events.
        Link_Plant plant{{"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD",
                          "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1",
                          "[Auto Print Steril Graph]", "2", "[Auto Print Steril Events]", "1",
                          "[Auto Print Wash Graph]", "1", "[Auto Print Wash Events]", "1"}};
        plant.Open_Links();
        Make_Archive(plant);
        // The plant's settings replaced the test's: the printer and the viewers as the program sets them.
        Text_Printer = kQueue;
        Install_Cycle_Viewer_Windows();
        // The notices from the polls land here and are checked for emptiness once the polls are
        // done.
        Recording_Prompts quiet;
        printers.Printed.clear();
        const auto poll = [&] { c.washer ? Poll_Hakko_Washer(1) : Poll_Hakko_Sterilizer(1); };
        poll();
        plant.Step(111);
        plant.Poke(c.id, "0:951", 0);
        poll();

        EXPECT_TRUE(quiet.Messages.isEmpty()) << quiet.Messages.join(u'\n').toStdString();
        const QStringList archived = Archive_Lines(plant, c.file);
        ASSERT_FALSE(archived.isEmpty());
        // Printed[0] is read as the graph and Printed[1] as the event list, so this order is part
        // of what the test checks.
        ASSERT_EQ(printers.Printed.size(), 2);
        const QString graph = Text_Of(printers.Printed[0]);
        const QString events = Text_Of(printers.Printed[1]);
        EXPECT_TRUE(graph.contains(c.code)) << graph.toStdString();
        if (!c.graph_mark.isEmpty()) {
            // The graph must show the scale text, then ": ", then the mark, for example "...: 240
            // mm/h".
            EXPECT_TRUE(graph.contains(Get_Text(372.5) + ": " + c.graph_mark)) << graph.toStdString();
        }
        const QString first_event = First_Event(archived, c.events_section);
        ASSERT_FALSE(first_event.isEmpty());
        EXPECT_TRUE(events.contains(first_event)) << first_event.toStdString() << " in " << events.toStdString();
        // The first event appears only in the event printout, which shows that the two PDFs differ
        // in content and are not two copies.
        EXPECT_FALSE(graph.contains(first_event));
    }
}

// Runs with the viewer on its own, then inside a registered main window. While the operator's
// verbose print waits in its done box, an automatic printing of the same code runs. The operator's
// window must survive that printing hidden and go only after the print handler returns. The
// printing must use a hidden window of its own, and three PDFs must come out in order.
TEST_F(Auto_Print, a_printing_that_arrives_while_the_operators_viewer_shows_its_done_box_prints_from_a_window_of_its_own) {
    const QString path = dir.Write_Archive("ZZ0200001.VRK", Two_Cycles("panel_sterilizer_cycle.txt"));
    // These settings ask for graph 1 and the events, so the printing adds two PDFs to the
    // operator's one.
    Auto_Print_Steril_Graph = 1;
    Auto_Print_Steril_Events = true;
    for (const bool in_main_window : {false, true}) {
        SCOPED_TRACE(in_main_window ? "inside the main window" : "on its own");
        QWidget main;
        auto* area = new QMdiArea(&main);
        if (in_main_window) {
            Register_Main_Window(&main, area, nullptr);
            main.resize(1200, 900);
            main.show();
        }
        printers.Printed.clear();
        Open_File_Viewer(kSterilizer_Viewer, path, Other_Cycle_Viewer::Keep_Open);
        // QPointer turns null when the window is deleted, so the checks after the box can see it
        // go without touching a dangling pointer.
        const QPointer<Graph> operators = qobject_cast<Graph*>(Find_Form(kSterilizer_Viewer));
        ASSERT_TRUE(operators && operators->isVisible());
        const QPointer<QWidget> operators_frame = Form_Frame(operators);
        // The frame is a separate widget only inside the main window. On its own, the form is its
        // own frame.
        EXPECT_EQ(operators_frame != operators.data(), in_main_window);

        Window_Prompts boxes;
        // Real message boxes, so the operator's done box opens as a modal that the hook below can
        // catch.
        Set_Prompts(&boxes);
        QString box_text;
        bool hidden_during_box = false, alive_during_box = false;
        QStringList notices_of_the_printing;
        // Non-box modals are ignored. The window state is sampled after the printing and before
        // OK, while the operator's handler is still waiting on the box.
        When_Modal_Opens([&](QWidget* modal) {
            auto* box = qobject_cast<MyMsgBoxF*>(modal);
            if (!box) return;
            box_text = box->Testo;
            {
                // As a poll tick does from inside the box's event loop.
                Recording_Prompts printing_prompts;
                Auto_Print_Hakko_Cycle("ZZ0200001");
                notices_of_the_printing = printing_prompts.Messages;
            }
            // The printing's recorder has gone out of scope, so the box prompts are installed
            // again.
            Set_Prompts(&boxes);
            alive_during_box = !operators.isNull() && !operators_frame.isNull();
            hidden_during_box = operators_frame && !operators_frame->isVisible();
            // OK closes the box and lets Print_Command_Click return.
            box->Ok_Command->click();
        });
        operators->Print_Command_Click();  // Verbose: ends with Text 275 in its box
        // Prompts go back to the fixture's recorder before boxes is destroyed at the end of the
        // iteration.
        Set_Prompts(&prompts);
        // Delivers the deletes queued while the box was open, so that both pointers can be checked
        // for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(box_text, Get_Text(275));
        EXPECT_TRUE(alive_during_box);
        EXPECT_TRUE(hidden_during_box);
        EXPECT_TRUE(operators.isNull()) << "the operator's window goes once its handler has returned";
        EXPECT_TRUE(operators_frame.isNull());
        EXPECT_TRUE(notices_of_the_printing.isEmpty()) << notices_of_the_printing.join(u'\n').toStdString();
        QWidget* printing = Find_Form(kSterilizer_Viewer);
        ASSERT_NE(printing, nullptr);
        EXPECT_FALSE(Form_Frame(printing)->isVisible());

        // The operator's printout of the first cycle, then the printing's graph and events of the last.
        ASSERT_EQ(printers.Printed.size(), 3);
        EXPECT_TRUE(Text_Of(printers.Printed[0]).contains("ANNA BIANCHI"));
        for (const QString& pdf : printers.Printed.mid(1)) {
            const QString text = Text_Of(pdf);
            EXPECT_TRUE(text.contains("MARCO ROSSI")) << pdf.toStdString() << ": " << text.toStdString();
        }
        // The loop runs twice within one test, so forms and the main-window link are cleared here.
        // Otherwise the second pass would find the first pass's windows, and the link would point
        // at a destroyed main.
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Reset_Main_Window_Link();
    }
}

}  // namespace auto_print_gtest

/*
 * Checks the title each printout carries. Every print command of the sterilizer and washer
 * viewers, and both families of statistics report, runs against a printer provider that records
 * PDF documents. Each must give exactly one document, titled by the cycle's file name or the
 * report's date range and then the kind of printout. The fixture wires the real viewers, points
 * the text printer and the archive folder at a temporary directory, and opens each viewer over a
 * file written from a golden text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/app/wiring.h"
#include "gui/common/window_helpers.h"
#include "gui/stats/statistics_report.h"
#include "gui/viewers/cycle_viewer_windows.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "support/golden_files.h"
#include "support/gui_test_support.h"

namespace document_names_gtest {

namespace {

// The one queue the provider offers; SetUp also makes it the text printer, so every printout of
// the cases goes to it.
const QString kQueue = QStringLiteral("Vorandel PDF");

class Document_Names : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Wire_Viewers();
        Text_Printer = kQueue;
        // The archive folder is the test directory's root, where Open writes each cycle file
        // before showing it.
        Commesse_Directory = dir.Path(QString());
        printers.Each_Printout_Apart = true;
    }
    void TearDown() override {
        // Unloads every form the cases left open, then runs the pending deferred deletes so those
        // windows are deleted now rather than later.
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename Window>
    Window* Open(const QString& viewer, const QString& file, const QString& golden) {
        // Each call writes the golden lines as a new archive file and reopens the viewer, so each
        // case prints from a fresh window; Keep_Open leaves the other cycle viewer alone. Returns
        // nullptr when the form found is not a Window.
        Open_File_Viewer(viewer, dir.Write_Archive(file, Read_Golden_Lines(golden)), Other_Cycle_Viewer::Keep_Open);
        auto* window = qobject_cast<Window*>(Find_Form(viewer));
        if (window) window->Verbose = false;
        return window;
    }
    Graph* Sterilizer() { return Open<Graph>(kSterilizer_Viewer, "C0200001.VRK", "panel_sterilizer_cycle.txt"); }
    Washing_Graph* Washer() { return Open<Washing_Graph>(kWasher_Viewer, "W0100001.LAV", "washer_cycle.txt"); }

    // Declared before printers, whose initializer uses dir's path: members are built in
    // declaration order.
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers{{kQueue}, dir.Path(QString())};
};

}  // namespace

TEST_F(Document_Names, every_printout_is_named_by_its_work_order_or_dates_and_its_kind) {
    Statistics_Report statistics;
    statistics.Start_Date = "01/03/2024";
    statistics.End_Date = "31/03/2024";
    statistics.Results_Count = "0";
    // A copy that differs only in its family, so both reports cover the same dates and differ only
    // in the kind named in the title.
    Statistics_Report washer_statistics = statistics;
    washer_statistics.Family = Statistics_Family::Washers;
    const struct {
        const char* title;
        std::function<void()> print;
    } cases[] = {
        {"C0200001 Graph", [&] { Sterilizer()->Print_Command_Click(); }},
        {"C0200001 Graph", [&] { Sterilizer()->Print_240mmh_Command_Click(); }},
        {"C0200001 Cycle events", [&] { Sterilizer()->Print_Events_Command_Click(); }},
        {"W0100001 Graph", [&] { Washer()->Print_Command_Click(); }},
        {"W0100001 Cycle events", [&] { Washer()->Print_Events_Command_Click(); }},
        {"W0100001 Cycle consumptions", [&] { Washer()->Print_Consumi_Command_Click(); }},
        // A file-writing back end takes the name for a file name: no "/" in it.
        {"Statistics Sterilizers 01-03-2024 - 31-03-2024", [&] { Print_Statistics_Report(statistics); }},
        {"Instrument washer's statistics 01-03-2024 - 31-03-2024",
         [&] { Print_Statistics_Report(washer_statistics); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared for each case so the size check counts only this case's printout.
        printers.Printed.clear();
        c.print();
        // Any prompt raised, an error or a notice, fails the case and is printed with the failure.
        EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join(u'\n').toStdString();
        ASSERT_EQ(printers.Printed.size(), 1);
        EXPECT_EQ(Pdf_Title(printers.Printed[0]), QLatin1String(c.title));
    }
}

}  // namespace document_names_gtest

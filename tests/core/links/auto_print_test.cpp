/*
 * Checks the automatic printing of a finished cycle for the four machine kinds. Each test sets the
 * four auto-print settings, calls one `Auto_Print_*` entry point and compares the load, print and
 * unload steps the recording viewers logged with the steps the case expects. Other tests check
 * that viewers already open are closed first and the printing one stays loaded, and that a viewer
 * unable to load its cycle is closed without printing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/links/auto_print.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"

namespace auto_print_test {

namespace {

// Points the archive folder at the temporary directory and writes the cycle files the entry points
// load. Members are built before the constructor body runs, so `dir` already exists here.
struct Print_Fixture {
    Print_Fixture() {
        Commesse_Directory = dir.Path("archive");
        dir.Write("archive/K1.VRK", "cycle\r\n");
        dir.Write("archive/K1.LAV", "cycle\r\n");
        dir.Write("archive/ZZ045600007.QD", "cycle\r\n");
    }
    Temp_App_Dir dir;
    QStringList log;
    Recording_Cycle_Viewers viewers{log};
};

}  // namespace

// Sterilizer kinds (pcd, panel, qd) follow only the steril settings and the washer only the wash
// settings. A graph setting of 2 prints the 240mm/h graph, and events print as a second step after
// the graph.
TEST(AutoPrint, each_kind_prints_what_its_settings_ask_for_and_nothing_when_they_ask_for_nothing) {
    struct Case {
        const char* kind;
        int32_t steril_graph;
        bool steril_events;
        int32_t wash_graph;
        bool wash_events;
        QStringList printed;
    } cases[] = {
        {"pcd", 0, true, 1, true, {}},
        {"pcd", 1, true, 0, false, {"load Graph K1", "print Graph"}},
        {"pcd", 2, false, 0, false, {"load Graph K1", "print 240mm/h Graph"}},
        {"panel", 0, false, 1, true, {}},
        {"panel", 0, true, 0, false, {"load Graph K1", "print events Graph"}},
        {"panel", 2, true, 0, false, {"load Graph K1", "print 240mm/h Graph", "print events Graph"}},
        {"qd", 1, false, 0, false, {"load Graph file <archive>/ZZ045600007.QD", "print Graph"}},
        {"qd", 0, true, 0, false, {"load Graph file <archive>/ZZ045600007.QD", "print events Graph"}},
        {"washer", 2, true, 0, false, {}},
        {"washer", 0, false, 1, false, {"load Washing_Graph K1", "print Washing_Graph"}},
        {"washer", 0, false, 1, true, {"load Washing_Graph K1", "print Washing_Graph", "print events Washing_Graph"}},
        {"washer", 0, false, 0, true, {"load Washing_Graph K1", "print events Washing_Graph"}},
    };
    for (const Case& c : cases) {
        Print_Fixture f;
        Auto_Print_Steril_Graph = c.steril_graph;
        Auto_Print_Steril_Events = c.steril_events;
        Auto_Print_Wash_Graph = c.wash_graph;
        Auto_Print_Wash_Events = c.wash_events;
        const QString kind = c.kind;
        if (kind == "pcd") Auto_Print_PCD_Cycle("K1");
        if (kind == "panel") Auto_Print_Hakko_Cycle("K1");
        if (kind == "qd") Auto_Print_QD_Cycle(f.dir.Path("archive/ZZ045600007.QD"));
        if (kind == "washer") Auto_Print_Washer_Cycle("K1");
        QStringList printed = c.printed;
        // The qd file is named by full path, so the `<archive>` placeholder is swapped for this
        // run's folder before comparing.
        printed.replaceInStrings("<archive>", f.dir.Path("archive"));
        EXPECT_EQ(Seen(f.log), Seen(printed)) << c.kind << " " << c.steril_graph << c.steril_events << c.wash_graph
                                              << c.wash_events;
    }
}

// The graph viewer is left loaded on another cycle. Auto-printing must unload both viewers before
// loading K1 and keep the graph loaded afterwards.
TEST(AutoPrint, the_open_viewers_are_closed_first_and_the_printing_one_stays_open) {
    Print_Fixture f;
    Auto_Print_Steril_Graph = 1;
    f.viewers.graph.Source = 0;
    f.viewers.graph.Codice_Commessa = "OTHER";
    f.viewers.graph.Load();
    f.viewers.washing_graph.Load();
    f.log.clear();
    Auto_Print_Hakko_Cycle("K1");
    EXPECT_EQ(Seen(f.log), Seen({"unload Graph", "unload Washing_Graph", "load Graph K1", "print Graph"}));
    EXPECT_TRUE(f.viewers.graph.Is_Loaded());
    EXPECT_FALSE(f.viewers.washing_graph.Is_Loaded());
}

// A file that does not exist makes the load fail, so the washing graph is unloaded and neither the
// graph nor the events is printed.
TEST(AutoPrint, a_viewer_that_cannot_show_the_cycle_is_closed_and_prints_nothing) {
    Print_Fixture f;
    Auto_Print_Wash_Graph = 1;
    Auto_Print_Wash_Events = true;
    Auto_Print_Washer_Cycle("NO_SUCH_FILE");
    EXPECT_EQ(Seen(f.log), Seen({"load Washing_Graph NO_SUCH_FILE", "unload Washing_Graph"}));
    EXPECT_FALSE(f.viewers.washing_graph.Is_Loaded());
}

}  // namespace auto_print_test

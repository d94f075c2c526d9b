#pragma once
// One small archive file of each cycle kind, written as the downloads write them, for the tests
// that open the real viewers through the main window's commands, the hand-over and Show cycle.

#include <QString>
#include <QStringList>

#include "support/golden_files.h"
#include "support/gui_test_support.h"

struct Cycle_Fixture_Files {
    QString Sterilizer;  // a PCD sterilizer's work-order file (".VRK")
    QString QD;          // a network-attached sterilizer's cycle file (".QD")
    QString Washer;      // a washer's work-order file (".LAV")
};

// The lines of one network-attached sterilizer cycle: 20 samples a second apart and one event.
inline QStringList QD_Cycle_Lines() {
    QStringList lines{"[100-Cycle Data]",
                      "Factory type number: 0007",
                      "Address: 127.0.0.20",
                      "Date of cycle beginnig: 140524",
                      "Time of cycle beginnig: 101500",
                      "End cycle data: 140524",
                      "End cycle hour: 101520",
                      "Work Order Code: ZZ000700057",
                      "PLC Cycle number: 3 - Prion 134",
                      "Machine Operator: ANNA",
                      "Sterilizing result: 1 - Cycle OK",
                      "Sterilizing temperature: 134.5 \u00B0C",
                      "F0: 12.75"};
    for (int s = 0; s < 20; ++s)
        lines << QStringLiteral("01 10:15:%1 %2 02.10 %2 02.09").arg(s, 2, 10, QChar(u'0')).arg(120.0 + s * 0.7, 5, 'f', 1);
    lines << QString() << "[101-Cycle events]" << "0008-Timing ended: 10:15:19 133.3 2.10";
    return lines;
}

// Writes the three files into `folder` of the test's App_Dir.
inline Cycle_Fixture_Files Write_Cycle_Fixture_Files(const Gui_Test_Dir& dir, const QString& folder) {
    return {dir.Write_Archive(folder + "/ZZ0100001.VRK", Read_Golden_Lines("pcd_sterilizer_cycle.txt")),
            dir.Write_Archive(folder + "/ZZ000700057.QD", QD_Cycle_Lines()),
            dir.Write_Archive(folder + "/W0100001.LAV", Read_Golden_Lines("washer_cycle.txt"))};
}

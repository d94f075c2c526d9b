/*
 * Builds the inputs that the viewer tests read: cycle files encoded through the archive writer,
 * golden download lines loaded from the test data folder, and plain header line lists for the
 * three kinds of cycle section. A test first builds a list of plain lines from one of these
 * headers plus its own sample lines. It then passes that list to Write_Cycle_File, and the
 * returned path goes into the reader request.
 */
#include "viewer_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include "core/archive/archive_writer.h"
#include "core/archive/qd_cycle_file.h"

QString Write_Cycle_File(const Temp_App_Dir& app, const QString& name, const QStringList& lines) {
    // All lines go into one archive block, so a file built here holds a single block however many
    // cycle sections the lines contain.
    app.Write(name, Encode_Blocks({Archive_Block{lines}}));
    return app.Path(name);
}

QStringList Golden_Download(const QString& name) {
    QFile file(QStringLiteral(VORANDEL_TEST_DATA "/downloads/") + name);
    // A missing file marks the test failed but lets it go on with an empty list, so later
    // expectations fail against no lines instead of crashing.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no golden file " << name.toStdString();
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    // Only one trailing newline is removed, so the split gives no empty last line; any carriage
    // returns in the file stay at the end of each line.
    if (text.endsWith(u'\n')) text.chop(1);
    return text.split(u'\n');
}

QStringList QD_Header(const QString& date, const QString& time, float ster_temp) {
    QD_Report report;
    report.Serial = QStringLiteral("1234");
    report.Cycle_Number = 57;
    report.Program_Number = 3;
    report.Program = QStringLiteral("Wrapped 121");
    // The same date and time serve as both start and end, so the header describes a cycle of zero
    // length.
    report.Start_Date = date;
    report.Start_Time = time;
    report.End_Date = date;
    report.End_Time = time;
    report.Operator = QStringLiteral("ROSSI");
    report.Cycle_Ok = true;
    report.F0 = 15.5;
    report.Ster_Temp = ster_temp;
    return QD_Header_Lines(report, QStringLiteral("127.0.0.1"), QStringLiteral("ZZ123400057"));
}

QStringList Panel_Header(const QString& date, const QString& time, const QString& temperature) {
    return {QStringLiteral("Factory type number: F002"), QStringLiteral("Address: 2"),
            QStringLiteral("Date of cycle beginnig: ") + date, QStringLiteral("Time of cycle beginnig: ") + time,
            QStringLiteral("End cycle data: ") + date, QStringLiteral("End cycle hour: ") + time,
            QStringLiteral("Work Order Code: AB12"), QStringLiteral("PLC Cycle number: 2 - Prion 134"),
            QStringLiteral("Machine Operator: ANNA"), QStringLiteral("Sterilizing result: 1 - Cycle OK"),
            QStringLiteral("Sterilizing temperature: ") + temperature, QStringLiteral("F0: 12")};
}

QStringList Washer_Header(const QString& time, int status) {
    // Only the start time and the status vary; the date is fixed at 150324 and the end hour at
    // 110000. The status is written in decimal, so 0x30 becomes "48".
    return {QStringLiteral("Factory type number: W001"), QStringLiteral("Address: 127.0.0.31"),
            QStringLiteral("Date of cycle beginnig: 150324"), QStringLiteral("Time of cycle beginnig: ") + time,
            QStringLiteral("End cycle data: 150324"), QStringLiteral("End cycle hour: 110000"),
            QStringLiteral("Work Order Code: W01"), QStringLiteral("PLC Cycle number: 2 - ANAESTHESIA"),
            QStringLiteral("Machine Operator: ANNA BIANCHI"), QStringLiteral("Sterilizing result: 1 - Cycle OK"),
            QStringLiteral("Disinfecting temperature: 091 °C"), QStringLiteral("Disinfecting time: 016 s"),
            QStringLiteral("A0 control tank: 259"), QStringLiteral("A0 recorder tank: 254"),
            QStringLiteral("Instrument washers status: ") + QString::number(status),
            QStringLiteral("Machine Cycle: 17")};
}

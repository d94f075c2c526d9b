#pragma once
// A workstation set up for one network-attached sterilizer (machine 1, "Steri 1", factory number
// F123 at 127.168.1.20) whose share is a local folder, with the real XML reader, English texts,
// "." as decimal separator and every archive line scrambled with key 32.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/archive/archive_reader.h"
#include "core/archive/qd_sources.h"
#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/xml_document.h"
#include "support/temp_app_dir.h"

struct QD_Plant {
    Temp_App_Dir app;
    Pugi_Xml_Reader reader;

    QD_Plant() {
        Language = 1;
        Set_Decimal_Separator(".");
        Set_Scramble_Key_Source([] { return 32; });
        for (const char* folder : {"Commesse", "QD", "share"}) QDir().mkpath(app.Path(folder));
        Commesse_Directory = app.Path("Commesse");
        QD_Archive_Directory = app.Path("QD");
        QD_Shared_Folder = app.Path("share");
        QD_Share_User = "operator";
        QD_Share_Password = "s3cret";
        Report_Filename_Format = "Report0";
        AI_Filename_Format = "AI0";
        ReportData_Tag_Name = "ReportData";
        Sterilizer_Count = 1;
        Sterilizers[1].Name = "Steri 1";
        Sterilizers[1].Kind = Kind_QD;
        Sterilizers[1].IP_Address = "127.168.1.20";
        Sterilizers[1].Factory_Number = "F123";
        Set_Xml_Reader(&reader);
    }

    static QByteArray Fixture(const QString& name) {
        QFile file(QStringLiteral(VORANDEL_TEST_DATA "/qd/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts a file into the machine's share folder.
    void Share(const QString& name, const QByteArray& bytes) const { app.Write("share/" + name, bytes); }
    // The report and sample fixtures of cycle 57, the report in the given fixture file.
    void Share_Cycle_57(const QString& report_fixture = "Report57_utf8.XML") const {
        Share("Report57.XML", Fixture(report_fixture));
        Share("AI57.XML", Fixture("AI57.XML"));
    }
    QString Cycle_File() const { return app.Path("Commesse/ZZ000700057.QD"); }
    QByteArray Cycle_Bytes() const { return app.Read("Commesse/ZZ000700057.QD"); }
    QStringList Cycle_Lines() const { return Unscramble_Lines(Cycle_Bytes()); }
    QString Local_Copy(const QString& name) const { return app.Path("QD/F123/" + name); }
};

// What the fixtures of cycle 57 give, in English with "." as decimal separator.
inline QStringList Golden_Cycle_57() {
    return {
        "[100-Cycle Data]",
        "Factory type number: 0007",
        "Address: 127.168.1.20",
        "Date of cycle beginnig: 140524",
        "Time of cycle beginnig: 101500",
        "End cycle data: 140524",
        "End cycle hour: 110231",
        "Work Order Code: ZZ000700057",
        QString::fromUtf8("PLC Cycle number: 3 - Prion 134 °C"),
        QString::fromUtf8("Machine Operator: José Müller"),
        "Sterilizing result: 1 - Cycle OK",
        QString::fromUtf8("Sterilizing temperature: 134.5 °C"),
        "F0: 12.75",
        "01 10:15:31 121.3 02.10 121.1 02.09",
        "01 10:15:32 121.5 02.11 121.2 02.10",
        "",
        "[101-Cycle events]",
        "0003-Chamge of phase --> Steam inlet: 10:15:31 98.3 1.01",
        QString::fromUtf8("0009-Alarm: 12 (Porte ouverte à 121 °C): 10:20:00 121.3 2.10"),
        "0008-Timing ended: 10:40:00 134.6 3.12",
    };
}

// Lines as one text, so that a failed comparison shows them readably.
inline std::string Joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// The stored bytes of plain lines with key 32, as the archive writer stores them.
inline QByteArray Stored_With_Key_32(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += Scramble_Line(To_Ansi(line), 32) + "\r\n";
    return bytes;
}

#include "tools/headless/plant_summary.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "core/archive/archive_reader.h"
#include "core/settings/machine_tables.h"
#include "gui/app/main_polling_window.h"
#include "gui/app/main_window.h"

namespace {

QString Link_State(bool answering) { return answering ? QStringLiteral("link up") : QStringLiteral("LINK DOWN"); }

QString Or_Dash(const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("-") : text.trimmed(); }

QString Sterilizer_Line(int i) {
    const Sterilizer_Record& s = Sterilizers[i];
    QString kind;
    bool answering = false;
    switch (s.Kind) {
        case Kind_PCD:
            kind = QStringLiteral("PCD, station %1").arg(s.Station_Address);
            answering = s.PCD_Status == 0;
            break;
        case Kind_Hakko:
            kind = QStringLiteral("panel, %1").arg(s.IP_Address);
            answering = s.Hakko_Status == 1;
            break;
        case Kind_QD:
            kind = QStringLiteral("network-attached, %1").arg(s.IP_Address);
            answering = s.Modbus_Status == 1;
            break;
        default: return QStringLiteral("S%1 %2: never polled").arg(i).arg(s.Name);
    }
    QString line = QStringLiteral("S%1 %2 (%3, handshake %4): %5%6; work order %7, program %8 %9, phase %10 %11, "
                                  "chamber %12 °C %13 bar, alarm %14")
                       .arg(QString::number(i), s.Name, kind,
                            s.Handshake_Enabled ? QStringLiteral("on") : QStringLiteral("off"), Link_State(answering),
                            s.Enabled ? QString() : QStringLiteral(", polling off"), Or_Dash(s.Codice_Commessa),
                            QString::number(s.Program_Number), Or_Dash(s.Program_Name), QString::number(s.Step_Code),
                            Or_Dash(s.Step_Name), QString::number(s.Chamber_Temp, 'f', 1),
                            QString::number(s.Chamber_Pressure, 'f', 2), QString::number(s.Alarm_State));
    if (s.Kind == Kind_QD)
        line += QStringLiteral(", cycles finished %1 acknowledged %2").arg(s.Last_Finished_Cycle).arg(s.Last_Acknowledged_Cycle);
    return line;
}

QString Washer_Line(int i) {
    const Washer_Record& w = Washers[i];
    return QStringLiteral("W%1 %2 (%3, handshake %4): %5%6; work order %7, program %8, step %9, tank %10 °C, "
                          "alarm %11, program table %12")
        .arg(QString::number(i), w.Name, w.IP_Address, w.Handshake_Enabled ? QStringLiteral("on") : QStringLiteral("off"),
             Link_State(w.Hakko_Status == 1), w.Enabled ? QString() : QStringLiteral(", polling off"),
             Or_Dash(w.Codice_Commessa), QString::number(w.Program_Number), QString::number(w.Step_Number),
             QString::number(w.Tank_Temp, 'f', 1), QString::number(w.Alarm_State),
             w.Programs_Loaded ? QStringLiteral("read") : QStringLiteral("not read"));
}

QString Lamp_Line(const Main& main, const QString& what, Machine_Family family, int panel) {
    const QString file = Shown_Lamp_File(family);
    return QStringLiteral("%1 lamp: \"%2\" %3")
        .arg(what, main.Status_Panel(panel)->text(), file.isEmpty() ? QStringLiteral("(no picture)") : file);
}

}  // namespace

QStringList Machine_Summary() {
    QStringList lines;
    for (int i = 1; i <= Sterilizer_Count; ++i) lines << Sterilizer_Line(i);
    for (int i = 1; i <= Washer_Count; ++i) lines << Washer_Line(i);
    return lines;
}

QStringList Lamp_Summary(const Main& main) {
    return {Lamp_Line(main, QStringLiteral("sterilizer"), Machine_Family::Sterilizers, 2),
            Lamp_Line(main, QStringLiteral("washer"), Machine_Family::Washers, 3)};
}

QStringList Archive_Summary(const QString& folder, const QDateTime& since) {
    QStringList lines;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    QFileInfoList written;
    for (const QFileInfo& file : files)
        if (file.lastModified() >= since) written << file;
    lines << QStringLiteral("archive %1: %2 files, %3 of them written by this run")
                 .arg(folder, QString::number(files.size()), QString::number(written.size()));
    for (const QFileInfo& file : written) {
        QStringList plain;
        QString error;
        QStringList sections;
        if (Read_Archive_Lines(file.filePath(), plain, error)) {
            for (const QString& line : plain)
                if (const int n = Section_Number(line); n >= 0) sections << QStringLiteral("%1").arg(n, 3, 10, QChar(u'0'));
        } else {
            sections << error;
        }
        lines << QStringLiteral("  %1 %2 bytes, sections %3")
                     .arg(file.fileName(), QString::number(file.size()), sections.join(u' '));
    }
    return lines;
}

#pragma once
// Cycle files for the readers' tests, written with the real scrambler from readable plain lines.

#include <QString>
#include <QStringList>

#include "support/temp_app_dir.h"

// Writes `lines` (plain) scrambled into `name` in the test folder; returns its path.
QString Write_Cycle_File(const Temp_App_Dir& app, const QString& name, const QStringList& lines);

// The plain lines of a golden download file of tests/data/downloads.
QStringList Golden_Download(const QString& name);

// A section 100 header (12 lines) with the start date and time and the sterilizing temperature.
QStringList QD_Header(const QString& date, const QString& time, float ster_temp = 121);
// A section 051 header (12 lines).
QStringList Panel_Header(const QString& date, const QString& time, const QString& temperature = QStringLiteral("121 °C"));
// The 16 header lines of section 053; `status` is header line 15.
QStringList Washer_Header(const QString& time, int status = 0);

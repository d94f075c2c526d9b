#pragma once
// Reads one cycle file of the archive back with the project's reader and tells what is wrong with
// it: the file must hold the cycle exactly once, in the sections and blocks its kind writes (a
// sterilizer work-order file may begin with the section 028 of the software that created it), every
// section complete, the header naming the work order and the result, and the samples and events
// those the simulated machine ran, counted from the cycle's start.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "sim/sterilizer_cycle.h"
#include "sim/washer_model.h"

enum class Cycle_Kind { PCD_Sterilizer, Panel_Sterilizer, Washer, QD_Sterilizer };

// The problems found; none when the file is right.
QStringList Check_Sterilizer_File(Cycle_Kind kind, const QString& path, const QString& code,
                                  const Sterilizer_Cycle& expected);
QStringList Check_Washer_File(const QString& path, const QString& code, const Washer_Cycle& expected);
// A network-attached sterilizer's cycle file: its sections and blocks, and the header naming it.
QStringList Check_QD_File(const QString& path, const QString& base_name, bool ok);

// What vorandel-cycle prints for a file (its cycle as the viewers read it).
QJsonObject Cycle_Tool_Json(const QString& path);

// The header of the file's cycle names the machine as the settings know it: the factory number the
// machine wrote is the settings' one, and no program or temperature of the header is unknown ("???").
QStringList Check_Machine_Header(Cycle_Kind kind, const QString& path, const QString& factory_number);

// The section numbers of a file in file order (an unreadable file gives none).
QList<int> File_Sections(const QString& path);

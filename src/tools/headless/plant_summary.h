#pragma once
// The closing summary of a headless run: what each machine's record holds, what the two link lamps
// show, and which cycle files the run wrote into the archive folder, with their sections.

#include <QDateTime>
#include <QString>
#include <QStringList>

class Main;

// One line per configured sterilizer and washer: link state, work order, program, phase or step,
// main values and alarm, as the last poll left them.
QStringList Machine_Summary();

// The text and picture file of the sterilizer and washer lamps.
QStringList Lamp_Summary(const Main& main);

// How many files `folder` holds, and one line per file written since `since` (sorted): name, size and
// the numbers of its sections in file order. Files prepared before the run (work orders, cycles of
// earlier runs) are only counted.
QStringList Archive_Summary(const QString& folder, const QDateTime& since);

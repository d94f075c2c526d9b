#pragma once
// The closing summary of a headless run: what each machine's record holds, what the two link lamps
// show, and which cycle files the archive folder holds with their sections.

#include <QString>
#include <QStringList>

class Main;

// One line per configured sterilizer and washer: link state, work order, program, phase or step,
// main values and alarm, as the last poll left them.
QStringList Machine_Summary();

// The text and picture file of the sterilizer and washer lamps.
QStringList Lamp_Summary(const Main& main);

// One line per file of `folder` (sorted): name, size and the numbers of its sections in file order.
QStringList Archive_Summary(const QString& folder);

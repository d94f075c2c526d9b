#pragma once
// What the program must still know of a machine after a restart (a kill, a power cut, a normal
// close): the cycle it last acknowledged to it and how far that acknowledgement got. Kept in
// HANDSHAKES.DAT in App_Dir, one line per fact, replaced whole and put on disk at every change, so
// that a fact recalled after a restart is one the program had recorded before it acted on it. A
// file that is there and cannot be read, or cannot be written, is told once a start: in a notice
// between polls, on stderr and in QUENVAR.LOG. A missing file is a first start and told nothing.

#include <QString>

inline constexpr char kMachine_Memory_File[] = "HANDSHAKES.DAT";
// The file is read within these bounds: a larger file, or one with a longer line, is not read at
// all (nothing is known, as with a damaged file) and the next fact recorded replaces it.
inline constexpr qint64 kMachine_Memory_Most_Bytes = 1 << 20;
// A line holds one fact: the longest is a network-attached machine's record of its last 1000 cycle
// numbers, about 22 bytes each.
inline constexpr qsizetype kMachine_Memory_Most_Line_Bytes = 64 * 1024;

// The fact `name` of the machine `machine` ("" when none was recorded). `machine` is a key that
// names the machine by its family, number and link address, so that a machine moved to another
// address in the settings starts with nothing recorded.
QString Recall_Machine_Fact(const QString& machine, const QString& name);

// Records the fact (an empty `value` forgets it) and returns true once it is on disk. On failure
// the fact is still known for the rest of the run and the failure is told (once a start).
bool Remember_Machine_Fact(const QString& machine, const QString& name, const QString& value);

// The key of a machine: "S" or "W", its number and its link address.
QString Machine_Memory_Key(bool sterilizer, int number, const QString& address);

// Forgets what was read and what was told, as at a start, so that the next call reads the file of
// the current App_Dir again.
void Reset_Machine_Memory();

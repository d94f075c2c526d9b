#pragma once
// What the program must still know of a machine after a restart (a kill, a power cut, a normal
// close): the cycle it last acknowledged to it and how far that acknowledgement got. Kept in
// HANDSHAKES.DAT in App_Dir: a version line for the whole file, then one line per fact, each
// naming its machine first; replaced whole and put on disk at every change, so that a fact recalled
// after a restart is one the program had recorded before it acted on it. A line that cannot be
// read (longer than its bound, cut, damaged) costs the memory of the machine it names only: a
// machine with part of its facts would act on half a memory. A file that is there and cannot be
// read at all, or cannot be written, or a machine whose memory is lost, is told once a start: in a
// notice between polls, on stderr and in QUENVAR.LOG. A missing file is a first start and told
// nothing. Files of the earlier version (no version line) still read.

#include <QString>

inline constexpr char kMachine_Memory_File[] = "HANDSHAKES.DAT";
// The file is read within these bounds. Past the file's bound the rest is not read, and the machine
// whose line the bound cuts loses its memory (a machine's lines are written together); a longer
// line costs its machine's memory. The writer keeps within both (Remember_Machine_Fact), so the
// file it writes always reads whole.
inline constexpr qint64 kMachine_Memory_Most_Bytes = 1 << 20;
// A line holds one fact: the longest is a network-attached machine's record of its last 1000 cycle
// numbers, about 22 bytes each.
inline constexpr qsizetype kMachine_Memory_Most_Line_Bytes = 64 * 1024;

// The fact `name` of the machine `machine` ("" when none was recorded). `machine` is a key that
// names the machine by its family, number and link address, so that a machine moved to another
// address in the settings starts with nothing recorded.
QString Recall_Machine_Fact(const QString& machine, const QString& name);

// Records the fact (an empty `value` forgets it) and returns true once it is on disk. At the same
// write, what is recorded of machines the settings do not hold (no sterilizer or washer of that
// number at that address) is dropped, this fact too when its machine is one of them. On a failed write the fact is still known for the rest of the
// run and the failure is told (once a start). A fact whose line would pass the line bound, or make
// the file pass its bound, is refused: false, a line in QUENVAR.LOG, nothing written, and what was
// recorded under that name before stays as it was, in the file and for this run.
bool Remember_Machine_Fact(const QString& machine, const QString& name, const QString& value);

// The key of a machine: "S" or "W", its number and its link address.
QString Machine_Memory_Key(bool sterilizer, int number, const QString& address);

// Forgets what was read and what was told, as at a start, so that the next call reads the file of
// the current App_Dir again.
void Reset_Machine_Memory();

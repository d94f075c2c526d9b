#pragma once
// Importing one cycle of a network-attached sterilizer: its report and sample files are copied from
// the machine's share into its folder under QD_Archive_Directory, read, and written as the cycle
// file "ZZ" & serial & cycle & ".QD" in Commesse_Directory.

#include <QString>
#include <cstdint>

// Imports cycle `Cycle_Number` of sterilizer `Machine` (from 1). 0: the cycle file was written and
// `File_Base_Name` holds its base name. 1: failed after one message with the critical icon (the
// share connection's own message comes first), `File_Base_Name` unchanged.
//
// The cycle file is replaced whole, and only once both files have been read: any failure leaves
// the file of an earlier import of the same cycle as it was. The serial of the report and the
// machine's Factory_Number must each name a plain file or folder; otherwise nothing is written.
int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name);

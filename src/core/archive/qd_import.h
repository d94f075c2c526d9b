#pragma once
// Importing one cycle of a network-attached sterilizer: its report and sample files are copied from
// the machine's share into its folder under QD_Archive_Directory, read, and written as the cycle
// file "ZZ" & serial & cycle & ".QD" in Commesse_Directory.

#include <QString>
#include <QtGlobal>
#include <cstdint>

// Imports cycle `Cycle_Number` of sterilizer `Machine` (from 1); the result is a Download_Result.
// Download_Stored: the report copies are kept and the cycle file is written, `File_Base_Name`
// holds its base name; Download_Already_Stored when that file held this very cycle already (its
// acknowledgement was lost): it is written again, and nothing else differs. Download_Out_Of_Step,
// with nothing shown, kept or written, while the report or sample file does not parse, for two
// minutes from the first such import of the cycle (a machine may count a cycle before its files
// are whole): a later poll reads them again. Every other result comes after one message with the
// critical icon (the share connection's own message comes first) and leaves `File_Base_Name`
// unchanged: Download_Link_Fault when the share was not connected or did not deliver a file (the machine still
// holds the cycle); Download_Failed when the reports cannot be read into a cycle file, or when the
// cycle file, or either report copy, could not be kept: the cycle file's blocks are then handed to
// Keep_Refused_Download, so that the cycle is kept in UNSAVED or left offered, never dropped.
//
// The cycle file is written whole, and only once both files have been read: any failure leaves the
// file of an earlier import as it was. A file there of another cycle (the machine's counter came
// round to the same number) is kept beside the new one under its Kept_Aside_Path. The serial of the
// report and the machine's Factory_Number must each name a plain file or folder; otherwise nothing
// is written.
int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name);

// True when the share of sterilizer `Machine` delivers the report of cycle `Cycle_Number`; the
// share's failures are not told.
bool QD_Report_On_Share(int16_t Machine, int32_t Cycle_Number);

// The clock of the wait for whole reports, in milliseconds; a test moves it by hand. Null: the
// steady clock.
void Set_QD_Import_Clock(qint64 (*now_ms)());

// No report is waited for and no missing report has been told, as at program start.
void Reset_QD_Imports();

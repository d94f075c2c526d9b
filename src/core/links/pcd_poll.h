#pragma once
// One polling turn of a Saia PCD sterilizer: the handshake flags F900 to F904, the live registers
// R900 to R925 into the machine's record, the sterilizer lamp and the repaint notices.

#include <QString>
#include <cstdint>
#include <span>

#include "core/settings/machine_tables.h"

inline constexpr int kPCD_Handshake_First_Flag = 900;
inline constexpr int kPCD_Handshake_Flag_Count = 5;
inline constexpr int kPCD_Live_First_Register = 900;
inline constexpr int kPCD_Live_Register_Count = 26;  // R900 to R925

// The work-order events the controller raised (F901 to F904), as read at the start of a poll; all
// clear when the handshake is off or the flags could not be read.
struct PCD_Handshake_Flags {
    bool Accepted = false;         // F901
    bool Finished_Ok = false;      // F902
    bool Finished_Failed = false;  // F903
    bool Refused = false;          // F904
};

struct PCD_Live_Read {
    PCD_Handshake_Flags Flags;
    bool Flags_Read = false;
    bool Registers_Read = false;
};

// What a poll learnt of the finished-cycle flags F902 and F903: a flag not read, or read on a line
// found out of step, says nothing, and is never taken for a flag clear.
enum class PCD_Flag_Evidence {
    Unknown,      // not read, or read on a line out of step
    Unconfirmed,  // seen raised, and a second read on a line in step did not confirm it
    Known,        // read on a line in step: the flags served are the machine's
};

// Text of Saia registers: four characters a register, most significant byte first, each byte a
// Windows-1252 character; blanks and NULs removed.
QString PCD_Registers_To_Text(std::span<const int32_t> registers);

// The live fields of the record from the values of R900 to R925 (26 values; fewer change nothing).
void Fill_PCD_Live_Fields(Sterilizer_Record& record, std::span<const int32_t> registers);

// The live half of a poll of sterilizer `machine` (a PCD sterilizer): flags, registers, record,
// lamp. The link state PCD_Status is written on every call.
PCD_Live_Read Read_PCD_Sterilizer(int16_t machine);

// One polling turn: the live half, then the repaint notices (also after a failed read). The work-
// order events come after the notices, while the machine's handshake is on and only when the
// registers were read in this same poll: a flag the live half saw raised is passed on only when a
// second read of the flags sees it raised too and the line stayed in step across the reads. What
// the reads tell of the finished-cycle flags goes to the handshake with them. A machine index
// outside the table or of another kind is ignored.
void Poll_PCD_Sterilizer(int16_t machine);

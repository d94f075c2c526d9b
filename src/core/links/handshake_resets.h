#pragma once
// Acknowledging a work-order event on the machine once the system has dealt with it: a Saia flag
// written "0", or a panel word written 0. A reset the machine does not take is not reported by the
// polls: the event simply comes up again at the machine's next turn, and a finished cycle offered
// again that way is found already stored and only reset again.

#include <cstdint>

inline constexpr int16_t kHandshake_Flag_Accepted = 901;
inline constexpr int16_t kHandshake_Flag_Finished_Ok = 902;
inline constexpr int16_t kHandshake_Flag_Finished_Failed = 903;
inline constexpr int16_t kHandshake_Flag_Refused = 904;

inline constexpr int16_t kHandshake_Word_Accepted = 951;
inline constexpr int16_t kHandshake_Word_Finished_Ok = 952;
inline constexpr int16_t kHandshake_Word_Finished_Failed = 953;
inline constexpr int16_t kHandshake_Word_Refused = 954;
inline constexpr int16_t kHandshake_Word_Area = 0;
// Word 32 of area 2 tells the panel that its stored cycle has been taken.
inline constexpr int16_t kPanel_Stored_Cycle_Word = 32;
inline constexpr int16_t kPanel_Stored_Cycle_Area = 2;

// Writes "0" to flag `Flag_Address` of PCD sterilizer `Machine`. 0 = written, 1 = not (the driver
// failed, or the machine is not a PCD sterilizer of the table).
int16_t Reset_PCD_Flag(int16_t Flag_Address, int16_t Machine);

// The same, telling whether any byte of the reset left: a reset never sent cannot have taken.
enum class PCD_Reset_Outcome { Answered, Not_Answered, Not_Sent };
PCD_Reset_Outcome Write_PCD_Reset(int16_t Flag_Address, int16_t Machine);

// Writes 0 to word `Word_Address` of `Area` of the panel of sterilizer `Machine` (a panel
// sterilizer) or of washer `Machine`, with Panel_Link_Busy set meanwhile (and put back as it was).
// 0 = written, 1 = not.
int16_t Reset_Hakko_Sterilizer_Word(int16_t Word_Address, int16_t Machine, int16_t Area);
int16_t Reset_Hakko_Washer_Word(int16_t Word_Address, int16_t Machine, int16_t Area);

#pragma once
// Asking a machine, outside the polling, whether a cycle is running and how its last cycle ended,
// before the operator may have that cycle downloaded again. The queries show no message and
// change no record.

#include <cstdint>
#include <span>

inline constexpr int32_t kLast_Result_Unknown = 0;  // a read failed, no query for the kind, or no result stored
inline constexpr int32_t kLast_Result_Running = 1;
inline constexpr int32_t kLast_Result_Ok = 2;
inline constexpr int32_t kLast_Result_Failed = 3;

// Panel sterilizers (a cycle runs while live word 5 is 2 or 3; the stored header's word 50 is 0 for
// a cycle ended OK) and PCD sterilizers (the stored cycle's end record); 0 for any other kind,
// without a read. Panel_Link_Busy is set during a panel query and put back after.
int32_t Get_Sterilizer_Last_Result(int16_t Machine);
// The same for a washer's panel.
int32_t Get_Washer_Last_Result(int16_t Machine);

// How many values the trace record that begins with `value` takes (its type is value mod 100).
int PCD_Record_Values(int32_t value);

// The result stored in a PCD cycle record (the values of R2050's count): the trace records are
// walked from value 13, each by its length, to the first end-of-cycle record (type 2), whose third
// value \ 100 is 0 for a cycle ended OK and 1 for one that failed. 0 when there is no such record,
// it is cut short, or it holds any other value.
int32_t PCD_Record_Last_Result(std::span<const int32_t> values);

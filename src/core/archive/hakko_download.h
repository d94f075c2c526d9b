#pragma once
// The download of a panel sterilizer's finished cycle: the count words, the header, the samples
// (checked against their neighbours: a single implausible sample is replaced by the one before it,
// two in a row make the block be read again, at most four reads) and the events. Everything is
// read before anything is written; then sections 051 and 052 go into the work order's file in one
// append, so a failed read leaves the file as it was and a retry writes one complete copy.

#include <cstdint>

// Area 2 of a panel sterilizer's memory.
inline constexpr int32_t kHakko_Sample_Count_Word = 23;
inline constexpr int32_t kHakko_Event_Count_Word = 24;
inline constexpr int32_t kHakko_First_Sample_Word = 100000;
inline constexpr int32_t kHakko_First_Header_Word = 220200;
inline constexpr int32_t kHakko_First_Event_Word = 220250;
inline constexpr int32_t kHakko_Block_Samples = 125;  // 1000 words

// Downloads the last cycle of sterilizer `machine` (1-based) into the file of its Codice_Commessa.
// `cycle_ok` says whether the panel reported the cycle finished OK. Gives a Download_Result: Stored, or
// Already_Stored (the work order's file, or its UNSAVED file, already ends with this cycle: nothing
// written); Nothing_Stored when the panel holds no samples; Link_Fault when a panel read failed
// (the panel still holds the cycle); Failed when the panel's counts are no valid store or the
// archive refused the cycle (the operator has been told). Shows no message of its own.
int Download_Hakko_Cycle(int16_t machine, bool cycle_ok);

// 1 when sample `a` is implausible on its own or against sample `b` (a not below b): temperatures
// (words 2, 5) within 400 to 1600, pressures (words 3, 6) within -100 to 305, and a pressure jump
// of at most 50 against the sample before, 100 against the one two before. Else 0.
int16_t Check_Sample(int32_t a, int32_t b);

// The 8 words of sample `a` - 1 copied over those of sample `a` (`a` from 2).
void Copy_Previous_Sample(int32_t a);

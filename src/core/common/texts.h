#pragma once
// The numbered text table: every caption, label, report text and most messages, in five languages.

#include <QString>
#include <cstdint>

// Language of every lookup: 0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch.
extern uint8_t Language;

inline constexpr int kLanguage_Count = 5;

// Text number n in the current Language; n may be whole or whole plus a half (written n.5): any
// non-zero fraction selects the half block. A number the table lacks gives "".
QString Get_Text(double n);

// Text number n in a given language (the table's identifier rule: whole part x 10 + language,
// + 5 for the half block).
QString Get_Text_In(double n, int language);

// Identifier of text n in language L.
int Text_Identifier(double n, int language);

// Restores the start-up state (Language 0).
void Reset_Texts();

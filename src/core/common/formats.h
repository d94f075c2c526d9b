#pragma once
// Number texts as the archive files and printouts have always written them: patterns such as
// "000.0" or "000000" and the plain "general" form, with the decimal separator of the program's
// locale.

#include <QString>
#include <string_view>

// The decimal separator that written numbers carry; by default that of the system locale.
QString Decimal_Separator();
// Fixes the separator (the program's locale setting; tests use it for both forms).
void Set_Decimal_Separator(const QString& separator);
// Back to the system locale's separator.
void Reset_Formats();

// `value` in a pattern of zeros with an optional "." ("0", "00", "000000", "000.0", "00.00", "0.00"):
// at least as many integer digits as the pattern has zeros before the ".", exactly as many decimals
// as it has after it. The value is taken to 15 significant digits and rounded half away from zero,
// so 0.125 gives "0.13" and 93.50000000000001 gives "093.5"; a negative value has "-" in front, also
// when it rounds to zero. A longer integer part keeps all its digits.
QString Format_Number(double value, std::string_view pattern);

// The shortest text of a value: as many decimals as it has, no padding, no leading blank ("134",
// "121,5"); `significant_digits` is 7 for a single-precision value and 15 for a double.
QString General_Number(double value, int significant_digits = 15);

// "hh:mm:ss" from three numbers, each as "00" (an out-of-range part keeps all its digits).
QString Time_Of_Day_Text(int hours, int minutes, int seconds);

// A duration of the live windows (a total or remaining cycle time, in days): "n:ss" (minutes without
// a leading zero) up to 0:59:59, "h:nn:ss" above, each to the nearest second. A negative duration
// keeps its "-" in front of the text of its size.
QString Duration_Text(double days);

#pragma once
// The conversions the settings file has always been read with: a text's numeric value, and the
// rounding and range of a 16-bit integer field.

#include <QString>
#include <cstdint>
#include <optional>

// Numeric value of a text: blanks, tabs and line feeds are ignored wherever they stand; an optional
// sign, digits with at most one "." and an optional exponent ("E" or "D") are read up to the first
// other character; "&H" and "&O" read a hexadecimal or octal integer (up to four digits as a 16-bit
// value, so "&HFFFF" is -1); a text without a number gives 0.
double Text_Value(const QString& text);

// The number at the start of a text, as the network-attached machines' reports are read: leading
// blanks skipped, an optional sign, digits with at most one "." and an optional exponent, read up to
// the first other character; 0 when the text does not begin with a number.
double Leading_Number(const QString& text);

// The number at the start of a text as the cycle viewers read archive values: leading blanks
// skipped, an optional sign, digits with at most one "." (no exponent), read up to the first other
// character; 0 when the text does not begin with a number. `comma_is_point` reads "," as "." (the
// text after Comma_To_Dot, without making it).
double Leading_Decimal(QStringView text, bool comma_is_point = false);

// A value stored in a 16-bit integer: rounded to the nearest integer, halves to the even neighbour;
// nothing when the result lies outside -32768 to 32767.
std::optional<int16_t> To_Integer(double value);

// The same for a 32-bit integer: nothing outside -2147483648 to 2147483647.
std::optional<int32_t> To_Long(double value);

// Numeric value of a text stored in a 16-bit integer (the two steps above).
std::optional<int16_t> Text_To_Integer(const QString& text);

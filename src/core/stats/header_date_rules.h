#pragma once
// Header dates and times of the cycle files and the 32-bit rounding, until the common readers are in.

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

struct Header_Parts {
    int First = 0;
    int Second = 0;
    int Third = 0;
};

std::optional<QDate> Read_Header_Date(const QString& value, Header_Parts& parts);
std::optional<int> Read_Header_Time(const QString& value, Header_Parts& parts);
std::optional<int32_t> To_Long(double value);

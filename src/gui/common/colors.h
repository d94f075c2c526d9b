#pragma once
// Colours are given as the Windows BGR values the settings and the tables have always used
// (&HFF is red, &HFF0000 blue); windows and printouts draw with QColor.

#include <QColor>
#include <cstdint>

class QWidget;

// The colour of a BGR value: blue in bits 16-23, green in 8-15, red in 0-7; higher bits (system
// colour flags) are ignored.
QColor Bgr_Color(std::uint32_t bgr);

// The text colour of a label, check box or button.
void Set_Text_Color(QWidget* control, std::uint32_t bgr);
// Fills a label or frame with one colour.
void Set_Fill_Color(QWidget* control, std::uint32_t bgr);

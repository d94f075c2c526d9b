/*
 * Builds the three washer cycle sections as text lines from whatever Panel_Words holds at the
 * call, each walking the image from index 1 to its upper bound. Section 053 runs first and stores
 * the cycle's program in the washer record; 054 and 055 read it back to name steps through the
 * program table.
 */
#include "core/archive/washer_sections.h"

#include <cstring>

#include "core/archive/download_progress.h"
#include "core/archive/event_texts.h"
#include "core/archive/packed_date_time.h"
#include "core/archive/sterilizer_programs.h"
#include "core/archive/washer_programs.h"
#include "core/common/formats.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"

namespace {

constexpr int kOperator_Event = 121;
constexpr int16_t kHas_Pressures = 0x20;
constexpr int16_t kHas_Conductivity = 0x10;
constexpr uint8_t kNo_Program = 255;

int16_t Word(int64_t index) { return Panel_Words.Get(index); }

QString Label(double text, const QString& value) { return Get_Text(text) + QStringLiteral(": ") + value; }

// A sample of 10 words: word 1 packs hours and minutes (1432 gives 14:32), word 2 the seconds,
// words 3 to 6 four temperatures scaled by the washer's factor. Status bits add two pressures in
// hundredths (152 gives 01.52) and a conductivity.
QString Sample_Line(int32_t first, int16_t status, double temperature_factor) {
    const int16_t hours_minutes = Word(first + 1);
    QString line = QStringLiteral("01 ") + Time_Of_Day_Text(hours_minutes / 100, hours_minutes % 100, Word(first + 2));
    for (int k = 3; k <= 6; ++k)
        line += u' ' + Format_Number(Word(first + k) * temperature_factor, "000.0");
    if (status & kHas_Pressures)
        line += u' ' + Format_Number(Word(first + 7) / 100.0, "00.00") + u' ' +
                Format_Number(Word(first + 8) / 100.0, "00.00");
    if (status & kHas_Conductivity) line += u' ' + Format_Number(Word(first + 9), "000");
    return line;
}

// One value of a step record: the number in `pattern` when the step's kind gives it, else dashes.
QString Consumption_Value(int16_t value, bool given, const char* pattern) {
    return given ? Format_Number(value, pattern) : QString(static_cast<qsizetype>(std::strlen(pattern)), u'-');
}

}  // namespace

Archive_Block Washer_Cycle_Section(int16_t machine, bool cycle_ok) {
    const int32_t upper = Panel_Words.Upper();
    auto window = Open_Download_Progress(346, upper / 100);
    Washer_Record& washer = Washers[machine];

    const int16_t program = Word(26);
    washer.Downloaded_Program = program >= 0 && program <= 255 ? static_cast<uint8_t>(program) : kNo_Program;
    const int16_t status = Word(38);

    QStringList lines;
    // Header word 41 is divided as an integer before formatting, so 8550 gives "085 °C" with the
    // hundredths dropped.
    lines << Label(348, Words_To_Text(7, 2)) << Label(67, washer.IP_Address)
          << Label(349, Packed_Date_Text(Word(35), Word(36))) << Label(350, Packed_Time_Text(Word(36), Word(37)))
          << Label(349.5, Packed_Date_Text(Word(45), Word(46))) << Label(350.5, Packed_Time_Text(Word(46), Word(47)))
          << Label(132, Strip_Blanks(Words_To_Text(1, 6)))
          << Label(143, QString::number(program) + QStringLiteral(" - ") + Words_To_Text(27, 8))
          << Label(338, Words_To_Text(20, 6) + u' ' + Words_To_Text(14, 6)) << Cycle_Result_Line(cycle_ok)
          << Label(413.5, Format_Number(Word(41) / 100, "000") + QStringLiteral(" °C"))
          << Label(415.5, Format_Number(Word(44), "000") + QStringLiteral(" s")) << Label(416.5, Format_Number(Word(48), "000"))
          << Label(417.5, Format_Number(Word(49), "000")) << Label(412.5, QString::number(status))
          << Label(306, QString::number(Word(43)));

    // Samples start right after the 50 header words; the do-while writes at least one sample line
    // even when the image ends at the header.
    int32_t i = kWasher_Header_Words + 1;
    do {
        lines << Sample_Line(i, status, washer.Temperature_Factor);
        i += kWasher_Sample_Words;
        // One step each time i passes a multiple of 100: i runs 51, 61, ..., 91, 101, and 101 %
        // 100 = 1 is below 10, which roughly matches the window's upper/100 steps.
        if (i % 100 < kWasher_Sample_Words) window->Step();
    } while (i <= upper);
    return Section_Block(53, lines);
}

Archive_Block Washer_Events_Section(int16_t machine) {
    const int32_t upper = Panel_Words.Upper();
    const int32_t program = Washers[machine].Downloaded_Program;
    QStringList lines;
    int32_t k = 1;
    do {
        // A slot is 4 words: code*100+seconds (12145 gives code 121 at 45 seconds), hours and
        // minutes, a value, and the step in the last two digits.
        const int16_t code_seconds = Word(k);
        const int16_t hours_minutes = Word(k + 1);
        const int16_t value = Word(k + 2);
        const int32_t step = Word(k + 3) % 100;
        const int code = code_seconds / 100;
        k += kWasher_Slot_Words;
        QString line = Format_Number(code, "0000") + u'-' + Washer_Event_Text(code) + QStringLiteral(": ") +
                       Time_Of_Day_Text(hours_minutes / 100, hours_minutes % 100, code_seconds % 100) +
                       QStringLiteral(" \"") + Washer_Step_Name(machine, program, step) + QStringLiteral("\" ") +
                       Format_Number(value, "000");
        // k has already moved past this slot, so an operator event takes its two 6-word texts from
        // the words right after it, then skips the next four slots.
        if (code == kOperator_Event) {
            line += u' ' + Words_To_Text(k, 6) + u' ' + Words_To_Text(k + 6, 6);
            k += 4 * kWasher_Slot_Words;
        }
        lines << line;
    } while (k <= upper);
    return Section_Block(54, lines);
}

Archive_Block Washer_Consumptions_Section(int16_t machine) {
    const int32_t upper = Panel_Words.Upper();
    const int32_t program = Washers[machine].Downloaded_Program;
    QStringList lines;
    int32_t i = 1;
    for (int32_t r = 0; r < kWasher_Step_Records && i <= upper; ++r, i += kWasher_Step_Record_Words) {
        const int16_t kind = Word(i);
        // A kind of 0 ends the list before all 24 records are used; the loop also stops at the
        // image's upper bound.
        if (kind == 0) break;
        // Kind 2 gives all 19 values, kinds 1 and 2 give the eight values of words 12 to 19, and
        // any other kind has every value dashed, the dashes as wide as the pattern.
        const bool treatment = kind == 2;
        const bool water = kind == 1 || kind == 2;
        QStringList values;
        values << Consumption_Value(Word(i + 1), treatment, "000");
        for (int w = 2; w <= 11; ++w) values << Consumption_Value(Word(i + w), treatment, "0000");
        for (int w = 12; w <= 19; ++w) values << Consumption_Value(Word(i + w), water, "000");
        const QString name = kind >= 0 && kind <= 255 ? Washer_Step_Name(machine, program, r) : QStringLiteral("???");
        lines << Format_Number(kind, "00") + QStringLiteral(" - ") + name + QStringLiteral(": ") + values.join(u',');
    }
    return Section_Block(55, lines);
}

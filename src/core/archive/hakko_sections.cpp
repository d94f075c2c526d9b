/*
 * Builds the text of sections 051 and 052 of a panel sterilizer cycle from Panel_Words, which the
 * caller fills before each call. Section 051 holds labelled header fields, then one line per
 * complete 8-word sample, showing words 2, 3, 5 and 6 as two temperature and pressure pairs.
 * Section 052 walks the event records, whose length depends on their code.
 */
#include "core/archive/hakko_sections.h"

#include "core/archive/download_progress.h"
#include "core/archive/event_texts.h"
#include "core/archive/packed_date_time.h"
#include "core/archive/sterilizer_programs.h"
#include "core/common/formats.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"

namespace {

// Samples start at index 51, right after the 50 header words at indices 1 to 50.
constexpr int32_t kFirst_Sample_Index = kHakko_Header_Words + 1;
constexpr int kOperator_Event = 105;
constexpr int32_t kEvent_Words = 4;
constexpr int32_t kOperator_Event_Words = 20;  // the record and the two name parts after it

int16_t Header(int word) { return Panel_Words.Get(word); }

QString Plain(int64_t value) { return QString::number(value); }

QString Label(double text, const QString& value) { return Get_Text(text) + QStringLiteral(": ") + value; }

// Tenths become one decimal: 1215 gives 121.5, zero-padded to three integer digits.
QString Temperature_Text(int16_t tenths) { return Format_Number(tenths / 10.0, "000.0"); }

QString Pressure_Text(int16_t hundredths) { return Format_Number(hundredths / 100.0, "00.00"); }

QString Sample_Line(int32_t first) {
    return QStringLiteral("01 ") + Temperature_Text(Panel_Words.Get(first + 2)) + u' ' +
           Pressure_Text(Panel_Words.Get(first + 3)) + u' ' + Temperature_Text(Panel_Words.Get(first + 5)) + u' ' +
           Pressure_Text(Panel_Words.Get(first + 6));
}

}  // namespace

Archive_Block Hakko_Cycle_Section(bool cycle_ok) {
    const int32_t upper = Panel_Words.Upper();
    auto window = Open_Download_Progress(346, upper / 100);

    const QString factory_number = Words_To_Text(7, 2);
    const int16_t program = Header(26);
    const Sterilizer_Program_Texts names = Find_Sterilizer_Program(factory_number, program);

    QStringList lines;
    lines << Label(348, factory_number) << Label(67, Plain(Header(9)))
          << Label(349, Packed_Date_Text(Header(35), Header(36))) << Label(350, Packed_Time_Text(Header(36), Header(37)))
          << Label(349.5, Packed_Date_Text(Header(45), Header(46)))
          << Label(350.5, Packed_Time_Text(Header(46), Header(47))) << Label(132, Strip_Blanks(Words_To_Text(1, 6)))
          << Label(143, Plain(program) + QStringLiteral(" - ") + names.Name)
          << Label(338, Words_To_Text(20, 6) + u' ' + Words_To_Text(14, 6)) << Cycle_Result_Line(cycle_ok)
          << Sterilizing_Temperature_Line(names.Temperature) << QStringLiteral("F0: ") + Plain(Header(48));

    // Only whole samples are listed. A trailing sample with fewer than 8 words in the image is
    // dropped, and an image of the header alone (upper 50) gives no sample lines.
    for (int32_t first = kFirst_Sample_Index; first + kHakko_Sample_Words - 1 <= upper;
         first += kHakko_Sample_Words) {
        lines << Sample_Line(first);
        // Steps once each time a sample crosses a multiple of 100 words, matching the window's
        // upper / 100 steps. The sample at 99 ends at 107, and 107 % 100 = 7 < 8.
        if ((first + kHakko_Sample_Words) % 100 < kHakko_Sample_Words) window->Step();
    }
    return Section_Block(51, lines);
}

Archive_Block Hakko_Events_Section() {
    QStringList lines;
    int32_t j = 1;
    while (Panel_Words.Contains(j)) {
        const int16_t code_seconds = Panel_Words.Get(j);
        const int16_t hours_minutes = Panel_Words.Get(j + 1);
        // Word j packs code x 100 + seconds, and word j + 1 packs hours x 100 + minutes. 10512 and
        // 1430 give code 105 at 14:30:12.
        const int code = code_seconds / 100;
        QString line = Format_Number(code, "0000") + u'-' + Sterilizer_Event_Text(code) + QStringLiteral(": ") +
                       Time_Of_Day_Text(hours_minutes / 100, hours_minutes % 100, code_seconds % 100) + u' ' +
                       Temperature_Text(Panel_Words.Get(j + 2)) + u' ' + Pressure_Text(Panel_Words.Get(j + 3));
        // An operator event adds two 6-word texts from j + 4 and j + 10, and the next record
        // starts 20 words on.
        if (code == kOperator_Event) {
            line += u' ' + Words_To_Text(j + 4, 6) + u' ' + Words_To_Text(j + 10, 6);
            j += kOperator_Event_Words;
        } else {
            j += kEvent_Words;
        }
        lines << line;
    }
    return Section_Block(52, lines);
}

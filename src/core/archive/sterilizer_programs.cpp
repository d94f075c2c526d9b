/*
 * Looks up a program's name and sterilizing temperature for the sterilizer whose factory number
 * matches, and formats the sterilizing-temperature and cycle-result lines of a report from the
 * text table.
 */
#include "core/archive/sterilizer_programs.h"

#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"

namespace {

// A single-precision setting.
constexpr int kSingle_Digits = 7;

}  // namespace

Sterilizer_Program_Texts Find_Sterilizer_Program(const QString& factory_number, int64_t program) {
    Sterilizer_Program_Texts texts;
    // Sterilizers is indexed from 1 and bounded by both the configured count and kMax_Machines;
    // the first matching factory number ends the search even when the program is out of range,
    // leaving empty texts.
    for (int i = 1; i <= Sterilizer_Count && i <= kMax_Machines; ++i) {
        const Sterilizer_Record& sterilizer = Sterilizers[i];
        if (sterilizer.Factory_Number != factory_number) continue;
        // Programs are indexed from 0; a number outside the cycle table leaves both texts empty.
        if (program >= 0 && program < kCycle_Count) {
            const Cycle_Definition& cycle = sterilizer.Cycles[static_cast<size_t>(program)];
            texts.Name = cycle.Name;
            texts.Temperature = General_Number(cycle.Sterilizing_Temperature, kSingle_Digits);
        }
        break;
    }
    return texts;
}

QString Sterilizing_Temperature_Line(const QString& temperature) {
    const QString label = Get_Text(414.5);
    // A temperature whose Text_Value is negative is shown as "N.A." with the raw text in brackets,
    // such as ": N.A.(-1)".
    if (Text_Value(temperature) < 0) return label + QStringLiteral(": N.A.(") + temperature + u')';
    return label + QStringLiteral(": ") + temperature + QStringLiteral(" °C");
}

QString Cycle_Result_Line(bool cycle_ok) {
    // A good cycle gives ": 1 - " and text 331, any other ": 0 - " and text 332, after the label
    // of text 330.
    return Get_Text(330) + (cycle_ok ? QStringLiteral(": 1 - ") + Get_Text(331) : QStringLiteral(": 0 - ") + Get_Text(332));
}

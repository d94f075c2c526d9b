#include "core/archive/event_texts.h"

#include <array>

#include "core/common/texts.h"

namespace {

// One table row. Codes First to Last inclusive share Text. Suffix defaults to empty and is
// appended only by the washer lookup.
struct Event_Entry {
    int32_t First;
    int32_t Last;
    double Text;
    const char* Suffix = "";
};

const QString kUnknown = QStringLiteral("???");

// Codes with no row have no text. Code 83 takes Text 167 although its neighbours run from 468.5
// to 480.5: that is how the machines' texts were numbered.
constexpr std::array kSterilizer_Events = std::to_array<Event_Entry>({
    {0, 7, 430.5},    {8, 8, 431.5},    {9, 9, 432.5},    {10, 10, 433.5},  {11, 11, 434.5},
    {12, 12, 435.5},  {13, 13, 436.5},  {14, 14, 437.5},  {16, 23, 438.5},  {24, 24, 439.5},
    {25, 25, 440.5},  {26, 26, 441.5},  {27, 27, 442.5},  {30, 30, 443.5},  {32, 32, 444.5},
    {33, 33, 445.5},  {34, 34, 446.5},  {35, 35, 447.5},  {36, 36, 448.5},  {37, 37, 449.5},
    {38, 38, 450.5},  {39, 39, 451.5},  {40, 40, 452.5},  {41, 41, 453.5},  {48, 48, 454.5},
    {49, 49, 455.5},  {50, 50, 456.5},  {51, 51, 457.5},  {52, 52, 458.5},  {53, 53, 459.5},
    {54, 54, 460.5},  {55, 55, 461.5},  {56, 56, 462.5},  {57, 57, 463.5},  {63, 63, 464.5},
    {64, 64, 465.5},  {77, 77, 466.5},  {78, 78, 467.5},  {80, 80, 468.5},  {81, 81, 469.5},
    {82, 82, 470.5},  {83, 83, 167},    {84, 84, 472.5},  {85, 85, 473.5},  {86, 86, 474.5},
    {87, 87, 475.5},  {88, 88, 476.5},  {89, 89, 477.5},  {90, 90, 478.5},  {91, 91, 479.5},
    {92, 92, 480.5},  {96, 96, 481.5},  {97, 97, 482.5},  {98, 98, 483.5},  {105, 105, 484.5},
    {106, 106, 485.5}, {109, 109, 486.5}, {110, 110, 487.5}, {111, 111, 488.5},
});

// The text number that opens every change-of-phase line. It is the same number as sterilizer code
// 91's row in the table.
constexpr double kChange_Of_Phase = 479.5;

// Phase texts of the change-of-phase codes 201 to 207.
constexpr std::array<double, 7> kPhases = {495, 423, 424, 425, 426, 427, 428};

// The suffixes are the machines' own, odd ones included: code 45 says " (1)" where " (3)" would be
// expected, and the low-level codes all say " (4)".
constexpr std::array kWasher_Events = std::to_array<Event_Entry>({
    {0, 4, 430.5},    {5, 5, 438.5},    {6, 6, 449.5},    {7, 7, 448.5},    {8, 8, 550.5},
    {9, 9, 551.5},    {10, 10, 552.5},  {11, 11, 554.5},  {12, 12, 462},    {13, 13, 463},
    {14, 14, 552.5},  {15, 15, 554.5},  {16, 16, 555.5},  {17, 17, 556.5},  {18, 18, 557.5},
    {19, 19, 559.5},  {20, 20, 586.5},  {21, 21, 560.5},
    {22, 22, 561.5, " (1)"}, {23, 23, 561.5, " (2)"}, {24, 24, 561.5, " (3)"}, {25, 25, 561.5, " (4)"},
    {26, 26, 562.5, " (1)"}, {27, 27, 562.5, " (2)"}, {28, 28, 562.5, " (3)"}, {29, 29, 562.5, " (4)"},
    {30, 30, 563.5},  {31, 31, 564.5},  {32, 32, 565.5},  {33, 33, 566.5},  {34, 34, 567.5},
    {35, 35, 568.5},  {36, 36, 569.5},  {37, 37, 570.5},  {38, 38, 571.5},  {39, 39, 587.5},
    {40, 40, 588.5},  {41, 41, 589.5},  {42, 42, 572.5},
    {43, 43, 574.5, " (1)"}, {44, 44, 574.5, " (2)"}, {45, 45, 574.5, " (1)"}, {46, 46, 574.5, " (4)"},
    {47, 47, 575.5, " (1)"}, {48, 48, 575.5, " (2)"}, {49, 49, 575.5, " (3)"}, {50, 50, 575.5, " (4)"},
    {51, 54, 573.5, " (4)"},
    {55, 55, 576.5},  {56, 56, 577.5},  {57, 57, 578.5},  {58, 58, 579.5},  {59, 59, 580.5},
    {60, 60, 581.5},  {61, 61, 582.5},  {62, 62, 443.5},  {63, 63, 455},
    {80, 83, 573.5, " (4)"},
    {84, 84, 583.5},  {92, 92, 584.5},  {93, 93, 466.5},  {94, 94, 467.5},  {95, 95, 585.5},
    {96, 96, 476},    {97, 97, 481.5},  {98, 98, 482.5},  {121, 121, 484.5}, {122, 122, 485.5},
});

// A linear scan that returns the first row whose inclusive range holds the code, or null. No rows
// overlap in either table, so row order does not change the result.
template <size_t N>
const Event_Entry* Find(const std::array<Event_Entry, N>& table, int32_t code) {
    for (const Event_Entry& entry : table)
        if (code >= entry.First && code <= entry.Last) return &entry;
    return nullptr;
}

}  // namespace

QString Sterilizer_Event_Text(int32_t code) {
    if (code >= 200 && code <= 299) {
        const QString phase = code >= 201 && code <= 207 ? Get_Text(kPhases[static_cast<size_t>(code - 201)]) : kUnknown;
        return Get_Text(kChange_Of_Phase) + QStringLiteral(" --> ") + phase;
    }
    const Event_Entry* entry = Find(kSterilizer_Events, code);
    return entry ? Get_Text(entry->Text) : kUnknown;
}

QString Washer_Event_Text(int32_t code) {
    const Event_Entry* entry = Find(kWasher_Events, code);
    // The suffix follows the translated text. For example, code 23 gives Text 561.5 followed by "
    // (2)". Rows without a suffix add nothing.
    return entry ? Get_Text(entry->Text) + QLatin1String(entry->Suffix) : kUnknown;
}

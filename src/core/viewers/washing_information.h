#pragma once
// What the washer cycle viewer's information tab shows of a cycle read: the identification, the
// disinfection values and the verdict on its coloured field.

#include <QString>
#include <cstdint>

#include "core/viewers/washer_cycle.h"
#include "core/viewers/washing_report.h"

struct Washing_Information {
    QString Commessa;  // the report's work-order code
    QString Machine, Cycle, Operator, Progressivo;
    QString Start_Date, Start_Time, Stop_Date, Stop_Time;
    QString Temp_Disinfezione, Tempo_Disinfezione, A0_Controllo, A0_Registrazione;
    QString Verdict;
    std::uint32_t Verdict_Color = 0;  // BGR: green OK, red failed, yellow unknown
};

Washing_Information Washing_Information_Of(const Washer_Cycle_State& cycle, const Washing_Report& report);

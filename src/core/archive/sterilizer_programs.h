#pragma once
// The name and sterilizing temperature of a sterilizer program, as the cycle headers of the PCD
// and panel sterilizers write them: looked up in the settings by the factory number the
// controller reports, "???" where the lookup finds nothing.

#include <QString>
#include <cstdint>

struct Sterilizer_Program_Texts {
    QString Name = QStringLiteral("???");
    QString Temperature = QStringLiteral("???");  // the shortest decimal text of the setting
};

// The first sterilizer in table order whose Factory_Number equals `factory_number` exactly names
// the program when `program` lies within 0 to 30; anything else leaves both texts "???".
Sterilizer_Program_Texts Find_Sterilizer_Program(const QString& factory_number, int64_t program);

// Text 414.5 & ": " & temperature & " °C"; a temperature whose text begins with a number below 0
// is written Text 414.5 & ": N.A.(" & temperature & ")".
QString Sterilizing_Temperature_Line(const QString& temperature);

// Text 330 & ": 1 - " & Text 331 for a cycle ended OK, Text 330 & ": 0 - " & Text 332 otherwise.
QString Cycle_Result_Line(bool cycle_ok);

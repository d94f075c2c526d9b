#include "sim/washer_program_table.h"

#include "sim/panel_machine_model.h"

const std::array<Sim_Washer_Step, kSim_Washer_Steps> kSim_Washer_Program = {{
    {"PRE-WASH", 1, 0.15, 40, {0, 0, 0, 0}, {0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}},
    {"WASH", 2, 0.40, 55, {50, 0, 0, 0}, {49, 0, 0, 0}, {0, 12, 0, 0}, {0, 12, 0, 0}},
    {"RINSE", 2, 0.50, 45, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 10, 0}, {0, 0, 9, 0}},
    {"DISINFECTION", 2, 0.75, 93, {0, 20, 0, 0}, {0, 20, 0, 0}, {0, 0, 0, 12}, {0, 0, 0, 12}},
    {"DRYING", 4, 1.0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
}};

namespace {

constexpr int kStep_Words = 24;
constexpr int kUnnamed_Steps_Program = 2;

}  // namespace

QString Sim_Washer_Program_Name(int program) {
    switch (program) {
        case 0: return QStringLiteral("SERVICE");
        case 1: return QStringLiteral("INSTRUMENTS");
        case 2: return QStringLiteral("ANAESTHESIA");
        case 3: return QStringLiteral("CONTAINERS");
        default: return QStringLiteral("PROGRAM %1").arg(program, 2, 10, QChar(u'0'));
    }
}

int Washer_Program_Address(int program) {
    return program < 15 ? kWasher_Table_Low_Word + kWasher_Table_Program_Words * program
                        : kWasher_Table_High_Word + kWasher_Table_Program_Words * (program - 15);
}

void Write_Washer_Program_Table(Panel_Memory& memory) {
    for (int p = 0; p < kSim_Washer_Programs; ++p) {
        const int first = Washer_Program_Address(p);
        memory.Set_Text(kPanel_Store_Area, first, 8, Sim_Washer_Program_Name(p));
        for (int s = 0; s < kSim_Washer_Steps; ++s) {
            const Sim_Washer_Step& step = kSim_Washer_Program[static_cast<size_t>(s)];
            const int step_first = first + kStep_Words * (s + 1);
            const QString name = p == kUnnamed_Steps_Program ? QString() : QString::fromLatin1(step.Name);
            memory.Set_Text(kPanel_Store_Area, step_first, 8, name);
            memory.Set(kPanel_Store_Area, step_first + 8, static_cast<int16_t>(step.Kind));
        }
    }
}

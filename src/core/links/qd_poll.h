#pragma once
// One polling turn of a network-attached sterilizer: the shared Modbus protocol object connects to
// the machine, its holding registers 3201 to 3325 fill the machine's record, the sterilizer lamp
// and the repaint notices follow, and the connection is closed again on every way out.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/links/modbus_registers.h"
#include "core/settings/machine_tables.h"

inline constexpr int32_t kQD_Slave = 1;

// Register image of one poll: element k (from 1) holds register 3200 + k; all zero when nothing
// was read.
using QD_Register_Image = std::array<int16_t, kQD_Register_Count>;

struct QD_Live_Read {
    bool Registers_Read = false;
    QD_Register_Image Registers{};
};

// "QD" & the factory number & the register's signed value with at least five digits (a negative
// value keeps its minus sign: -1 gives "-00001").
QString QD_Work_Order_Code(int16_t value, const QString& factory_number);

// The live fields of the record from a register image (125 registers; fewer change nothing). The
// alarm text is taken only while the machine reports an alarm, otherwise it keeps its last text.
void Fill_QD_Live_Fields(Sterilizer_Record& record, std::span<const int16_t> registers);

// Nothing told or recorded of the machines' counters, as at program start.
void Reset_QD_Polls();

// Connects the shared protocol object to the machine (closing any connection it still holds);
// 0 when connected, else the Modbus master's error.
int32_t Connect_QD_Sterilizer(const Sterilizer_Record& record);

// The live half of a poll of sterilizer `machine` (network-attached): connect, read, record,
// lamp. Modbus_Status is 1 after a successful connection and read, else 0. The connection is left
// to the caller to close.
QD_Live_Read Read_QD_Sterilizer(int16_t machine);

// One polling turn: the live half, then the repaint notices (also after a failed read), with the
// connection closed at the end whatever happened. The cycle hand-over comes after the notices and
// before the close, from the counters of the register image (3268, 3269), while the machine's
// handshake is on and only when the registers were read in this same poll. A machine index outside
// the table or of another kind is ignored.
void Poll_QD_Sterilizer(int16_t machine);

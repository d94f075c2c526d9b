#pragma once
// The record a simulated PCD sterilizer keeps of its last cycle, as its data blocks hold it: the
// factory number, station, start date and time, work-order code, cycle number and operator, then
// trace records: a type-5 record with the operator at the start, a record of type 10 + phase at
// each change of phase, one type-1 sample (temperature and pressure) a second, a type-55 record
// when the alarm comes up, and a type-2 record at the end with the end date, time and result (0 the
// cycle ended OK, 1 it failed).

#include <QString>
#include <cstdint>
#include <vector>

#include "sim/sterilizer_cycle.h"

std::vector<int32_t> Pcd_Cycle_Record(const Sterilizer_Cycle& cycle, const QString& factory_number, int station);

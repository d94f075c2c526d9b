#pragma once
// Section 050: a PCD sterilizer's last cycle as the download leaves it in PCD_Download_Buffer,
// written as nine header lines and the lines of its trace records (samples of temperature and
// pressure, one a second, and the controller's other records).

#include <QString>
#include <cstdint>
#include <optional>

#include "core/archive/archive_writer.h"

// The values before the trace records: factory number, address, date, time, work-order code,
// cycle number, operator.
inline constexpr int32_t kPCD_Header_Values = 13;

// The block of section 050, or nothing when a value it needs lies beyond the buffer (`failure`
// then says so). A text field that runs past the buffer is written "ERROR" instead.
std::optional<Archive_Block> PCD_Cycle_Section(bool cycle_ok, QString& failure);

// Builds section 050 and stores it in the file of work order `code` (Append_Download), giving its
// Download_Result. A block that cannot be built asks the save-data question: Yes builds it again,
// No tells Text 247 (Download_Failed).
int Save_PCD_Cycle(const QString& code, bool cycle_ok);

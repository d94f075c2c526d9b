#pragma once
// The colours of the cycle graphs' channels (BGR), the same on curves, axes, check box texts and
// legend lines.

#include <cstdint>

inline constexpr std::uint32_t kBgr_Controller_Temperature = 0xFF;      // red
inline constexpr std::uint32_t kBgr_Controller_Pressure = 0xFF0000;     // blue
inline constexpr std::uint32_t kBgr_Recorder_Temperature = 0xA804AA;    // purple
inline constexpr std::uint32_t kBgr_Recorder_Pressure = 0x1C8C31;       // green
inline constexpr std::uint32_t kBgr_Time_Axis = 0xFF0000;

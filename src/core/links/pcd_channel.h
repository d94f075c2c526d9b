#pragma once
// The Saia driver's 700-byte channel structure and the link parameters the system packs into its
// first 58 bytes before every driver call. The rest of the block belongs to the driver.

#include <QString>
#include <array>
#include <cstdint>
#include <span>

inline constexpr int kPCD_Channel_Size = 700;
inline constexpr int kPCD_Channel_System_Bytes = 58;  // bytes 1 to 58: written by the system

using PCD_Channel_Block = std::array<uint8_t, kPCD_Channel_Size>;

// Fields of channel bytes 1 to 58, in channel order. The driver's meaning of most of them is its
// own; the system sets the port, the station, the baud rate and three constants.
struct PCD_Params_Record {
    int32_t Port_Index = 0;             // bytes 1-4: 0 to 3 for COM1 to COM4
    int32_t Constant_1 = 0;             // bytes 5-8: 1 from start-up
    int32_t Station = 0;                // bytes 9-12: station address of the machine addressed
    int32_t Baud_Index = 0;             // bytes 13-16: 0 to 9 for 110 to 38400 baud
    QString Text_17;                    // bytes 17-32: 16 characters, blank-padded after an unpack
    int16_t Value_33 = 0;               // bytes 33-34
    int32_t Value_35 = 0;               // bytes 35-38
    int32_t Value_39 = 0;               // bytes 39-42
    int32_t Value_43 = 0;               // bytes 43-46: 10 from start-up
    int32_t Value_47 = 0;               // bytes 47-50: 10 from start-up
    int32_t Value_51 = 0;               // bytes 51-54
    std::array<uint8_t, 4> Bytes_55{};  // bytes 55-58; byte 56 is 0 from start-up
};

extern PCD_Channel_Block PCD_Channel;
extern PCD_Params_Record PCD_Link_Params;

// Field routines; `position` counts bytes from 1. A field that would not fit the buffer is not
// written (and reads as 0 / ""), so a wrong position can never write outside the block.
void Put_Buffer_Long(int32_t value, std::span<uint8_t> buffer, int position);
void Put_Buffer_Integer(int16_t value, std::span<uint8_t> buffer, int position);
// The text up to its first blank, at most 15 characters (ANSI bytes), then one zero byte.
void Put_Buffer_Text16(const QString& text, std::span<uint8_t> buffer, int position);
void Get_Buffer_Long(std::span<const uint8_t> buffer, int position, int32_t& value);
void Get_Buffer_Integer(std::span<const uint8_t> buffer, int position, int16_t& value);
// Up to 16 bytes, stopping before the first zero byte.
void Get_Buffer_Text16(std::span<const uint8_t> buffer, int position, QString& text);

// Writes the record into bytes 1 to 58 of the channel; bytes 59 to 700 are never touched.
void Pack_PCD_Link_Params(const PCD_Params_Record& params, PCD_Channel_Block& channel);
// Reads bytes 1 to 58 back into the record; the text is padded with blanks to 16 characters.
void Unpack_PCD_Link_Params(const PCD_Channel_Block& channel, PCD_Params_Record& params);

// Port index and station as a driver reads them from a packed channel.
int32_t Channel_Port_Index(const PCD_Channel_Block& channel);
int32_t Channel_Station(const PCD_Channel_Block& channel);

// Channel and record all zero, as at program start.
void Reset_PCD_Channel();

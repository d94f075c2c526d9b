#pragma once
// Conversions between the Modbus master's byte buffers and the 16-bit holding-register image of a
// network-attached sterilizer, and the host text the master is opened with.

#include <QString>
#include <cstdint>
#include <span>

inline constexpr int kQD_First_Register = 3201;
inline constexpr int kQD_Register_Count = 125;  // registers 3201 to 3325
inline constexpr int kQD_Ack_Register = 3269;
inline constexpr int kModbus_Host_Bytes = 32;
inline constexpr int kModbus_Host_Max_Chars = 15;  // a dotted IPv4 address

// Text of `register_count` registers from element `first_register` (counted from 1): two characters
// a register, low byte first, ending at the first zero byte; bytes are Windows-1252. Elements
// outside the image end the text as a zero byte would.
QString Registers_To_Text(std::span<const int16_t> registers, int first_register, int register_count);

// The register's 16 bits as an unsigned number, 0 to 65535.
int32_t Register_To_Unsigned(int16_t value);
// The low 16 bits of `number` as a register value (defined for 0 to 65535).
int16_t Unsigned_To_Register(int32_t number);

// The host buffer: zero-filled, then the text as 16-bit characters, low byte first. 1 (buffer left
// zero) when the text has more than 15 characters or the buffer is smaller than 32 bytes.
int Text_To_Wide_Bytes(const QString& text, std::span<uint8_t> buffer);
// The host text of a buffer: characters up to the first zero character or the buffer's end.
QString Wide_Bytes_To_Text(std::span<const uint8_t> buffer);

// Register i (from 1) = byte 2i-1 + 256 x byte 2i, as signed. 1 (nothing converted) when either
// side is too small for `register_count`.
int Bytes_To_Registers(std::span<const uint8_t> bytes, std::span<int16_t> registers, int register_count);
// The inverse, low byte first; the byte buffer is zero-filled first. 1 when either side is too small.
int Registers_To_Bytes(std::span<const int16_t> registers, std::span<uint8_t> bytes, int register_count);

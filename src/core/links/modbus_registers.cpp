/*
 * Packs and unpacks the register image little-endian, two bytes a register. Text leaves through
 * code-page characters and host names as 16-bit units. The byte/register copies check both spans
 * before writing, and return 0 on success or 1 on refusal.
 */
#include "core/links/modbus_registers.h"

#include <algorithm>

#include "core/common/code_page.h"

QString Registers_To_Text(std::span<const int16_t> registers, int first_register, int register_count) {
    QString text;
    // k is 64-bit, so first_register + register_count cannot overflow int.
    for (int64_t k = first_register; k < int64_t{first_register} + register_count; ++k) {
        // Element k is registers[k - 1]; an index outside the image stops the text rather than
        // being skipped.
        if (k < 1 || k > static_cast<int64_t>(registers.size())) break;
        const auto bits = static_cast<uint16_t>(registers[k - 1]);
        const auto low = static_cast<unsigned char>(bits & 0xFF);
        // 0x4241 gives "AB"; 0x0041 gives "A" and ends the text.
        if (low == 0) break;
        text.append(QChar(Ansi_Char(low)));
        const auto high = static_cast<unsigned char>(bits >> 8);
        if (high == 0) break;
        text.append(QChar(Ansi_Char(high)));
    }
    return text;
}

// -1 gives 65535.
int32_t Register_To_Unsigned(int16_t value) { return static_cast<uint16_t>(value); }

// 65535 and -1 both give the register value -1.
int16_t Unsigned_To_Register(int32_t number) { return static_cast<int16_t>(static_cast<uint16_t>(number)); }

int Text_To_Wide_Bytes(const QString& text, std::span<uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    // The buffer is zeroed before this check, so a refused call leaves it zero. 15 characters fill
    // 30 bytes, which leaves at least one zero character in a 32-byte buffer.
    if (buffer.size() < kModbus_Host_Bytes || text.size() > kModbus_Host_Max_Chars) return 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        buffer[2 * i] = static_cast<uint8_t>(c & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    return 0;
}

QString Wide_Bytes_To_Text(std::span<const uint8_t> buffer) {
    QString text;
    // An odd trailing byte is ignored.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
        const auto c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
        if (c == 0) break;
        text.append(QChar(c));
    }
    return text;
}

int Bytes_To_Registers(std::span<const uint8_t> bytes, std::span<int16_t> registers, int register_count) {
    if (register_count < 0 || static_cast<size_t>(register_count) > registers.size() ||
        2 * static_cast<size_t>(register_count) > bytes.size())
        return 1;
    for (int i = 0; i < register_count; ++i)
        registers[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return 0;
}

int Registers_To_Bytes(std::span<const int16_t> registers, std::span<uint8_t> bytes, int register_count) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    if (register_count < 0 || static_cast<size_t>(register_count) > registers.size() ||
        2 * static_cast<size_t>(register_count) > bytes.size())
        return 1;
    for (int i = 0; i < register_count; ++i) {
        const auto bits = static_cast<uint16_t>(registers[i]);
        bytes[2 * i] = static_cast<uint8_t>(bits & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
    }
    return 0;
}

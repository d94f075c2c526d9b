/*
 * Packs and unpacks the link parameter record into the first 58 bytes of the driver's channel
 * block as little-endian fields at 1-based byte positions. Each put and get goes through
 * Field_Offset: a field that would cross the end of the buffer is skipped on write and reads as
 * zero or empty. Pack and unpack use the same positions, so a record comes back unchanged, except
 * for its text. That text loses everything from its first blank and is padded with blanks to 16
 * characters.
 */
#include "core/links/pcd_channel.h"

#include "core/common/code_page.h"

PCD_Channel_Block PCD_Channel{};
PCD_Params_Record PCD_Link_Params;

namespace {

constexpr int kText_Bytes = 16;

// Offset of a field of `size` bytes at 1-based `position`, or -1 when it does not fit.
qsizetype Field_Offset(size_t buffer_size, int position, int size) {
    if (position < 1) return -1;
    const size_t offset = static_cast<size_t>(position) - 1;
    // Computed in size_t. Position 699 with size 4 in a 700-byte block gives 698 + 4 = 702 > 700,
    // so -1; position 697 gives 696 + 4 = 700, which fits.
    if (offset + static_cast<size_t>(size) > buffer_size) return -1;
    return static_cast<qsizetype>(offset);
}

}  // namespace

void Put_Buffer_Long(int32_t value, std::span<uint8_t> buffer, int position) {
    const qsizetype at = Field_Offset(buffer.size(), position, 4);
    if (at < 0) return;
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void Put_Buffer_Integer(int16_t value, std::span<uint8_t> buffer, int position) {
    const qsizetype at = Field_Offset(buffer.size(), position, 2);
    if (at < 0) return;
    const auto bits = static_cast<uint16_t>(value);
    buffer[at] = static_cast<uint8_t>(bits);
    buffer[at + 1] = static_cast<uint8_t>(bits >> 8);
}

void Put_Buffer_Text16(const QString& text, std::span<uint8_t> buffer, int position) {
    QString cut = text;
    const qsizetype blank = cut.indexOf(u' ');
    // "AB CD" keeps "AB". The cut at the blank comes before the 15-character limit.
    if (blank >= 0) cut.truncate(blank);
    const QByteArray bytes = To_Ansi(cut.left(kText_Bytes - 1));
    // The closing zero is counted in the fitted size, so the text is written whole with its zero,
    // or not at all.
    const qsizetype at = Field_Offset(buffer.size(), position, static_cast<int>(bytes.size()) + 1);
    if (at < 0) return;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        buffer[at + i] = static_cast<uint8_t>(bytes[i]);
    buffer[at + bytes.size()] = 0;
}

void Get_Buffer_Long(std::span<const uint8_t> buffer, int position, int32_t& value) {
    const qsizetype at = Field_Offset(buffer.size(), position, 4);
    uint32_t bits = 0;
    if (at >= 0)
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(buffer[at + i]) << (8 * i);
    value = static_cast<int32_t>(bits);
}

void Get_Buffer_Integer(std::span<const uint8_t> buffer, int position, int16_t& value) {
    const qsizetype at = Field_Offset(buffer.size(), position, 2);
    uint16_t bits = 0;
    if (at >= 0) bits = static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8));
    value = static_cast<int16_t>(bits);
}

void Get_Buffer_Text16(std::span<const uint8_t> buffer, int position, QString& text) {
    QByteArray bytes;
    const qsizetype at = Field_Offset(buffer.size(), position, 1);
    if (at >= 0) {
        // Stops at a zero byte, after 16 bytes, or at the buffer's end. A field with no zero byte
        // therefore gives 16 characters.
        for (qsizetype i = at; i < at + kText_Bytes && i < static_cast<qsizetype>(buffer.size()); ++i) {
            if (buffer[i] == 0) break;
            bytes.append(static_cast<char>(buffer[i]));
        }
    }
    text = From_Ansi(bytes);
}

void Pack_PCD_Link_Params(const PCD_Params_Record& params, PCD_Channel_Block& channel) {
    std::span<uint8_t> block(channel);
    Put_Buffer_Long(params.Port_Index, block, 1);
    Put_Buffer_Long(params.Constant_1, block, 5);
    Put_Buffer_Long(params.Station, block, 9);
    Put_Buffer_Long(params.Baud_Index, block, 13);
    Put_Buffer_Text16(params.Text_17, block, 17);
    Put_Buffer_Integer(params.Value_33, block, 33);
    Put_Buffer_Long(params.Value_35, block, 35);
    Put_Buffer_Long(params.Value_39, block, 39);
    Put_Buffer_Long(params.Value_43, block, 43);
    Put_Buffer_Long(params.Value_47, block, 47);
    Put_Buffer_Long(params.Value_51, block, 51);
    // Copied raw to offsets 54 to 57, which are byte positions 55 to 58, without the field
    // helpers.
    for (int i = 0; i < 4; ++i)
        channel[54 + i] = params.Bytes_55[i];
}

void Unpack_PCD_Link_Params(const PCD_Channel_Block& channel, PCD_Params_Record& params) {
    std::span<const uint8_t> block(channel);
    Get_Buffer_Long(block, 1, params.Port_Index);
    Get_Buffer_Long(block, 5, params.Constant_1);
    Get_Buffer_Long(block, 9, params.Station);
    Get_Buffer_Long(block, 13, params.Baud_Index);
    Get_Buffer_Text16(block, 17, params.Text_17);
    // Get_Buffer_Text16 yields at most 16 characters, so here the text is only padded: "AB"
    // becomes "AB" plus 14 blanks.
    params.Text_17 = params.Text_17.leftJustified(kText_Bytes, u' ', true);
    Get_Buffer_Integer(block, 33, params.Value_33);
    Get_Buffer_Long(block, 35, params.Value_35);
    Get_Buffer_Long(block, 39, params.Value_39);
    Get_Buffer_Long(block, 43, params.Value_43);
    Get_Buffer_Long(block, 47, params.Value_47);
    Get_Buffer_Long(block, 51, params.Value_51);
    for (int i = 0; i < 4; ++i)
        params.Bytes_55[i] = channel[54 + i];
}

int32_t Channel_Port_Index(const PCD_Channel_Block& channel) {
    int32_t value = 0;
    Get_Buffer_Long(channel, 1, value);
    return value;
}

int32_t Channel_Station(const PCD_Channel_Block& channel) {
    int32_t value = 0;
    Get_Buffer_Long(channel, 9, value);
    return value;
}

void Reset_PCD_Channel() {
    PCD_Channel.fill(0);
    PCD_Link_Params = PCD_Params_Record{};
}

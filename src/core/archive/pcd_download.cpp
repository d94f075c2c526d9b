#include "core/archive/pcd_download.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/archive/download_progress.h"
#include "core/archive/download_result.h"
#include "core/archive/pcd_section.h"
#include "core/links/last_cycle_queries.h"
#include "core/links/link_state.h"
#include "core/links/pcd_channel.h"
#include "core/links/pcd_poll.h"
#include "core/settings/machine_tables.h"
#include "platform/saia_driver.h"

namespace {

constexpr int kReceive_Values = 1000;

// Reads `count` values of data block `block` into the buffer from `first`. A block that delivers
// fewer values leaves zeros after them; one that claims more than asked for is refused.
bool Read_Block(int32_t block, int32_t count, size_t first, std::array<int32_t, kReceive_Values>& receive) {
    receive.fill(0);
    int32_t delivered = count;
    if (PcdRdDB(PCD_Channel, block, delivered, receive) != 0) return false;
    if (delivered < 0 || delivered > count) return false;
    std::copy_n(receive.begin(), delivered, PCD_Download_Buffer.begin() + static_cast<std::ptrdiff_t>(first));
    return true;
}

// R2050 as read, or nothing when the read failed.
std::optional<int32_t> Read_Count_Register() {
    std::array<int32_t, kReceive_Values> receive{};
    if (PcdRdRTC(PCD_Channel, kPcd_Type_Register, kPCD_Count_Register, 1, receive) != 0) return std::nullopt;
    return receive[0];
}

bool Is_Record_Count(int32_t count) { return count >= 0 && count <= kPCD_Max_Values; }

constexpr int kCode_Value = 5;  // the work-order code: values 5 to 7
constexpr int kCode_Values = 3;

// The code of the record in the buffer, or nothing when the record is too short to hold one.
std::optional<QString> Buffer_Code() {
    if (PCD_Download_Buffer.size() < static_cast<size_t>(kCode_Value + kCode_Values)) return std::nullopt;
    return PCD_Registers_To_Text(std::span<const int32_t>(PCD_Download_Buffer).subspan(kCode_Value, kCode_Values));
}

// The record read must be the cycle the live poll showed: a stale reply taken for a block, or the
// store of another station, would file one cycle under another's flag or work order. A record too
// short to hold a result or a code says nothing against it: the section writer deals with it.
bool Record_Agrees(const PCD_Download_Request& request) {
    // No work order, no file: a record that held none when the download was decided on has changed.
    if (request.Code.isEmpty()) return false;
    const int32_t result = PCD_Record_Last_Result(PCD_Download_Buffer);
    if (result != kLast_Result_Unknown && result != (request.Cycle_Ok ? kLast_Result_Ok : kLast_Result_Failed))
        return false;
    const auto code = Buffer_Code();
    return !code || *code == request.Code;
}

// The controller writes its next record over the last one a part at a time, header first or last,
// and its count at one end: a record whose header and count read the same before its first block
// and after its last was not rewritten while its blocks were read, and a header read before the
// download must be the one the first block holds. A record too short to hold a whole header
// compares the values it holds.
std::optional<int> Check_Not_Rewritten(int32_t count, const PCD_Download_Request& request) {
    const size_t held = std::min<size_t>(PCD_Download_Buffer.size(), PCD_Record_Header::kValues);
    const auto Same_Start = [held](const PCD_Record_Header& header) {
        return std::equal(header.Values.begin(), header.Values.begin() + static_cast<std::ptrdiff_t>(held),
                          PCD_Download_Buffer.begin());
    };
    if (request.Header && !Same_Start(*request.Header)) return Download_Out_Of_Step;
    const auto header = Read_PCD_Record_Header();
    if (!header) return Download_Link_Fault;
    const auto again = Read_Count_Register();
    if (!again) return Download_Link_Fault;
    if (*again != count || !Same_Start(*header)) return Download_Out_Of_Step;
    if (request.Header && held == PCD_Record_Header::kValues && *header != *request.Header) return Download_Out_Of_Step;
    return std::nullopt;
}

// Only the live code read in this poll vouches for a record at once; a record that names another
// work order, or any record while the live code is blank, must read the same twice.
bool Needs_Second_Read(int16_t machine) {
    const QString& live = Sterilizers[machine].Codice_Commessa;
    return live.isEmpty() || Buffer_Code().value_or(live) != live;
}

}  // namespace

std::optional<int32_t> Read_PCD_Record_Count() {
    const auto count = Read_Count_Register();
    if (!count || !Is_Record_Count(*count)) return std::nullopt;
    return count;
}

int32_t PCD_Record_Blocks(int32_t count) { return (count + kPCD_Block_Values - 1) / kPCD_Block_Values; }

bool Read_PCD_Record(int32_t count, Progress_Window* window) {
    std::array<int32_t, kReceive_Values> receive{};
    PCD_Download_Buffer.assign(static_cast<size_t>(std::max(count, 0)), 0);
    for (int32_t b = 0; b < PCD_Record_Blocks(count); ++b) {
        const int32_t values = std::min(kPCD_Block_Values, count - b * kPCD_Block_Values);
        if (!Read_Block(kPCD_First_Data_Block + b, values, static_cast<size_t>(kPCD_Block_Values) * b, receive))
            return false;
        if (window) window->Step();
    }
    return true;
}

QString PCD_Record_Header::Code() const {
    return PCD_Registers_To_Text(std::span<const int32_t>(Values).subspan(kCode_Value, kCode_Values));
}

QString PCD_Record_Header::Start_Text() const {
    const auto Pairs = [](int32_t value) {
        const QString digits = QString::number(value).rightJustified(6, u'0');
        return QStringList{digits.mid(digits.size() - 6, 2), digits.mid(digits.size() - 4, 2), digits.right(2)};
    };
    return Pairs(Values[3]).join(u'/') + u' ' + Pairs(Values[4]).join(u':');
}

QString PCD_Record_Header::Memory_Text() const {
    QStringList fields;
    for (const int32_t value : Values) fields << QString::number(value);
    return fields.join(u' ');
}

std::optional<PCD_Record_Header> PCD_Record_Header::From_Memory_Text(const QString& text) {
    const QStringList fields = text.split(u' ');
    if (fields.size() != kValues) return std::nullopt;
    PCD_Record_Header header;
    for (int i = 0; i < kValues; ++i) {
        bool ok = false;
        header.Values[static_cast<size_t>(i)] = fields[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return header;
}

std::optional<PCD_Record_Header> Read_PCD_Record_Header() {
    std::array<int32_t, kReceive_Values> receive{};
    int32_t count = PCD_Record_Header::kValues;
    if (PcdRdDB(PCD_Channel, kPCD_First_Data_Block, count, receive) != 0 || count != PCD_Record_Header::kValues)
        return std::nullopt;
    PCD_Record_Header header;
    std::copy_n(receive.begin(), PCD_Record_Header::kValues, header.Values.begin());
    return header;
}

int Download_PCD_Cycle(int16_t machine, const PCD_Download_Request& request) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return Download_Failed;
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);

    const auto count = Read_Count_Register();
    if (!count) return Download_Link_Fault;
    if (!Is_Record_Count(*count)) return Download_Failed;
    if (*count == 0) return Pcd_Line_In_Step_Since(mark) ? Download_Nothing_Stored : Download_Out_Of_Step;
    {
        auto window = Open_Download_Progress(345, PCD_Record_Blocks(*count));
        if (!Read_PCD_Record(*count, window.get())) return Download_Link_Fault;
    }
    if (request.Read_Twice || Needs_Second_Read(machine)) {
        const std::vector<int32_t> first = PCD_Download_Buffer;
        const auto again = Read_Count_Register();
        if (!again) return Download_Link_Fault;
        if (*again != *count) return Download_Out_Of_Step;
        if (!Read_PCD_Record(*count, nullptr)) return Download_Link_Fault;
        if (PCD_Download_Buffer != first) return Download_Out_Of_Step;
    }
    if (const auto torn = Check_Not_Rewritten(*count, request)) return *torn;
    if (!Pcd_Line_In_Step_Since(mark) || !Record_Agrees(request)) return Download_Out_Of_Step;
    if (request.Stored && *request.Stored == PCD_Download_Buffer) return Download_Already_Stored;

    auto window = Open_Download_Progress(346, 1);
    const int result = Save_PCD_Cycle(request.Code, request.Cycle_Ok);
    window->Step();
    return result;
}

int Download_PCD_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return Download_Failed;
    return Download_PCD_Cycle(machine, {cycle_ok, Sterilizers[machine].Codice_Commessa, nullptr});
}

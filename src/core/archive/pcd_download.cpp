#include "core/archive/pcd_download.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <span>

#include "core/archive/download_progress.h"
#include "core/archive/download_result.h"
#include "core/archive/pcd_section.h"
#include "core/common/trace_log.h"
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

// The last block of a record of `count` values as read into `values`.
std::vector<int32_t> Last_Block_Of(std::span<const int32_t> values, int32_t count) {
    if (count <= 0) return {};
    const auto first = static_cast<size_t>(PCD_Record_Blocks(count) - 1) * kPCD_Block_Values;
    if (first >= values.size()) return {};
    return {values.begin() + static_cast<std::ptrdiff_t>(first), values.end()};
}

// The last block of a record of `count` values, read from the controller; empty for a count that
// is 0 or no valid record.
std::optional<std::vector<int32_t>> Read_Last_Block(int32_t count) {
    if (count <= 0 || !Is_Record_Count(count)) return std::vector<int32_t>{};
    const int32_t block = PCD_Record_Blocks(count) - 1;
    const int32_t values = count - block * kPCD_Block_Values;
    std::array<int32_t, kReceive_Values> receive{};
    int32_t delivered = values;
    if (PcdRdDB(PCD_Channel, kPCD_First_Data_Block + block, delivered, receive) != 0) return std::nullopt;
    if (delivered < 0 || delivered > values) return std::nullopt;
    // As a block read into the buffer leaves it: zeros after what was delivered.
    std::fill(receive.begin() + delivered, receive.end(), 0);
    return std::vector<int32_t>(receive.begin(), receive.begin() + values);
}

// The controller writes its next record over the last one a part at a time, header first or last,
// and its count at one end: a record whose header, count and last block read the same before its
// first block and after its last was not rewritten at its ends while its blocks were read, and a
// header read before the download must be the one the first block holds. A record too short to
// hold a whole header compares the values it holds.
std::optional<int> Check_Not_Rewritten(int32_t count, const PCD_Download_Request& request) {
    const size_t held = std::min<size_t>(PCD_Download_Buffer.size(), PCD_Record_Header::kValues);
    const auto Same_Start = [held](const PCD_Record_Header& header) {
        return std::equal(header.Values.begin(), header.Values.begin() + static_cast<std::ptrdiff_t>(held),
                          PCD_Download_Buffer.begin());
    };
    if (request.Header && !Same_Start(*request.Header)) return Download_Out_Of_Step;
    const auto again = Read_PCD_Record_Ends();
    if (!again) return Download_Link_Fault;
    if (again->Count != count || !Same_Start(again->Header) ||
        again->Last_Block != Last_Block_Of(PCD_Download_Buffer, count))
        return Download_Out_Of_Step;
    return std::nullopt;
}

std::optional<QDateTime> Record_Date_Time(int32_t date, int32_t time) {
    if (date < 0 || time < 0) return std::nullopt;
    const QDate day(2000 + date % 100, date / 100 % 100, date / 10000);
    const QTime clock(time / 10000, time / 100 % 100, time % 100);
    if (!day.isValid() || !clock.isValid()) return std::nullopt;
    return QDateTime(day, clock, Qt::UTC);
}

// The end-of-cycle record: its data the end date (DDMMYY), its next value \ 100 the end time.
constexpr int32_t kEnd_Record_Type = 2;

// Visits the place of each of the record's trace records, walking them from the header on.
template <typename Visit>
void For_Each_Record(std::span<const int32_t> values, Visit visit) {
    for (size_t i = kPCD_Header_Values; i < values.size(); i += static_cast<size_t>(PCD_Record_Values(values[i])))
        visit(i);
}

PCD_Record_Header Buffer_Header() {
    PCD_Record_Header header;
    std::copy_n(PCD_Download_Buffer.begin(), std::min<size_t>(PCD_Download_Buffer.size(), PCD_Record_Header::kValues),
                header.Values.begin());
    return header;
}

// A record whose dates do not show it one cycle is stored only on the caller's proof (it reads as
// values read whole earlier) or the operator's word: a record the controller is writing changes as
// it goes on, a clock set back during the cycle does not. Its end, and so the result it holds, may
// still be the last cycle's: this is decided before the result is compared.
bool Dates_Allow(const PCD_Download_Request& request) {
    if (PCD_Dates_Show_One_Cycle(PCD_Download_Buffer) || request.Operator_Asked) return true;
    if (request.Proven_As_It_Reads && *request.Proven_As_It_Reads == PCD_Download_Buffer) return true;
    if (request.Dates_Unproven) *request.Dates_Unproven = true;
    return false;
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

std::optional<PCD_Record_Ends> Read_PCD_Record_Ends() {
    const auto header = Read_PCD_Record_Header();
    if (!header) return std::nullopt;
    const auto count = Read_Count_Register();
    if (!count) return std::nullopt;
    auto last = Read_Last_Block(*count);
    if (!last) return std::nullopt;
    return PCD_Record_Ends{*header, *count, std::move(*last)};
}

std::optional<int32_t> Read_PCD_Record_Count_Twice(const PCD_Record_Header& header) {
    const auto count = Read_PCD_Record_Count();
    if (!count) return std::nullopt;
    auto last = Read_Last_Block(*count);
    if (!last) return std::nullopt;
    const auto again = Read_PCD_Record_Ends();
    if (!again || *again != PCD_Record_Ends{header, *count, std::move(*last)}) return std::nullopt;
    return count;
}

int Download_PCD_Cycle(int16_t machine, const PCD_Download_Request& request) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return Download_Failed;
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);

    const auto count = Read_Count_Register();
    if (!count) return Download_Link_Fault;
    if (!Is_Record_Count(*count)) return Download_Failed;
    if (*count == 0) {
        // An empty store is acknowledged unstored: it must read empty twice, under the same header.
        const auto again = Read_PCD_Record_Ends();
        if (!again) return Download_Link_Fault;
        if (again->Count != 0 || (request.Header && again->Header != *request.Header)) return Download_Out_Of_Step;
        return Pcd_Line_In_Step_Since(mark) ? Download_Nothing_Stored : Download_Out_Of_Step;
    }
    {
        auto window = Open_Download_Progress(345, PCD_Record_Blocks(*count));
        if (!Read_PCD_Record(*count, window.get())) return Download_Link_Fault;
    }
    if (request.Read_Twice || request.Operator_Asked || Needs_Second_Read(machine)) {
        const std::vector<int32_t> first = PCD_Download_Buffer;
        const auto again = Read_Count_Register();
        if (!again) return Download_Link_Fault;
        if (*again != *count) return Download_Out_Of_Step;
        if (!Read_PCD_Record(*count, nullptr)) return Download_Link_Fault;
        if (PCD_Download_Buffer != first) return Download_Out_Of_Step;
    }
    if (const auto torn = Check_Not_Rewritten(*count, request)) return *torn;
    if (!Pcd_Line_In_Step_Since(mark)) return Download_Out_Of_Step;
    const QString what = Sterilizers[machine].Name + QStringLiteral(": the record of ") + Buffer_Header().Start_Text();
    if (!Dates_Allow(request)) {
        TraceLog(what + QStringLiteral(" has no end, or one before its start: not stored"));
        return Download_Out_Of_Step;
    }
    if (!Record_Agrees(request)) return Download_Out_Of_Step;
    if (!PCD_Dates_Show_One_Cycle(PCD_Download_Buffer))
        TraceLog_Always(what + (request.Operator_Asked
                                    ? QStringLiteral(" has no end, or one before its start: stored as it reads, as "
                                                     "the operator asked")
                                    : QStringLiteral(" has no end, or one before its start, and read the same a "
                                                     "minute apart: stored as it reads")));

    auto window = Open_Download_Progress(346, 1);
    const int result = Save_PCD_Cycle(request.Code, request.Cycle_Ok);
    window->Step();
    return result;
}

int Download_PCD_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return Download_Failed;
    return Download_PCD_Cycle(machine, {cycle_ok, Sterilizers[machine].Codice_Commessa, nullptr});
}

bool PCD_Dates_Show_One_Cycle(std::span<const int32_t> values) {
    if (values.size() <= 4) return false;
    const auto start = Record_Date_Time(values[3], values[4]);
    if (!start) return false;
    bool ended = false, before_start = false;
    For_Each_Record(values, [&](size_t i) {
        if (values[i] % 100 != kEnd_Record_Type || i + 1 >= values.size()) return;
        const auto end = Record_Date_Time(values[i] / 100, values[i + 1] / 100);
        if (!end || *end < *start) before_start = true;
        ended = true;
    });
    return ended && !before_start;
}

std::optional<size_t> PCD_Last_End_Place(std::span<const int32_t> values) {
    std::optional<size_t> place;
    For_Each_Record(values, [&](size_t i) {
        if (values[i] % 100 == kEnd_Record_Type && i + 1 < values.size()) place = i;
    });
    return place;
}


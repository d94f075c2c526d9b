#pragma once
// The download of a PCD sterilizer's last cycle over the Saia link: the number of values in
// register R2050, then the values, 96 a data block from DB 4100, into PCD_Download_Buffer; then
// section 050 into the work order's file. Everything is read before anything is written.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Progress_Window;

inline constexpr int32_t kPCD_Count_Register = 2050;
inline constexpr int32_t kPCD_First_Data_Block = 4100;
inline constexpr int32_t kPCD_Block_Values = 96;
// The most values a cycle record holds: 341 full blocks and a last one of 95.
inline constexpr int32_t kPCD_Max_Values = 341 * kPCD_Block_Values + kPCD_Block_Values - 1;

// With the station packed into PCD_Channel: the number of values of the controller's last cycle
// record (R2050), 0 when it holds none; nothing when the read fails or the count is no valid record.
std::optional<int32_t> Read_PCD_Record_Count();

// Number of data blocks that hold `count` values.
int32_t PCD_Record_Blocks(int32_t count);

// Reads `count` values from DB 4100 on into PCD_Download_Buffer, stepping `window` (if any) after each
// block; false when a read fails or a block claims more values than asked for.
bool Read_PCD_Record(int32_t count, Progress_Window* window);

// What tells one cycle record from the next, as its first values give it (DB 4100, values 0 to 7):
// the factory number, the station address, the start date and time and the work-order code.
struct PCD_Record_Header {
    static constexpr int kValues = 8;
    std::array<int32_t, kValues> Values{};

    QString Code() const;
    // The start date and time as a person reads them: "dd/mm/yy hh:mm:ss".
    QString Start_Text() const;
    // The values as kept across a restart, and back; nothing when the text is not such a header.
    QString Memory_Text() const;
    static std::optional<PCD_Record_Header> From_Memory_Text(const QString& text);
    bool operator==(const PCD_Record_Header&) const = default;
};

// The header of the controller's record of its last cycle, read with the station packed into
// PCD_Channel; nothing when the read fails.
std::optional<PCD_Record_Header> Read_PCD_Record_Header();

// The parts of the controller's record that show a rewrite under way: its header, its count
// (R2050) and its last data block.
struct PCD_Record_Ends {
    PCD_Record_Header Header;
    int32_t Count = 0;
    std::vector<int32_t> Last_Block;
    bool operator==(const PCD_Record_Ends&) const = default;
};

// With the station packed into PCD_Channel: the record's header, then its count, then its last
// block as that count gives it (none for a count that is 0 or no valid record); nothing when a
// read fails.
std::optional<PCD_Record_Ends> Read_PCD_Record_Ends();

// A record given up unread (it holds no work-order code) rests on two reads as a download does:
// with the station packed, its count, last block and header again, after `header` was read. The
// count when both reads agree; nothing when a read failed, the count is no valid record, or the
// two reads differ (the controller may be writing its next record: read again at the next poll).
std::optional<int32_t> Read_PCD_Record_Count_Twice(const PCD_Record_Header& header);

// What a download is to store and check against.
struct PCD_Download_Request {
    bool Cycle_Ok = true;  // the controller reported the cycle finished OK
    QString Code;          // the work order whose file takes the cycle
    // The record's header as read before the download, when it was.
    const PCD_Record_Header* Header = nullptr;
    // The controller may be writing its next record over this one (it was found stale): the
    // record is read whole twice and stored only when both reads agree.
    bool Read_Twice = false;
    // A record whose dates do not show it one cycle is stored as it reads only when it reads as
    // these values (read whole earlier, with the proof the caller asks for), or when the operator
    // asked for it (then it is read whole twice, and stored when both reads agree).
    const std::vector<int32_t>* Proven_As_It_Reads = nullptr;
    bool Operator_Asked = false;
    // Set when the download ended on such a record (its values left in PCD_Download_Buffer).
    bool* Dates_Unproven = nullptr;
};

// Whether a record's dates show it one cycle: it holds an end-of-cycle record, and none lies
// before the start its header gives (values 3 and 4). A record the controller is writing over the
// last one shows the last cycle's end under the new header, or no end yet; dates that are no date
// show nothing.
bool PCD_Dates_Show_One_Cycle(std::span<const int32_t> values);

// Where the last end-of-cycle record of `values` lies, if it holds one.
std::optional<size_t> PCD_Last_End_Place(std::span<const int32_t> values);

// Downloads the last cycle of sterilizer `machine` (1-based) into the file of `request.Code`.
// Returns a Download_Result: Download_Stored when the section was appended; Download_Nothing_Stored
// when R2050 reads 0 twice (with the header, when given, the same); Download_Already_Stored when
// the file already holds the record; Download_Link_Fault when a driver
// read failed; Download_Out_Of_Step, with nothing written, when the line was out of step during the
// reads or the record disagrees with what the live poll showed (the result of its end-of-cycle
// record is not the one reported, or its work-order code is not `request.Code`, or that is empty);
// Download_Failed when the count is no valid record (below 0 or beyond the most a record holds),
// or the section was not appended (the operator has been told).
// A record whose code is not the machine's live Codice_Commessa, or read while that is blank, is
// read whole twice and stored only when both reads agree. A record the controller rewrote while it
// was read is never stored: its header (values 0 to 7; `request.Header` too, when given), count
// and last block must read the same after the last block as before, else Download_Out_Of_Step. A
// record whose dates do not show it one cycle gives Download_Out_Of_Step with its values kept
// (and `Dates_Unproven` set), unless it reads as `Proven_As_It_Reads` or the operator asked:
// then it is stored as it reads (logged). Shows no message of its own.
int Download_PCD_Cycle(int16_t machine, const PCD_Download_Request& request);

// The same, into the file of the machine's Codice_Commessa, with no record stored before.
int Download_PCD_Cycle(int16_t machine, bool cycle_ok);


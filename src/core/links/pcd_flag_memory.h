#pragma once
// What the program keeps across restarts of the records a PCD sterilizer's finished flags were
// handled for: one record per flag (F902, F903), so that handling one flag's cycle never erases
// what is known of the other's, and the marks of the last record read whole under either flag,
// which tell a rewrite of the controller's one record still under way.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/archive/pcd_download.h"

// The phases of a flag's record, in the order they are recorded.
inline constexpr char kPCD_Phase_Storing[] = "being stored";     // named before its store began
inline constexpr char kPCD_Phase_Handled[] = "handled";          // dealt with; no byte of its reset left
inline constexpr char kPCD_Phase_Reset_Begun[] = "reset begun";  // the reset is being written
inline constexpr char kPCD_Phase_Answered[] = "reset answered";
inline constexpr char kPCD_Phase_Unanswered[] = "reset not answered";

// What a record read whole leaves of itself: enough to tell, after a restart too, whether it still
// stands in a record read later at the same places.
struct PCD_Record_Marks {
    int32_t Count = 0;
    // Its last end-of-cycle record: where it lies and its values, none when it has none.
    int32_t End_Place = -1;
    std::vector<int32_t> End_Values;
    // One character per value, a hash of it.
    QString Marks;

    static PCD_Record_Marks Of(std::span<const int32_t> values);
    // Whether this record still stands in `values` (a record of values.size() values): its end
    // record value for value at the same place, or its values at every place of that record's last
    // block.
    bool Stands_In(std::span<const int32_t> values) const;
    bool operator==(const PCD_Record_Marks&) const = default;
};

// One flag's handled record.
struct PCD_Flag_Record {
    PCD_Record_Header Header;
    QString End;    // how its cycle ended
    QString Phase;  // how far its acknowledgement got
    int32_t Count = -1;  // -1 unknown
    QString Digest;      // of its values, when it was read whole
    bool Clear_Seen = false;  // its flag read clear since its reset
    int64_t Order = 0;        // the later of the machine's two records has the higher number
    // The last record read whole from the machine when this one was handled: itself when it was.
    std::optional<PCD_Record_Marks> Marks;

    bool Has(const char* phase) const { return Phase == QLatin1String(phase); }
};

// What tells two reads of a whole record apart.
QString PCD_Values_Digest(std::span<const int32_t> values);

// The machine's records, F902's first, as recorded (an earlier version's single record is the
// record of the flag it names).
std::array<std::optional<PCD_Flag_Record>, 2> Recall_PCD_Flag_Records(const QString& machine_key);

// Records the flag's record in one write (the first also forgets an earlier version's record);
// true once it is on disk.
bool Remember_PCD_Flag_Record(const QString& machine_key, int16_t flag, const PCD_Flag_Record& record);

// The slot of a finished flag: 0 for F902, 1 for F903.
int PCD_Flag_Slot(int16_t flag);

/*
 * Keeps, per machine, a record that a download met whose dates do not show one cycle, and decides
 * when it may be stored. PCD_Rewrite_Met logs each whole read and restarts the wait whenever the
 * values differ. Between whole reads, PCD_Rewrite_Waits limits the poll to the ends, which
 * PCD_Rewrite_Ends_Unchanged compares. PCD_Rewrite_Proof releases the values once they have held
 * for a minute with the previous record absent, and PCD_Rewrite_Ended drops the entry.
 */
#include "core/links/pcd_rewrite_wait.h"

#include <algorithm>
#include <map>

#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_state.h"
#include "core/links/pcd_handshake.h"
#include "core/settings/machine_tables.h"

namespace {

constexpr qint64 kWhole_Read_Ms = 60'000;
constexpr double kRewrite_Text = 692;

// Empty Values means the entry stands but the next poll must read whole; the map entry alone keeps
// PCD_Rewrite_Under_Way true.
struct Waiting_Record {
    std::vector<int32_t> Values;
    PCD_Record_Ends Ends;
    qint64 First_Read = 0;  // the first whole read that gave these values
    qint64 Last_Read = 0;
    bool Previous_Stands = false;
    bool Told = false;
};
std::map<int16_t, Waiting_Record> waits;

// The header takes at most the first kValues values, the rest left default; the last block runs
// from the last block boundary to the end, so it may be partial, and an empty record leaves it
// empty.
PCD_Record_Ends Ends_Of(const std::vector<int32_t>& values) {
    PCD_Record_Ends ends;
    std::copy_n(values.begin(), std::min<size_t>(values.size(), PCD_Record_Header::kValues), ends.Header.Values.begin());
    ends.Count = static_cast<int32_t>(values.size());
    if (ends.Count > 0) {
        const auto first = static_cast<std::ptrdiff_t>(PCD_Record_Blocks(ends.Count) - 1) * kPCD_Block_Values;
        ends.Last_Block.assign(values.begin() + first, values.end());
    }
    return ends;
}

}  // namespace

bool PCD_Rewrite_Waits(int16_t machine, qint64 now_ms) {
    const auto found = waits.find(machine);
    // Measured from Last_Read, so each whole read pushes the next one back: reads at 0 and 60,000
    // hold the poll to the ends until 120,000.
    return found != waits.end() && !found->second.Values.empty() && now_ms < found->second.Last_Read + kWhole_Read_Ms;
}

bool PCD_Rewrite_Under_Way(int16_t machine) { return waits.contains(machine); }

bool PCD_Rewrite_Ends_Unchanged(int16_t machine, const PCD_Record_Ends& ends) {
    const auto found = waits.find(machine);
    if (found == waits.end()) return false;
    if (found->second.Ends == ends) return true;
    TraceLog(Sterilizers[machine].Name + QStringLiteral(": the record of ") + ends.Header.Start_Text() +
             QStringLiteral(" changed while it waited: read whole again"));
    // The rule starts again; the record is still one the controller may be writing.
    found->second = Waiting_Record{};
    return false;
}

const std::vector<int32_t>* PCD_Rewrite_Proof(int16_t machine, qint64 now_ms) {
    const auto found = waits.find(machine);
    if (found == waits.end() || found->second.Values.empty()) return nullptr;
    const Waiting_Record& wait = found->second;
    // Measured from First_Read, which Met keeps while values agree: a first read at 0 and an
    // identical one at 60,000 give proof.
    if (wait.Previous_Stands || now_ms - wait.First_Read < kWhole_Read_Ms) return nullptr;
    return &wait.Values;
}

void PCD_Rewrite_Met(int16_t machine, int16_t flag, const PCD_Record_Marks* previous, qint64 now_ms) {
    Waiting_Record& wait = waits[machine];
    const QString& name = Sterilizers[machine].Name;
    // A new wait restarts both times and decides afresh whether the previous record stands in the
    // new values.
    if (wait.Values.empty() || wait.Values != PCD_Download_Buffer) {
        wait = Waiting_Record{PCD_Download_Buffer, Ends_Of(PCD_Download_Buffer), now_ms, now_ms,
                              previous && previous->Stands_In(PCD_Download_Buffer), false};
        TraceLog(name + QStringLiteral(": the record of ") + wait.Ends.Header.Start_Text() +
                 (wait.Previous_Stands
                      ? QStringLiteral(" still holds the previous record's end or last values: a rewrite under way, "
                                       "read again each minute")
                      : QStringLiteral(" does not show one cycle: stored as it reads if it reads the same in a minute")));
    }
    wait.Last_Read = now_ms;
    // The notice is given only for a rewrite under way, only once, and only after ten minutes
    // since the first read of these values.
    if (!wait.Previous_Stands || wait.Told || now_ms - wait.First_Read < kPCD_Stale_Bound_Ms) return;
    wait.Told = true;
    Tell_Operator(Get_Text(kRewrite_Text).arg(name, QStringLiteral("F%1").arg(flag), wait.Ends.Header.Start_Text()),
                  Icon_Exclamation);
}

void PCD_Rewrite_Ended(int16_t machine) { waits.erase(machine); }

void Reset_PCD_Rewrite_Waits() { waits.clear(); }

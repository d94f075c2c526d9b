/*
 * Implements the hidden download commands. Each checks the machine index and whether the machine
 * can be asked, then asks the operator. It then queries how the last cycle ended and sets the
 * matching download request on the machine's record. The query is one replaceable function object;
 * while it is empty, the real sterilizer or washer query answers.
 */
#include "core/views/download_requests.h"

#include <algorithm>

#include "core/common/numbers.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/links/last_cycle_queries.h"
#include "core/links/link_busy.h"
#include "core/settings/machine_tables.h"

namespace {

// A function-local static, so the query object exists before any Set_Last_Result_Query call and
// every caller sees the same one.
Last_Result_Query& Query() {
    static Last_Result_Query query;
    return query;
}

int32_t Last_Result(char family, int16_t machine) {
    if (Query()) return Query()(family, machine);
    return family == 'S' ? Get_Sterilizer_Last_Result(machine) : Get_Washer_Last_Result(machine);
}

// Index 0 is never valid. The upper bound is the family's count capped at kMax_Machines, so a
// count above that limit still stops at kMax_Machines.
bool Valid(int16_t machine, int16_t count) { return machine >= 1 && machine <= std::min<int>(count, kMax_Machines); }

template <typename Record>
Download_Request_Outcome Serve(Record& record, int32_t result) {
    // Both requests are cleared before the switch. An unknown, running or unlisted result
    // therefore leaves neither request set.
    record.Download_Ok_Request = false;
    record.Download_Failed_Request = false;
    switch (result) {
        case kLast_Result_Unknown:
            Show_Message(QStringLiteral("Unable to retrieve cycle result !"), Icon_Critical);
            return Download_Request_Outcome::Unknown;
        case kLast_Result_Running:
            Show_Message(QStringLiteral("Cycle is running. Download not possible !"), Icon_Critical);
            return Download_Request_Outcome::Running;
        case kLast_Result_Ok:
            record.Download_Ok_Request = true;
            return Download_Request_Outcome::Ok_Requested;
        case kLast_Result_Failed:
            record.Download_Failed_Request = true;
            return Download_Request_Outcome::Failed_Requested;
        default:
            return Download_Request_Outcome::Unknown;
    }
}

}  // namespace

void Set_Last_Result_Query(Last_Result_Query query) { Query() = std::move(query); }

QString Non_Standard_Download_Question() {
    return QStringLiteral("WARNING: You are attempting to do a non-standard download procedure!\r\n"
                          "Do you want to continue?");
}

Download_Request_Outcome Request_Sterilizer_Last_Cycle(int16_t machine) {
    if (!Valid(machine, Sterilizer_Count)) return Download_Request_Outcome::Not_Offered;
    if (Panel_Link_Busy || Sterilizers[machine].Kind == Kind_Unlinked || !Sterilizers[machine].Enabled)
        return Download_Request_Outcome::Not_Offered;
    if (!Ask_Yes_No(Non_Standard_Download_Question(), Icon_Question)) return Download_Request_Outcome::Declined;
    const int32_t result = Last_Result('S', machine);
    return Serve(Sterilizers[machine], result);
}

Download_Request_Outcome Request_Washer_Last_Cycle(int16_t machine) {
    if (!Valid(machine, Washer_Count)) return Download_Request_Outcome::Not_Offered;
    if (Panel_Link_Busy || !Washers[machine].Enabled) return Download_Request_Outcome::Not_Offered;
    if (!Ask_Yes_No(Non_Standard_Download_Question(), Icon_Question)) return Download_Request_Outcome::Declined;
    const int32_t result = Last_Result('L', machine);
    return Serve(Washers[machine], result);
}

bool Request_Cycle_Again(int16_t machine, const QString& finished, const QString& acknowledged) {
    if (!Valid(machine, Sterilizer_Count)) return false;
    // Both counter texts are read as leading numbers after commas become dots. For example,
    // finished "41" with acknowledged "42" asks the question, while "42" with "42" returns false
    // without asking.
    if (!(Leading_Number(Comma_To_Dot(finished)) < Leading_Number(Comma_To_Dot(acknowledged)))) return false;
    // Answering No still returns true, because the result only reports that the question was
    // asked.
    if (Ask_Yes_No(QStringLiteral("Download last cycle ?"), Icon_Question)) Sterilizers[machine].Download_Ok_Request = true;
    return true;
}

#include "platform/link_silence.h"

#include <QHash>

#include "platform/link_errors.h"

namespace {

int open_scopes = 0;
QHash<QString, int32_t> silent_machines;

}  // namespace

Poll_Silence_Scope::Poll_Silence_Scope() { ++open_scopes; }

Poll_Silence_Scope::~Poll_Silence_Scope() {
    if (open_scopes > 0) --open_scopes;
    if (open_scopes == 0) silent_machines.clear();
}

int32_t Link_Silence_Of(const QString& machine_key) {
    if (open_scopes == 0) return Link_Ok;
    return silent_machines.value(machine_key, Link_Ok);
}

int32_t Note_Link_Result(const QString& machine_key, int32_t result) {
    // A serial call that met a wrong CRC has waited out its time-out as a silent one has.
    if (open_scopes > 0 &&
        (result == Link_Error_Time_Out || result == Link_Error_Dropped || result == Link_Error_Checksum))
        silent_machines.insert(machine_key, result);
    return result;
}

void Lift_Link_Silences() { silent_machines.clear(); }

void Reset_Link_Silences() {
    open_scopes = 0;
    silent_machines.clear();
}

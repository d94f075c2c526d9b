#pragma once
// A machine that does not answer costs a poll one link time-out, not one per call: once a call to
// a machine fails by time-out or a lost connection, the poll's further calls to that machine fail
// at once with the same error. Outside a poll every call goes out as before.
//
// Machines are named by a key of their link ("panel 127.0.0.21", "pcd 1/5", "modbus 127.0.0.2").

#include <QString>
#include <cstdint>

// One poll: silences noted inside end with the outermost scope (a poll nested in a modal box of
// another poll keeps the outer poll's silences).
class Poll_Silence_Scope {
public:
    Poll_Silence_Scope();
    ~Poll_Silence_Scope();
    Poll_Silence_Scope(const Poll_Silence_Scope&) = delete;
    Poll_Silence_Scope& operator=(const Poll_Silence_Scope&) = delete;
};

// The error a machine gave when it went silent in this poll, or Link_Ok (0) when it may be called.
int32_t Link_Silence_Of(const QString& machine_key);
// Notes the result of a call to the machine and gives it back.
int32_t Note_Link_Result(const QString& machine_key, int32_t result);
// The operator has answered a question about a failure: every machine may be called again.
void Lift_Link_Silences();
void Reset_Link_Silences();

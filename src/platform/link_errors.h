#pragma once
// Error codes of the links and the Modbus master. The Saia calls return them as their
// result, the panel service through HKEtn_GetLastError, the Modbus calls as their result.

#include <cstdint>

enum Link_Error : int32_t {
    Link_Ok = 0,
    Link_Error_Not_Open = 1,     // port not opened, service not initialised, protocol not connected
    Link_Error_Time_Out = 2,     // no answer within the time-out
    Link_Error_Unreachable = 3,  // nobody listens at that line, panel or address
    Link_Error_Refused = 4,      // the machine answered with an error (unknown station, address, value)
    Link_Error_Argument = 5,     // a count, type, address or buffer the call cannot serve
    Link_Error_Dropped = 6,      // the connection closed, or the answer was malformed
    Link_Error_Checksum = 7,     // the answer's CRC does not match its bytes
    Link_Error_Not_Sent = 8,     // no byte of the request left: the run stops, or the machine was found silent
};

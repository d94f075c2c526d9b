#pragma once
// Client side of the local-socket link to the simulated plant: where the sockets live, how long a
// call waits, and one request/reply exchange.

#include <QString>

#include "platform/link_errors.h"
#include "platform/link_protocol.h"

// The folder of the sockets. By default the environment's VORANDEL_LINK_SOCKET_DIR, else one per
// user in the system's temporary folder, so the program and vorandel-sim find each other without
// configuration; tests point both elsewhere.
QString Default_Link_Socket_Dir();
QString Link_Socket_Dir();
void Set_Link_Socket_Dir(const QString& dir);

// How long one exchange may take, in milliseconds (default 1000).
int Link_Time_Out_Ms();
void Set_Link_Time_Out_Ms(int milliseconds);

// Sends one request to the socket `name` and waits for its reply. Link_Ok when `reply` holds the
// answer; Link_Error_Unreachable when nobody listens (or the folder is not this user's own),
// Link_Error_Time_Out when the answer does not come in time, Link_Error_Dropped when the
// connection closes early or the reply is malformed.
Link_Error Exchange_Link_Request(const QString& name, const Link_Request& request, Link_Reply& reply);

// Default folder and time-out again.
void Reset_Link_Socket();

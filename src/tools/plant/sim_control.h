#pragma once
// The client side of vorandel-sim's control socket: one command line, one reply line.

#include <QString>
#include <optional>

// Sends `command` to the control socket in `socket_dir` and returns the reply line (it begins with
// "ok" or "error"); nothing when the simulator cannot be reached or does not answer in `timeout_ms`.
std::optional<QString> Sim_Control(const QString& socket_dir, const QString& command, int timeout_ms = 2000);

// The plant's clock in seconds ("now"); nothing when it cannot be read.
std::optional<double> Sim_Now(const QString& socket_dir);

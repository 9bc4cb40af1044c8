// Serial ports.
#pragma once

#include <termios.h>

#include <string_view>

#include "comms/peer_link.h"
#include "settings/app_settings.h"

namespace pavlor {

// A name without a leading "/" is taken under /dev. The port is opened exclusively with
// appSettings.comPortSettings and a 100 ms inter-byte read time-out.
int OpenSerialPort(std::string_view name, PeerLink*& out);
// The port opened last, for the communications dialog; NoHandle when none is open.
int OpenSerialPortHandle();
// The link's port is being closed.
void SerialPortClosed(int port);
// Changes mode (as read from a port) to settings: raw bytes, the given line format and flow
// control, reads returning after 100 ms without a byte. 0, or EINVAL for an unknown baud rate.
int SerialModeFor(const SerialSettings& settings, termios& mode);
// Applies settings to an open port (also used by the communications dialog). 0 or errno.
int ApplySerialSettings(int port, const SerialSettings& settings);

}  // namespace pavlor

// The telnet option exchange with the server, which is only ever about who echoes typed text.
#pragma once

namespace pavlor {

inline constexpr unsigned char TelnetIac = 255;
inline constexpr unsigned char TelnetWill = 251;
inline constexpr unsigned char TelnetWont = 252;
inline constexpr unsigned char TelnetDo = 253;
inline constexpr unsigned char TelnetDont = 254;
inline constexpr unsigned char TelnetEcho = 1;

// Nothing through a serial port or a telnet program (which negotiates for itself).
void SendTelnetOption(unsigned char command, unsigned char option);
// DO ECHO / DONT ECHO, only in ICS mode.
void RequestServerEcho();
void RefuseServerEcho();
// The ICS options dialog changed localLineEditing.
void LocalLineEditingChanged(bool on);

// Acts on the sequence at bytes[0] (an IAC with at least two bytes after it); the number of
// bytes it takes up in the stream.
int HandleTelnetSequence(const unsigned char* bytes);

}  // namespace pavlor

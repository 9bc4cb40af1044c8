// The debug log "pavlor.debug": unbuffered, written only in debug mode.
#pragma once

#include <string_view>

namespace pavlor {

// Opens the log when debugMode is on (the application start-up does this once).
void OpenDebugLog(const char* path = "pavlor.debug");
void CloseDebugLog();
bool DebugLogActive();
// printf-style; does nothing unless debugMode is on and the log is open.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw bytes, for traffic lines.
void DebugLogWrite(const char* data, int count);

// Engine traffic. Sent text carries its own newlines; a received line is given without its
// line end.
void DebugLogEngineSent(std::string_view label, std::string_view text);
void DebugLogEngineReceived(std::string_view label, std::string_view line);
// Bytes written to the chess server, control and 8-bit bytes as backslash and octal.
void DebugLogIcsSent(const char* data, int count);
// Milliseconds since the program started, as the traffic lines show it.
long DebugLogTime();

}  // namespace pavlor

// The debug log "pavlor.debug": unbuffered, written only in debug mode.
#pragma once

namespace pavlor {

// Opens the log when debugMode is on (the application start-up does this once).
void OpenDebugLog(const char* path = "pavlor.debug");
void CloseDebugLog();
bool DebugLogActive();
// printf-style; does nothing unless debugMode is on and the log is open.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw bytes, for traffic lines.
void DebugLogWrite(const char* data, int count);

}  // namespace pavlor

// The link to the chess server and the keyboard relay.
#pragma once

namespace pavlor {

struct PeerLink;
struct InputWatch;

extern PeerLink* icsConnection;
extern InputWatch* icsInput;

// Opens the server link as the settings say; 0 or the error code.
int ConnectToIcs();
// Writes text to the server; a failed write is fatal.
void IcsSend(const char* text);
// consoleInput's consumer in ICS mode.
void IcsKeyboardRelay(InputWatch* source, void* userData, char* data, int count, int error);

}  // namespace pavlor

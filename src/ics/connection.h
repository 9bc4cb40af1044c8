// The link to the chess server and the keyboard relay.
#pragma once

namespace pavlor {

struct PeerLink;
struct InputWatch;

extern PeerLink* icsConnection;
extern InputWatch* icsInput;

// Opens the server link as the settings say; 0 or the error code.
int ConnectToIcs();
// Writes to the server, translating line ends and byte 255 on a direct TCP link; count on
// success, -1 on a short write with error set.
int WriteToIcs(PeerLink* link, const char* bytes, int count, int& error);
// Writes text to the server; a failed write is fatal.
void IcsSend(const char* text);
// Writes text unchanged (no translation); a failed write is fatal.
void SendToIcsPaced(const char* text, long delayMs);
// consoleInput's consumer in ICS mode.
void IcsKeyboardRelay(InputWatch* source, void* userData, char* data, int count, int error);

// Whether bytes go to the server as they are (serial port, telnet or helper program, gateway)
// rather than through the translation a raw TCP link needs.
bool IcsLinkIsRaw();

// The debug log keeps what the user types while it is hidden (a password) out of the clear.
void WriteTypedTextToIcs(const char* bytes, int count);

// While one lives, writes to the server are logged as "(hidden)" instead of their bytes.
class HiddenFromDebugLog {
  public:
    explicit HiddenFromDebugLog(bool hide = true);
    ~HiddenFromDebugLog();
    HiddenFromDebugLog(const HiddenFromDebugLog&) = delete;
    HiddenFromDebugLog& operator=(const HiddenFromDebugLog&) = delete;

  private:
    bool before;
};

}  // namespace pavlor

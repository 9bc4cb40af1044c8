// Temporary: the chess-server client is not written yet.
#include <cerrno>
#include <cstring>

#include "comms/peer_link.h"
#include "frontend/command_table.h"
#include "ics/connection.h"
#include "ics/output_parser.h"
#include "ics/zippy.h"

namespace pavlor {

PeerLink* icsConnection = nullptr;
InputWatch* icsInput = nullptr;

int ConnectToIcs() {
    return ENOSYS;
}
// As the server link will: with no connection the text goes to the ICS window.
void IcsSend(const char* text) {
    int error = 0;
    WriteToProcess(icsConnection, text, static_cast<int>(std::strlen(text)), error);
}
void IcsKeyboardRelay(InputWatch*, void*, char*, int, int) {}
void IcsOutputParser(InputWatch*, void*, char*, int, int) {}
void ZippySetup() {}
void RegisterIcsCommands() {}

}  // namespace pavlor

// Temporary: the chess-server client is not written yet.
#include <cerrno>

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
void IcsSend(const char*) {}
void IcsKeyboardRelay(InputWatch*, void*, char*, int, int) {}
void IcsOutputParser(InputWatch*, void*, char*, int, int) {}
void ZippySetup() {}
void RegisterIcsCommands() {}

}  // namespace pavlor

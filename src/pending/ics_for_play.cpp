// Temporary: the server link's writer, until the ICS client is written.
#include <cstring>

#include "comms/peer_link.h"
#include "frontend/services.h"
#include "ics/connection.h"

namespace pavlor {

PeerLink* icsConnection = nullptr;
InputWatch* icsInput = nullptr;

void IcsSend(const char* text) {
    if (!icsConnection) return;
    int count = static_cast<int>(std::strlen(text));
    int error = 0;
    if (WriteToProcess(icsConnection, text, count, error) < count)
        ShowFatalError("Error writing to ICS", error, 1);
}

}  // namespace pavlor

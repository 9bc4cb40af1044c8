// What the user types in the interaction window goes to the server.
#include "comms/input_watch.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"

namespace pavlor {

void IcsKeyboardRelay(InputWatch* source, void*, char* data, int count, int error) {
    if (count < 0) {
        UnwatchInput(source);
        ShowFatalError("Error reading from keyboard", error, 1);
        return;
    }
    if (count == 0) {
        if (++ics.keyboardEndsInARow < 2) return;
        UnwatchInput(source);
        ShowFatalError("Got end of file from keyboard", 0, 0);
        return;
    }
    ics.keyboardEndsInARow = 0;
    WriteTypedTextToIcs(data, count);
}

}  // namespace pavlor

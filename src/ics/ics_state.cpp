#include "ics/ics_state.h"

#include "frontend/command_table.h"
#include "ics/board12.h"
#include "ics/connection.h"
#include "ics/output_parser.h"
#include "ics/zippy.h"

namespace pavlor {

IcsState ics;

void ResetIcsClient() {
    ics = IcsState{};
    ResetIcsParser();
    board12 = Board12State{};
    ResetZippy();
    icsConnection = nullptr;
    icsInput = nullptr;
}

// The server client has no menu commands of its own: its options dialog is the front end's.
void RegisterIcsCommands() {}

}  // namespace pavlor

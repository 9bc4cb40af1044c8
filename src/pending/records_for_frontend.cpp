// Temporary: the game-file commands are not registered yet.
#include "frontend/command_table.h"

namespace pavlor {

void RegisterRecordsCommands() {}

}  // namespace pavlor

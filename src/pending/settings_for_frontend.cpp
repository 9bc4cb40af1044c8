// Temporary: the settings commands are not registered yet.
#include "frontend/command_table.h"

namespace pavlor {

void RegisterSettingsCommands() {}

}  // namespace pavlor

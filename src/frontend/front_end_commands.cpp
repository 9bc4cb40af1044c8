// The commands that belong to the front end itself.
#include <string>

#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/type_in_move.h"
#include "frontend/command_table.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
void ExitCommand(std::string_view) {
    ExitProgram(0);
}

void FlipViewCommand(std::string_view) {
    SetFlipView(!FlipView());
    RedrawBoard(false, nullptr);
}

// With a text the move is entered at once, as if typed into the dialog and confirmed.
void TypeInMoveCommand(std::string_view argument) {
    // Checked before the argument is looked at, so a typed move is refused under the same
    // conditions as the dialog.
    if (!TypeInMoveAllowed()) return;
    if (argument.empty()) {
        TheFrontEnd().OpenTypeInMoveDialog(0);
        return;
    }
    TypeInMove(std::string(argument).c_str());
}

// Switches logging on or off. If the file cannot be opened, debugMode stays on with nothing
// written, and the next call turns it off again.
void DebugLogCommand(std::string_view) {
    if (appSettings.debugMode) {
        CloseDebugLog();
        appSettings.debugMode = false;
        return;
    }
    // Has to come before OpenDebugLog, which returns at once while debugMode is off.
    appSettings.debugMode = true;
    std::string directory = programDirectory.empty() ? "." : programDirectory;
    OpenDebugLog((directory + "/pavlor.debug").c_str());
}

void HelpCommand(std::string_view) {
    ShowError("Unable to activate help", 0);
}

void AboutCommand(std::string_view) {
    ShowInformation(controller.versionText);
}

// Does nothing, but having an action keeps RunCommand from reporting the command as not available
// yet.
void MinimiseCommand(std::string_view) {}
}  // namespace

// The ids have to match the built-in rows of the command table; an id without a row would add a
// nameless one at the end.
void RegisterFrontEndCommands() {
    RegisterCommand(103, ExitCommand);
    RegisterCommand(107, FlipViewCommand);
    RegisterCommand(1291, TypeInMoveCommand);
    RegisterCommand(174, DebugLogCommand);
    RegisterCommand(300, HelpCommand);
    RegisterCommand(301, HelpCommand);
    RegisterCommand(302, HelpCommand);
    RegisterCommand(303, AboutCommand);
    RegisterCommand(1400, MinimiseCommand);
}

}  // namespace pavlor

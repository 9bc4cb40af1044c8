// The Options menu's settings commands.
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"

namespace pavlor {

namespace {

constexpr int SaveSettingsNowCommand = 1223;
constexpr int SaveSettingsOnExitCommand = 1280;

void SaveSettingsNow(std::string_view) {
    WriteSettingsFile(appSettings.settingsFile);
}

// Only the flag in memory changes, and the check mark is then set from its new value so that the
// menu and the setting agree. Writing the file is left to other code.
void ToggleSaveSettingsOnExit(std::string_view) {
    appSettings.saveSettingsOnExit = !appSettings.saveSettingsOnExit;
    TheFrontEnd().SetMenuItemChecked(SaveSettingsOnExitCommand, appSettings.saveSettingsOnExit);
}

}  // namespace

void RegisterSettingsCommands() {
    RegisterCommand(SaveSettingsNowCommand, &SaveSettingsNow);
    RegisterCommand(SaveSettingsOnExitCommand, &ToggleSaveSettingsOnExit);
}

}  // namespace pavlor

// Writing the settings file back in the syntax the option parser reads.
#pragma once

#include <string>
#include <string_view>

#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

// The whole file: the header, then every saved option in table order.
std::string SettingsFileText(const AppSettings& settings);

// Copies the current window placements into the geometry options.
void TakeWindowPlacements(const WindowPlacements& placements, AppSettings& settings);

// Saves appSettings to fileName (relative names are taken in settingsDirectory). Does nothing
// unless the front end reports a main window (FrontEnd::HasMainWindow). The file is replaced
// whole or not at all: an error is shown with ShowError and the old file stays as it was.
void WriteSettingsFile(const std::string& fileName);

// Replaces the file at path by contents through a temporary file beside it; 0 or an errno value.
int ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace pavlor

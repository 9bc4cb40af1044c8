// Where the program and its settings file live.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

// The directory of the running executable; the current directory when it cannot be found.
std::string FindProgramDirectory();

// The program's own directory when a "pavlor.ini" is already there or it is writable (a
// portable install), else "pavlor" under the user's configuration directory: xdgConfigHome when
// it is an absolute path, else home + "/.config".
std::string ChooseSettingsDirectory(const std::string& programDir, std::string_view xdgConfigHome,
                                    std::string_view home);
// The same from $XDG_CONFIG_HOME and $HOME.
std::string ChooseSettingsDirectory(const std::string& programDir);

// The directory relative settings-file names refer to; chosen at start-up when empty.
extern std::string settingsDirectory;

// name as a path: relative names are taken in settingsDirectory.
std::string SettingsFilePath(std::string_view name);

}  // namespace pavlor

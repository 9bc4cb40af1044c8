/*
 * Decides which directory holds the settings file and builds paths under it.
 * ChooseSettingsDirectory works from the program directory, and SettingsFilePath reads the shared
 * settingsDirectory on every call, so that variable must be set before names are resolved.
 */
#include "settings/settings_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace pavlor {

namespace fs = std::filesystem;

std::string settingsDirectory;

std::string FindProgramDirectory() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error && exe.has_parent_path()) return exe.parent_path().string();
    fs::path current = fs::current_path(error);
    return error ? std::string(".") : current.string();
}

std::string ChooseSettingsDirectory(const std::string& programDir, std::string_view xdgConfigHome,
                                    std::string_view home) {
    std::error_code error;
    if (fs::exists(fs::path(programDir) / "pavlor.ini", error)) return programDir;
    if (::access(programDir.c_str(), W_OK) == 0) return programDir;
    fs::path config;
    if (!xdgConfigHome.empty() && fs::path(xdgConfigHome).is_absolute()) {
        config = fs::path(xdgConfigHome);
    } else if (!home.empty()) {
        config = fs::path(home) / ".config";
    } else {
        return programDir;
    }
    return (config / "pavlor").string();
}

std::string ChooseSettingsDirectory(const std::string& programDir) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    return ChooseSettingsDirectory(programDir, xdg ? xdg : "", home ? home : "");
}

std::string SettingsFilePath(std::string_view name) {
    // The path operator discards its left side when name is absolute, so such a name keeps its own
    // directory.
    return (fs::path(settingsDirectory) / fs::path(name)).string();
}

}  // namespace pavlor

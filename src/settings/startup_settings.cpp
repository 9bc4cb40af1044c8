/*
 * Brings the shared appSettings to its final start-up state and then has the front end build what
 * depends on it. The directories come first because the settings file is looked up in one of them.
 * Fonts, sounds and the ICS menu come last, after the command line and any start-up dialog have
 * had their say.
 */
#include "settings/startup_settings.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "frontend/services.h"
#include "settings/command_line.h"
#include "settings/option_parser.h"
#include "settings/settings_location.h"

namespace pavlor {

namespace {

namespace fs = std::filesystem;

constexpr size_t maxListFileBytes = 19999;

void FindDirectories() {
    if (programDirectory.empty()) programDirectory = FindProgramDirectory();
    if (settingsDirectory.empty()) settingsDirectory = ChooseSettingsDirectory(programDirectory);
}

void ReadSettingsFile() {
    // A copy, because parsing the file can assign to appSettings, and a view of the field itself
    // could then dangle.
    std::string name = appSettings.settingsFile;
    OptionsFileResult result = ReadOptionsFile(name, settingsDirectory);
    if (result.found) appSettings.settingsFile = result.fullPath;
}

// With /tmp as the working directory, "games/../a.pgn" becomes "/tmp/a.pgn", so a later change of
// directory does not move the file. An empty name stays empty.
void MakeAbsolute(std::string& fileName) {
    if (fileName.empty()) return;
    std::error_code error;
    fs::path full = fs::absolute(fileName, error);
    if (!error) fileName = full.lexically_normal().string();
}

// Turns a switched-off bell into an empty move sound and sets the flag back to true. It must run
// before LoadSounds, which would otherwise still find the old sound name.
void DropMoveSoundIfBellOff() {
    if (appSettings.ringBellAfterMoves) return;
    appSettings.soundMove.clear();
    appSettings.ringBellAfterMoves = true;
}

}  // namespace

bool SettleStartupChoice(AppSettings& settings) {
    if (settings.matchMode || settings.matchGames > 0) settings.chessProgram = true;
    // This comes second so that it overrides the match options: matchGames of 3 together with
    // noChessProgram leaves chessProgram false.
    if (settings.internetChessServerMode || settings.noChessProgram) settings.chessProgram = false;
    if (settings.internetChessServerMode) return settings.internetChessServerHost.empty();
    if (settings.noChessProgram) return false;
    return !(settings.chessProgram && !settings.firstChessProgram.empty() &&
             !settings.secondChessProgram.empty());
}

std::string ListText(const std::string& listOption) {
    if (listOption.empty() || listOption[0] != '@') return listOption;
    std::string fileName = listOption.substr(1);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        ShowFatalError(fileName, errno, 2);
        return "";
    }
    std::string text(maxListFileBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    return text;
}

void InitialiseSettings(std::string_view commandLine) {
    ResetSettings();
    FindDirectories();
    ReadSettingsFile();
    ParseOptions(commandLine);
    if (SettleStartupChoice(appSettings)) TheFrontEnd().ShowStartupDialog();
    MakeAbsolute(appSettings.saveGameFile);
    MakeAbsolute(appSettings.savePositionFile);
    TheFrontEnd().CreateFonts();
    DropMoveSoundIfBellOff();
    TheFrontEnd().LoadSounds();
    TheFrontEnd().BuildIcsContextMenu(ListText(appSettings.icsMenu));
}

void InitialiseSettings(int argc, const char* const* argv) {
    InitialiseSettings(CommandLineFromArguments(argc, argv));
}

}  // namespace pavlor

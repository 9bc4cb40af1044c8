// The settings at start-up: defaults, the settings file, the command line, then the values that
// depend on several options.
#pragma once

#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace pavlor {

// The whole start-up sequence; called once, before the main window exists. Finds
// programDirectory and settingsDirectory first unless they are set already.
void InitialiseSettings(std::string_view commandLine);
void InitialiseSettings(int argc, const char* const* argv);

// Settles chessProgram from the match options and the ICS and no-engine modes, and tells
// whether the options leave open what to do, so the start-up dialog must ask.
bool SettleStartupChoice(AppSettings& settings);

// The text of a list option (icsMenu, icsNames, the engine lists): the value itself, or the first
// 19999 bytes of the file "@name" names (a file that cannot be opened is fatal, status 2).
std::string ListText(const std::string& listOption);

}  // namespace pavlor

// The commands of the menu bar and the accelerators: id, menu text, accelerator and action.
// Front ends bind their menus and keys to this table; each module fills in the actions of its
// own commands from its own file through its registration function below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavlor {

// The argument text a file dialog would have supplied ("games.pgn 3"), empty for the others.
using CommandAction = void (*)(std::string_view argument);

struct CommandRow {
    int id;
    std::string menuText;     // with its "&" and "\t" accelerator part, as in the menu bar
    std::string accelerator;  // "Alt+Right", "F2", or empty
    CommandAction action = nullptr;
};

// Every row, in menu order; the registration functions have run.
const std::vector<CommandRow>& CommandTable();
const CommandRow* FindCommand(int id);
// By menu text without "&", accelerator part and trailing "...", case-insensitive.
const CommandRow* FindCommandByName(std::string_view name);
// The text a user types for a row ("Load Game" for "&Load Game...").
std::string CommandName(const CommandRow& row);

// Gives a row its action; a row the table does not hold yet is added at the end. Returns false
// when the row already has a different action (two modules claiming one command).
bool RegisterCommand(int id, CommandAction action, std::string_view menuText = {},
                     std::string_view accelerator = {});

// Runs the command; a row without an action yet says so with ShowError. False for an unknown id.
bool RunCommand(int id, std::string_view argument = {});
// A console line without its ":": the longest command name it starts with, then the argument.
bool RunCommandLine(std::string_view line);

// Splits an argument text into words; double or single quotes keep blanks inside one word.
std::vector<std::string> SplitCommandArguments(std::string_view argument);

// Each module's rows; called once when the table is first used.
void RegisterFrontEndCommands();
void RegisterPlayCommands();
void RegisterEngineCommands();
void RegisterRecordsCommands();
void RegisterSettingsCommands();
void RegisterIcsCommands();
void RegisterAnalysisCommands();

}  // namespace pavlor

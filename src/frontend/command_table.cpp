/*
 * Holds the command table and finds and runs commands by id, by name or from a typed line. The
 * table starts from a built-in list of menu texts and keys without actions; the first public
 * lookup calls the modules' registration functions, which attach actions by id. Running a command
 * goes through the same lookup, so registration has happened before an action is called. Names are
 * derived from the menu texts, so changing a menu text also changes what a user has to type.
 */
#include "frontend/command_table.h"

#include <cctype>

#include "frontend/services.h"

namespace pavlor {

namespace {
struct BuiltInRow {
    int id;
    const char* menuText;
    const char* accelerator;  // keys beyond the one the menu text names
};

// The menu bar in order, then the commands reached only by keys.
constexpr BuiltInRow BuiltInRows[] = {
    {100, "Reset &Game", ""},
    {101, "&Load Game...", ""},
    {149, "Load &Next Game\tAlt+PgDn", "PgDn"},
    {150, "Load &Previous Game\tAlt+PgUp", "PgUp"},
    {151, "&Reload Same Game", ""},
    {102, "&Save Game...", ""},
    {180, "&Copy Game To Clipboard\tAlt+C", ""},
    {181, "Paste Game &From Clipboard\tAlt+V", ""},
    {104, "L&oad Position...", ""},
    {1286, "Load N&ext Position\tAlt+Shift+PgDn", "Shift+PgDn"},
    {1288, "Load Pre&vious Position\tAlt+Shift+PgUp", "Shift+PgUp"},
    {1287, "Reload Sa&me Position", ""},
    {105, "S&ave Position...", ""},
    {182, "Cop&y Position To Clipboard\tAlt+Shift+C", ""},
    {183, "Pas&te Position From Clipboard\tAlt+Shift+V", ""},
    {1400, "&Minimize\tCtrl+F4", ""},
    {103, "E&xit", ""},
    {108, "Machine &White", ""},
    {109, "Machine &Black", ""},
    {110, "Two &Machines", ""},
    {177, "&Analysis Mode", ""},
    {178, "Analyze &File", ""},
    {1304, "Coach Vs Black", ""},
    {1310, "Coach Vs White", ""},
    {1303, "Analyze Blunder", ""},
    {126, "&ICS Client", ""},
    {111, "Edit &Game", ""},
    {106, "&Edit Position", ""},
    {1293, "Trai&ning", ""},
    {1302, "Show History", ""},
    {170, "Show Game &List...", ""},
    {171, "Edit &Tags...", ""},
    {148, "Edit &Comment...", ""},
    {116, "&Pause\tPause", "Alt+Pause"},
    {153, "&Accept\tF3", ""},
    {154, "D&ecline\tF4", ""},
    {1203, "Re&match\tF12", ""},
    {117, "Call &Flag\tF5", ""},
    {118, "&Draw\tF6", ""},
    {122, "Ad&journ\tF7", ""},
    {120, "A&bort\tF8", ""},
    {124, "&Resign\tF9", ""},
    {155, "Stop &Observing\tF10", ""},
    {156, "Stop E&xamining\tF11", ""},
    {1291, "T&ype In Move...", ""},
    {113, "&Backward\tAlt+Left", "Left"},
    {112, "&Forward\tAlt+Right", "Right"},
    {115, "Back to &Start\tAlt+Up", "Up"},
    {114, "Forward to &End\tAlt+Down", "Down"},
    {157, "Re&vert\tAlt+Home", "Home"},
    {158, "&Truncate Game\tAlt+End", "End"},
    {159, "&Move Now\tAlt+Ins", "Insert"},
    {160, "&Retract Move\tAlt+Del", "Delete"},
    {107, "Flip &View\tF2", ""},
    {1299, "&General...", ""},
    {1300, "&Board...", ""},
    {1402, "&ICS...", ""},
    {1301, "&Fonts...", ""},
    {1401, "Soun&ds...", ""},
    {147, "Comm&unications...", ""},
    {132, "&Load Game...", ""},
    {133, "&Save Game...", ""},
    {131, "&Time Control...", ""},
    {1223, "Save Settings &Now", ""},
    {1280, "Save Settings on E&xit", ""},
    {300, "Help &Contents\tF1", ""},
    {301, "Help &Index", ""},
    {302, "How to &Use Help", ""},
    {125, "&Hint...", ""},
    {166, "&Book...", ""},
    {303, "&About Pavlor", ""},
    {1226, "", "Alt+1"},
    {1227, "", "Alt+2"},
    {174, "", "Ctrl+Alt+F12"},
};

// Joins the keys after the tab with the extra ones: "Load &Next Game\tAlt+PgDn" with "PgDn" gives
// "Alt+PgDn, PgDn". Either part may be empty, and then no comma is added.
std::string AcceleratorOf(const BuiltInRow& row) {
    std::string text(row.menuText);
    size_t tab = text.find('\t');
    std::string keys = tab == std::string::npos ? "" : text.substr(tab + 1);
    std::string extra(row.accelerator);
    if (keys.empty()) return extra;
    return extra.empty() ? keys : keys + ", " + extra;
}

// Built on first use, so it does not depend on the initialization order of other globals. Adding a
// row can move the whole vector, so row pointers and references taken earlier must not be kept
// across a RegisterCommand that adds one.
std::vector<CommandRow>& Rows() {
    static std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> built;
        for (const BuiltInRow& row : BuiltInRows)
            built.push_back({row.id, row.menuText, AcceleratorOf(row), nullptr});
        return built;
    }();
    return rows;
}

void RegisterAll() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so that a registration function that looks up a command does not start
    // the registration again.
    done = true;
    RegisterFrontEndCommands();
    RegisterPlayCommands();
    RegisterEngineCommands();
    RegisterRecordsCommands();
    RegisterSettingsCommands();
    RegisterIcsCommands();
    RegisterAnalysisCommands();
}

// Leaves out RegisterAll, which lets RegisterCommand use it while registration is still under way.
CommandRow* FindRow(int id) {
    for (CommandRow& row : Rows())
        if (row.id == id) return &row;
    return nullptr;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast matters for 8-bit characters: tolower is undefined for negative values other than
    // EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The result is a view into the caller's text, so it lives no longer than that text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A command id typed as digits; false for anything else, a number too long for an id included.
bool CommandIdFrom(std::string_view text, int& id) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    constexpr size_t MaxDigits = 9;
    if (text.empty() || text.size() > MaxDigits) return false;
    // Written even on failure: "12x" returns false but leaves 12 in id.
    id = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        id = id * 10 + (c - '0');
    }
    return true;
}
}  // namespace

const std::vector<CommandRow>& CommandTable() {
    RegisterAll();
    return Rows();
}

const CommandRow* FindCommand(int id) {
    RegisterAll();
    return FindRow(id);
}

// "L&oad Position..." becomes "Load Position". Rows that have only keys give an empty name, which
// the name searches have to allow for.
std::string CommandName(const CommandRow& row) {
    std::string name;
    for (char c : row.menuText) {
        if (c == '\t') break;
        if (c != '&') name += c;
    }
    while (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
        name.resize(name.size() - 3);
    return name;
}

const CommandRow* FindCommandByName(std::string_view name) {
    std::string wanted = Lower(TrimBlanks(name));
    // Without this a blank name would match the first row that has no menu text.
    if (wanted.empty()) return nullptr;
    // The first match in table order wins. "Load Game" names both 101 and 132, so it finds 101;
    // the later row can be reached by its id.
    for (const CommandRow& row : CommandTable())
        if (Lower(CommandName(row)) == wanted) return &row;
    return nullptr;
}

// Registering the same action again succeeds and changes nothing. For an existing row the menu
// text is used only if the row has none, and the accelerator is ignored.
bool RegisterCommand(int id, CommandAction action, std::string_view menuText,
                     std::string_view accelerator) {
    CommandRow* row = FindRow(id);
    if (!row) {
        Rows().push_back({id, std::string(menuText), std::string(accelerator), action});
        return true;
    }
    if (row->action && row->action != action) return false;
    row->action = action;
    if (row->menuText.empty() && !menuText.empty()) row->menuText = menuText;
    return true;
}

bool RunCommand(int id, std::string_view argument) {
    const CommandRow* row = FindCommand(id);
    if (!row) return false;
    // A known command without an action still returns true, so the result tells whether the id
    // exists, not whether anything was done.
    if (!row->action) {
        std::string name = CommandName(*row);
        if (name.empty()) name = "Command " + std::to_string(id);
        ShowError(name + " is not available yet", 0);
        return true;
    }
    row->action(argument);
    return true;
}

// "load game games.pgn 3" runs "Load Game" with "games.pgn 3". Matching uses the lowered copy, but
// the argument is cut from the original line to keep its case; both have the same length, so one
// index serves for both.
bool RunCommandLine(std::string_view line) {
    line = TrimBlanks(line);
    std::string lower = Lower(line);
    const CommandRow* best = nullptr;
    size_t bestLength = 0;
    for (const CommandRow& row : CommandTable()) {
        std::string name = Lower(CommandName(row));
        // Only a longer name replaces the best one, so "ics client" picks "ICS Client" over "ICS"
        // whatever their order, and of equal names the earlier row stays.
        if (name.empty() || name.size() <= bestLength || lower.compare(0, name.size(), name) != 0)
            continue;
        // The name has to end at a blank or at the end of the line; otherwise "drawing" would run
        // "Draw".
        if (lower.size() > name.size() &&
            !std::isspace(static_cast<unsigned char>(lower[name.size()])))
            continue;
        best = &row;
        bestLength = name.size();
    }
    if (best) return RunCommand(best->id, TrimBlanks(line.substr(bestLength)));
    // Ids are tried only after the names: "101 games.pgn" runs command 101 with "games.pgn". A
    // blank line ends up here too and returns false.
    std::string_view first = line.substr(0, line.find(' '));
    int id = 0;
    if (CommandIdFrom(first, id)) return RunCommand(id, TrimBlanks(line.substr(first.size())));
    return false;
}

// Quotes may open and close within a word: my" game".pgn gives the one word my game.pgn, and a
// pair with nothing between gives an empty word. An unclosed quote takes in the rest of the text.
std::vector<std::string> SplitCommandArguments(std::string_view argument) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < argument.size()) {
        while (i < argument.size() && std::isspace(static_cast<unsigned char>(argument[i]))) ++i;
        // Trailing blanks would otherwise add an empty word at the end.
        if (i >= argument.size()) break;
        std::string word;
        char quote = 0;
        for (; i < argument.size(); ++i) {
            char c = argument[i];
            if (quote) {
                // Only the kind of quote that opened the part closes it; the other kind is kept as
                // an ordinary character.
                if (c == quote)
                    quote = 0;
                else
                    word += c;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                break;
            } else {
                word += c;
            }
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace pavlor

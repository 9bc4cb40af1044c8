/*
 * Builds the start state of the two global engine records from the application settings and works
 * out the name each engine is shown under. One helper fills a record, its flag picking the first
 * or the second set of settings, and links the record to its partner. The settings have to be
 * loaded before the records are filled, because their values are copied in.
 */
#include "engines/engine_state.h"

#include <strings.h>

#include "settings/app_settings.h"

namespace pavlor {

EngineState firstEngine;
EngineState secondEngine;

namespace {

constexpr size_t DisplayNameLimit = 511;

bool IsLocalHost(const std::string& host) {
    return host == "localhost";
}

// Past the last ';' and the blanks after it: a remote command may be a sequence.
size_t LastCommandStart(const std::string& command) {
    size_t semicolon = command.rfind(';');
    if (semicolon == std::string::npos) return 0;
    size_t start = semicolon + 1;
    while (start < command.size() && command[start] == ' ') ++start;
    return start;
}

// Index just past the program name. A name opening with a quote runs to the same quote again, so
// blanks inside it do not end it, and the index is that of the closing quote. Without a closing
// mark the name runs to the end of the text.
size_t ProgramNameEnd(const std::string& text, size_t start) {
    char first = start < text.size() ? text[start] : '\0';
    char stop = first == '"' || first == '\'' ? first : ' ';
    size_t end = text.find(stop, stop == ' ' ? start : start + 1);
    return end == std::string::npos ? text.size() : end;
}

// The comparison runs to the end of the text, so it only works for a name that ends the command:
// "fruit.exe" matches, "fruit.exe -x" does not. The length test keeps the suffix from reaching
// back before the name.
bool EndsWithExe(const std::string& text, size_t nameStart, size_t nameEnd) {
    if (nameEnd - nameStart < 4 || nameEnd != text.size()) return false;
    return strcasecmp(text.c_str() + nameEnd - 4, ".exe") == 0;
}

void FillEngineState(EngineState& engine, bool first) {
    const AppSettings& s = appSettings;
    // Starting from a fresh record puts the fields not set below, such as the ping counters and
    // feature flags, back to their defaults. The process and input pointers become null without
    // anything being closed here.
    engine = EngineState{};
    engine.label = first ? "first" : "second";
    // The two records get opposite colours: with firstPlaysBlack off the first gets white and the
    // second black, with it on the reverse.
    engine.colorCommand = first != s.firstPlaysBlack ? "white\n" : "black\n";
    engine.command = first ? s.firstChessProgram : s.secondChessProgram;
    engine.host = first ? s.firstHost : s.secondHost;
    engine.directory = first ? s.firstDirectory : s.secondDirectory;
    engine.partner = first ? &secondEngine : &firstEngine;
    engine.initText = first ? s.initString : s.secondInitString;
    engine.computerText = first ? s.firstComputerString : s.secondComputerString;
    engine.acceptsDrawOffers = first;
    engine.keepRunning = first ? s.reuseFirst : s.reuseSecond;
    engine.wantsNames = s.internetChessServerMode;
    engine.displayName = MakeDisplayName(engine.command, engine.host);
    engine.variantList = s.variant.substr(0, DisplayNameLimit);
    engine.protocol = first ? s.firstProtocolVersion : s.secondProtocolVersion;
}

}  // namespace

// For a remote host, "cd /chess; ./fruit -x" on "remote" gives "fruit@remote": the last command
// starts at "./fruit", the name ends at the blank, and the directory is cut off.
std::string MakeDisplayName(const std::string& command, const std::string& host) {
    size_t start = IsLocalHost(host) ? 0 : LastCommandStart(command);
    size_t end = ProgramNameEnd(command, start);
    size_t nameStart = start;
    // An empty name must skip the search, since end - 1 would wrap around when end is 0.
    if (end > start) {
        size_t slash = command.find_last_of("/\\", end - 1);
        // A slash before start belongs to an earlier command, as in "cd /chess; fruit", and must
        // not move the name back.
        if (slash != std::string::npos && slash >= start) nameStart = slash + 1;
    }
    size_t nameEnd = EndsWithExe(command, nameStart, end) ? end - 4 : end;
    std::string name = command.substr(nameStart, nameEnd - nameStart);
    if (!IsLocalHost(host)) name += "@" + host;
    if (name.size() > DisplayNameLimit) name.resize(DisplayNameLimit);
    return name;
}

void InitEngineStates() {
    FillEngineState(firstEngine, true);
    FillEngineState(secondEngine, false);
}

}  // namespace pavlor

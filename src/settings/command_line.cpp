/*
 * Rebuilds one option text from split arguments so that the option parser finds the same values
 * again. OneArgument looks for an option name first and lets AsOneValue wrap just the value.
 */
#include "settings/command_line.h"

#include <string_view>

namespace pavlor {

namespace {

bool HasBlank(std::string_view text) {
    return text.find_first_of(" \t\n") != text.npos;
}

bool StartsQuoted(std::string_view text) {
    return !text.empty() && (text[0] == '"' || text[0] == '\'' || text[0] == '{');
}

std::string AsOneValue(std::string_view value) {
    // Already opened by a quote or brace, so a second pair would make those marks part of the
    // value.
    if (StartsQuoted(value)) return std::string(value);
    std::string_view open = "{", close = "}";
    // A braced value ends at its first '}', so "a} b" needs quotes instead.
    if (value.find('}') != value.npos) {
        open = close = value.find('"') == value.npos ? "\"" : "'";
    }
    return std::string(open) + std::string(value) + std::string(close);
}

// An option name never holds a '/' after its first character; a word that does is a path.
bool StartsWithOptionName(std::string_view argument, size_t nameEnd) {
    if (argument[0] != '/' && argument[0] != '-') return false;
    return argument.substr(1, nameEnd - 1).find('/') == argument.npos;
}

std::string OneArgument(std::string_view argument) {
    if (argument.empty()) return "\"\"";
    if (!HasBlank(argument)) return std::string(argument);
    size_t nameEnd = argument.find_first_of("=: \t\n");
    if (!StartsWithOptionName(argument, nameEnd)) return AsOneValue(argument);
    // The blank found above makes nameEnd a valid index. A name ended by a blank, as in "/name
    // some text", passes unchanged.
    if (argument[nameEnd] != '=' && argument[nameEnd] != ':') return std::string(argument);
    return std::string(argument.substr(0, nameEnd + 1)) + AsOneValue(argument.substr(nameEnd + 1));
}

}  // namespace

std::string CommandLineFromArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += OneArgument(argv[i] ? argv[i] : "");
    }
    return line;
}

}  // namespace pavlor

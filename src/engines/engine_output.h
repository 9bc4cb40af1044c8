// What the engines say: each line is classified and acted on; thinking output is kept for the
// displays.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

struct EngineState;

struct ThinkingStats {
    int depth = 0;
    int movesTotal = 0;
    int movesLeft = 0;
    std::string searchMove;
    unsigned long nodes = 0;
    int time = 100;  // centiseconds
    int score = 0;   // centipawns
    bool onlyMove = false;
    int searchTrend = 0;  // 1 after "--", 2 after "++"
    bool statusAnswered = true;
    bool bookOrForced = false;
    bool stat01Seen = false;
    std::string pvText;
};

struct EngineOutputState {
    ThinkingStats thinkingStats;
    std::string thinkingLine;    // the one-line summary for the message line
    std::string ponderMoveText;  // from a "Hint:" nobody asked for
    std::string bookBuffer;      // a book listing being collected
};

extern EngineOutputState engineOutput;
inline ThinkingStats& thinkingStats = engineOutput.thinkingStats;
inline std::string& thinkingLine = engineOutput.thinkingLine;
inline std::string& ponderMoveText = engineOutput.ponderMoveText;

// Reset's clearing: statusAnswered and stat01Seen survive it.
void ClearThinkingStats();
// The start-up state of the whole module.
void ResetEngineOutput();

// One line of engine output, already stripped of its line end.
void ProcessEngineLine(std::string_view line, EngineState& engine);

// Reading engine lines in place, the way the protocol's scanf patterns read them. A Read...
// function consumes what it read from the front of `rest` and fails without consuming.
namespace line_text {

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
// The text after prefix, when text starts with it.
inline bool AfterPrefix(std::string_view text, std::string_view prefix, std::string_view& rest) {
    if (!StartsWith(text, prefix)) return false;
    rest = text.substr(prefix.size());
    return true;
}
std::string_view SkipBlanks(std::string_view text);
std::string_view SkipWhitespace(std::string_view text);
// A run of non-white characters after white space; empty when there is none.
std::string_view ReadWord(std::string_view& rest);
// Optional sign and at least one digit, after white space ("%d", "%lu").
bool ReadInteger(std::string_view& rest, long& value);
bool ReadUnsigned(std::string_view& rest, unsigned long& value);
// printf into a new text of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace line_text

}  // namespace pavlor

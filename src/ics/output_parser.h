// The parser of everything the chess server sends.
#pragma once

#include <string>

namespace pavlor {

struct InputWatch;

enum ParseState {
    ParseNormal = 0,
    ParseHiddenMoveList = 1,  // a list the program asked for
    ParseBoardLine = 2,
    ParseAwaitingPrompt = 3,  // after "Adding game"
    ParseHoldings = 4,
    ParseSkipChatLine = 5,
    ParseChatComment = 6,  // the rest of a chat line goes into a comment
    ParseShownMoveList = 7
};

inline constexpr int ParseBufferSize = 8192;
// Longer tails lose their start, so a tail and a full chunk always fit the parse buffer.
inline constexpr int TailLimit = 4095;
// A collected board, holdings line, move list or comment line stops growing here.
inline constexpr size_t GatherLimit = 65536;

struct IcsParserState {
    std::string tail;    // the unconsumed end of the last call
    std::string gather;  // gatherBuffer
    int parseState = ParseNormal;
    int textClass = 9;
    int previousClass = 9;
    bool autoCommentContinues = false;
    bool setupSent = false;
    bool titleSet = false;
    bool firstByteCheckPending = true;
    // The end of the last call that may start a board or holdings line ("<1", "<b1>"): kept in
    // the tail and not shown yet, so no part of such a line reaches the window.
    int unshownTailBytes = 0;
    // A board or holdings line ended the last call: its prompt may open the next one.
    bool promptMayFollow = false;
};

extern IcsParserState icsParser;
void ResetIcsParser();

// icsInput's consumer.
void IcsOutputParser(InputWatch* source, void* userData, char* data, int count, int error);

// The set-up commands of the server kind, with versionText as the interface name.
std::string IcsSetupCommands();
// Holdings for a short title: three or more equal letters become the count and the letter.
std::string ShortHoldings(const std::string& holdings);

}  // namespace pavlor

// What the interaction window does with text, apart from drawing it: the conversion of output
// for the pane, the trimming of a full pane, and the lines the user enters.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace pavlor {

inline constexpr int IcsOutputCallLimit = 99900;
inline constexpr int IcsPaneLimit = 100000;
inline constexpr int IcsPaneTrimMinimum = 1000;
inline constexpr size_t IcsInputLineLimit = 4095;

// Output for the pane: a line end becomes lineEnd, except a final one, which is held back and
// written before the next output (so the pane never ends in an empty line); the bell is not
// shown but counted.
class IcsOutputConversion {
  public:
    explicit IcsOutputConversion(std::string end = "\r\n") : lineEnd(std::move(end)) {}
    // The text to insert; nothing for an empty or oversized call.
    std::string Convert(std::string_view text, int& bells);
    bool NewlinePending() const { return newlinePending; }

  private:
    std::string lineEnd;
    bool newlinePending = false;
};

struct PaneTrim {
    int removed = 0;                                       // characters to delete from the start
    int selectionStart = 0, selectionEnd = 0, length = 0;  // shifted back by removed
};
// When the pane would pass its limit, at least IcsPaneTrimMinimum characters go from its start.
PaneTrim TrimIcsPane(int length, int addedLength, int selectionStart, int selectionEnd);

// Whether the pane moves to its end after an output.
inline bool IcsPaneFollowsOutput(bool fromUser, bool paneWasEmpty, bool endWasVisible) {
    return fromUser || paneWasEmpty || endWasVisible;
}

struct EnteredLine {
    std::string send;    // to consoleInput
    std::string echo;    // to the pane, as the user's output
    bool keepInHistory;  // never while the server echoes (a password)
};
// Enter in the input line: what goes where, by the echo state (TypedTextHidden).
EnteredLine EnterIcsInputLine(std::string_view typed);

}  // namespace pavlor

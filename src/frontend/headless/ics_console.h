// pavlor-cli as a chess-server console: the server's output on standard output (text classes in
// colour on a terminal), typed lines to the server, ":" lines as Pavlor commands.
#pragma once

#include <string>
#include <string_view>

#include "frontend/headless/headless_front_end.h"

namespace pavlor {

// What the server sends may not drive the user's terminal: only colour and effect sequences
// ("ESC [ digits ; ... m"), line ends, tabs, backspaces and the bell get through; every other
// escape sequence (titles, cursor moves, reports, device controls) and control byte is dropped.
// Sequences cut between two outputs are followed across them.
class TerminalTextFilter {
  public:
    std::string Filter(std::string_view text);

  private:
    enum State { Plain, Escape, ControlSequence, StringSequence, StringEscape };
    State state = Plain;
    std::string sequence;  // a control sequence read so far
};

class IcsConsoleFrontEnd : public HeadlessFrontEnd {
  public:
    IcsConsoleFrontEnd(std::FILE* output = stdout, std::FILE* errors = stderr, int inputFd = 0);

    void ShowIcsOutput(std::string_view text, bool fromUser) override;
    void SetIcsTextClass(int classIndex) override;
    void ShowIcsWindowTitle(std::string_view title) override;
    // The terminal stops echoing while the server echoes (a password is typed).
    void SetTypedTextHidden(bool hidden) override;
    void EndProgram(int status) override;

    // Colours and the window title only go to a terminal.
    bool outputIsTerminal;

  private:
    std::FILE* output;
    int inputFd;
    bool echoSwitchedOff = false;
    TerminalTextFilter filter;
};

// The escape sequence that shows a text class (colour and effects); "" for the normal classes.
std::string AnsiTextClass(int classIndex);

// One typed line (its line end may be there) in ICS mode, on the main thread: "::" sends a line
// starting with ":", ":" runs a command, anything else goes to the server.
void IcsConsoleLine(std::string_view line);
// Standard input ended once, on the main thread.
void IcsConsoleEnd();
// Reads standard input (fd) on a thread of its own and hands each line over; after an end of
// input it reads on (a terminal's next Ctrl-D is a second end) until the keyboard is closed.
void StartIcsConsoleReader(HeadlessFrontEnd& frontEnd, int fd = 0);

}  // namespace pavlor

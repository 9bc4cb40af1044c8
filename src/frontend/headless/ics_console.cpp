/*
 * Connects a terminal to a chess server. Server text is filtered and coloured on its way to the
 * output, while a reader thread hands typed lines to the main thread, which sends them on or runs
 * them as commands. The filter's state carries over from one output to the next. Echo is switched
 * off and on through saved terminal settings, and EndProgram restores colours and echo before the
 * base class ends the process.
 */
#include "frontend/headless/ics_console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "comms/input_watch.h"
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
// Holds valid settings only while echoSwitchedOff is true.
struct termios savedTerminal;

bool AutomaticPlayerRuns() {
    return appSettings.zippyPlay || appSettings.zippyTalk;
}

bool KeyboardOpen() {
    InputWatch* console = ConsoleInput();
    return console && InputIsWatched(console);
}

// Callers strip the line end first, so exactly one newline goes out, even for a last line typed
// without one.
void SendTyped(std::string text) {
    text += '\n';
    DeliverConsoleInput(text.data(), static_cast<int>(text.size()));
}
}  // namespace

IcsConsoleFrontEnd::IcsConsoleFrontEnd(std::FILE* out, std::FILE* err, int fd)
    : HeadlessFrontEnd(out, err),
      outputIsTerminal(isatty(fileno(out)) != 0),
      output(out),
      inputFd(fd) {}

// A state machine over single bytes whose state outlives the call: "\033[3" followed by "1m" in
// the next output still comes out whole, as "\033[31m".
std::string TerminalTextFilter::Filter(std::string_view text) {
    constexpr char Esc = '\033';
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up pass as text, which keeps UTF-8 intact, instead of
        // comparing as negative values below 0x20.
        auto c = static_cast<unsigned char>(ch);
        switch (state) {
            case Plain:
                if (c == Esc)
                    state = Escape;
                else if (c >= 0x20 && c != 0x7f)
                    out += ch;
                else if (c == '\n' || c == '\t' || c == '\b' || c == '\a')
                    out += ch;
                break;
            case Escape:
                if (c == '[') {
                    state = ControlSequence;
                    sequence = "\033[";
                } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
                    // These introducers open a string that lasts until a bell or ESC backslash;
                    // everything in it is swallowed.
                    state = StringSequence;
                } else {
                    state = c == Esc ? Escape : Plain;
                }
                break;
            case ControlSequence:
                if (c >= 0x40 && c <= 0x7e) {
                    // The search starts at 2 to skip "\033[". "1;31" with a final m passes; "?25"
                    // fails on the question mark, and any other final byte drops the sequence.
                    bool colours = c == 'm' && sequence.find_first_not_of("0123456789;", 2) ==
                                                   std::string::npos;
                    if (colours) out += sequence + ch;
                    sequence.clear();
                    state = Plain;
                } else if (sequence.size() < 64 && c >= 0x20 && c < 0x40) {
                    // The stored sequence stops at 64 bytes, so one that never ends cannot grow
                    // without limit.
                    sequence += ch;
                } else {
                    sequence.clear();  // too long or broken: dropped
                    state = c == Esc ? Escape : Plain;
                }
                break;
            case StringSequence:
                if (c == '\a')
                    state = Plain;
                else if (c == Esc)
                    state = StringEscape;
                break;
            case StringEscape:
                // Only a backslash after ESC ends the string; with any other byte the swallowing
                // goes on.
                state = c == '\\' ? Plain : StringSequence;
                break;
        }
    }
    return out;
}

void IcsConsoleFrontEnd::ShowIcsOutput(std::string_view text, bool) {
    // A file or pipe gets the server's escape sequences unfiltered.
    std::string shown = outputIsTerminal ? filter.Filter(text) : std::string(text);
    // The bell rings as the terminal's own, when the bell sound is on.
    if (appSettings.soundBell.empty()) std::erase(shown, '\a');
    std::fwrite(shown.data(), 1, shown.size(), output);
    std::fflush(output);
}

// Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight: 0xFF8000 in bold gives
// "\033[0;38;2;255;128;0;1m". The leading 0 clears the effects of the class before. An index out
// of range gives "" like the normal class.
std::string AnsiTextClass(int classIndex) {
    if (classIndex < 0 || classIndex >= ColourClassCount || classIndex == ClassNormal) return "";
    const TextClass& t = appSettings.textClasses[static_cast<size_t>(classIndex)];
    Colour c = t.colour;
    std::string code = "\033[0;38;2;" + std::to_string((c >> 16) & 0xFF) + ";" +
                       std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF);
    if (t.effects & EffectBold) code += ";1";
    if (t.effects & EffectItalic) code += ";3";
    if (t.effects & EffectUnderline) code += ";4";
    if (t.effects & EffectStrikeout) code += ";9";
    return code + "m";
}

// Normal text is the terminal's own colour, whatever colorNormal says: a pane's black on white
// would vanish on a dark terminal.
void IcsConsoleFrontEnd::SetIcsTextClass(int classIndex) {
    if (!outputIsTerminal || !appSettings.colorizeMessages) return;
    std::string code = AnsiTextClass(classIndex);
    // Without this reset the previous class's colour would stay on.
    if (code.empty()) code = "\033[0m";
    std::fputs(code.c_str(), output);
}

void IcsConsoleFrontEnd::ShowIcsWindowTitle(std::string_view title) {
    if (!outputIsTerminal) return;
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(output, "\033]0;%.*s\007", static_cast<int>(title.size()), title.data());
    std::fflush(output);
}

void IcsConsoleFrontEnd::SetTypedTextHidden(bool hidden) {
    if (!isatty(inputFd)) return;
    // Acts only on a change: hiding twice would save the already silent settings, and the later
    // restore would leave echo off.
    if (hidden && !echoSwitchedOff) {
        if (tcgetattr(inputFd, &savedTerminal) != 0) return;
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(inputFd, TCSANOW, &quiet) == 0) echoSwitchedOff = true;
    } else if (!hidden && echoSwitchedOff) {
        tcsetattr(inputFd, TCSANOW, &savedTerminal);
        echoSwitchedOff = false;
    }
}

void IcsConsoleFrontEnd::EndProgram(int status) {
    if (appSettings.internetChessServerMode && appSettings.colorizeMessages && outputIsTerminal)
        std::fputs("\033[0m", output);
    // This has to come before the base call, which ends the process and does not return; a
    // terminal keeps its settings after the program is gone.
    SetTypedTextHidden(false);
    HeadlessFrontEnd::EndProgram(status);
}

void IcsConsoleLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // While the server echoes, a password is typed: it goes out exactly as typed, even when it
    // starts with ":", and is never shown in a command's error. The terminal did not echo its
    // line end either.
    if (TypedTextHidden()) {
        if (isatty(0)) std::fputc('\n', stdout);
        SendTyped(std::string(line));
        return;
    }
    if (line.substr(0, 2) == "::") {
        // Drops one colon, so "::x" reaches the server as ":x".
        SendTyped(std::string(line.substr(1)));
        return;
    }
    if (!line.empty() && line.front() == ':') {
        std::string_view command = line.substr(1);
        if (!RunCommandLine(command))
            ShowError("Unknown command \"" + std::string(command) + "\"", 0);
        return;
    }
    SendTyped(std::string(line));
}

// The automatic player needs no keyboard: it plays on once standard input is gone.
void IcsConsoleEnd() {
    InputWatch* console = ConsoleInput();
    if (!console) return;
    if (AutomaticPlayerRuns()) {
        UnwatchInput(console);
        return;
    }
    // A count of 0 reports the end of input, as read does; ReadConsole reports a failure as -1
    // with its errno.
    DeliverConsoleInput(nullptr, 0);
}

namespace {
void ReadConsole(HeadlessFrontEnd* frontEnd, int fd) {
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            int error = errno;
            frontEnd->RunTypedInput([error] { DeliverConsoleInput(nullptr, -1, error); });
            return;
        }
        if (count == 0) {
            if (!pending.empty()) frontEnd->RunTypedInput([&pending] { IcsConsoleLine(pending); });
            // Emptied so that a second end of input does not run the same line again.
            pending.clear();
            frontEnd->RunTypedInput([&open] {
                IcsConsoleEnd();
                open = KeyboardOpen();
            });
            // Once the loop is quitting, handed-over work is no longer run and `open` keeps its
            // old value, so the loop condition alone would not stop this thread.
            if (frontEnd->loop.Quitting()) return;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(count));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline + 1);
            pending.erase(0, newline + 1);
            frontEnd->RunTypedInput([&line] { IcsConsoleLine(line); });
        }
    }
}
}  // namespace

// Detached because the thread can stay blocked in read; nothing joins it.
void StartIcsConsoleReader(HeadlessFrontEnd& frontEnd, int fd) {
    std::thread(ReadConsole, &frontEnd, fd).detach();
}

}  // namespace pavlor

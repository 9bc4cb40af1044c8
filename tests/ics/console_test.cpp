// pavlor-cli as a chess-server console, run as a user runs it, against the server double: output,
// typed lines and ":" commands, the end of the keyboard, and a terminal's echo and colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/headless/ics_console.h"
#include "settings/app_settings.h"
#include "support/cli_runner.h"
#include "support/ics_server_double.h"

namespace pavlor::test {
namespace {

using Clock = std::chrono::steady_clock;

// pavlor-cli with standard input kept open until the test closes it. On a terminal (pty) its
// standard input and output are the pty; otherwise three pipes.
class Console {
  public:
    // Any set-up step that fails returns early with pid still -1 and no reader thread. Otherwise
    // the program is forked, and the parent keeps only its own ends of the pipes or the pty.
    Console(const std::vector<std::string>& arguments, const std::string& directory,
            bool terminal = false) {
        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
        if (pipe(err) != 0) return;
        int slave = -1;
        if (terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
            slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            if (slave < 0) return;
        } else if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        // Writing to a program that has already gone then gives an error from write instead of
        // killing the test process.
        signal(SIGPIPE, SIG_IGN);
        pid = fork();
        if (pid == 0) {
            if (terminal) {
                // The child leaves the test's session, so the pty is not tied to the terminal the
                // tests were started from.
                setsid();
                dup2(slave, 0);
                dup2(slave, 1);
            } else {
                dup2(in[0], 0);
                dup2(out[1], 1);
            }
            dup2(err[1], 2);
            // Relative names such as g.pgn and pavlor.debug then land in the test's directory.
            // _exit leaves without running the exit handlers copied from the test process.
            if (chdir(directory.c_str()) != 0) _exit(126);
            // The child has copies of the parent's pipe ends too. If it kept the write end of its
            // own input, CloseInput could never give it an end of file.
            for (int fd = 3; fd < 256; ++fd) close(fd);
            ExecCli(arguments, directory + "/config");
        }
        // The parent's copies of the child's ends have to go, or the reader would never see the
        // output end after the program exits.
        close(err[1]);
        if (terminal) {
            close(slave);
            // One descriptor serves both ways on a pty: Type writes to it while the reader thread
            // reads from it.
            input = master;
            // The descriptors are captured by value because the arrays are locals of this
            // constructor and the thread outlives it.
            reader = std::thread([this, e = err[0]] { Read(master, e); });
        } else {
            close(in[0]);
            close(out[1]);
            input = in[1];
            reader = std::thread([this, o = out[0], e = err[0]] { Read(o, e); });
        }
    }

    ~Console() {
        // Status -2 means that Wait has not collected the program yet. Once it has, the pid may
        // belong to another process and must not be signalled.
        if (pid > 0 && status == -2) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        CloseInput();
        // The reader is joined before the master is closed, since it may still be polling that
        // descriptor. The kill comes first so that the outputs end and the join can return.
        if (reader.joinable()) reader.join();
        if (master >= 0) close(master);
    }

    void Type(const std::string& text) {
        // After CloseInput the descriptor is -1 and typed text is dropped. The unused result only
        // quiets the warning about ignoring write's return value.
        if (input >= 0) [[maybe_unused]]
            auto n = write(input, text.data(), text.size());
    }
    // With pipes the program sees end of file. On a pty this only stops further typing, because
    // the master is still needed for output, so those tests type Ctrl-D instead.
    void CloseInput() {
        if (input >= 0 && input != master) close(input);
        input = -1;
    }
    // The program's exit status, or -1 when it had to be killed.
    int Wait(int seconds = 15) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int raw = 0;
        // WNOHANG makes waitpid return 0 while the program runs, so the deadline is checked about
        // every 5 ms.
        while (waitpid(pid, &raw, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                status = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Death by a signal counts as -1 too, so a crash can't pass for a clean exit.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // Output may still sit in the pipes when the program exits. Joining the reader first lets
        // a test compare Output() and Errors() right after Wait.
        if (reader.joinable()) reader.join();
        return status;
    }
    // Searches everything shown since the start, so text that has already arrived matches at once.
    bool WaitForOutput(const std::string& text, int seconds = 10) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Output().find(text) == std::string::npos) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Returns a copy made under the lock, as the reader thread may be appending at the same
    // moment.
    std::string Output() {
        std::lock_guard lock(mutex);
        return output;
    }
    std::string Errors() {
        std::lock_guard lock(mutex);
        return errors;
    }
    // Whether the terminal echoes what is typed (pty only).
    bool Echoing() {
        // Both sides of a pty share one set of terminal settings, so asking the master shows what
        // the program has set on its own side.
        struct termios t;
        return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

  private:
    // Runs on the reader thread and collects both outputs as they come, so the program can't block
    // on a full pipe. It ends when both have closed.
    void Read(int out, int err) {
        int fds[2] = {out, err};
        int open = 2;
        while (open > 0) {
            // poll skips negative descriptors, so an output that has ended stays in the array as
            // -1 without waking the loop.
            pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
            // Twenty seconds without a byte from either output also ends the reading, so a join
            // can't hang on a silent program.
            if (poll(p, 2, 20000) <= 0) break;
            for (int i = 0; i < 2; ++i) {
                // A hang-up may come without POLLIN, and it takes a read to find the end of the
                // output.
                if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[4096];
                ssize_t n = read(fds[i], buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard lock(mutex);
                    (i == 0 ? output : errors).append(buffer, static_cast<size_t>(n));
                    continue;
                }
                // Zero or an error is the end; a pty master typically reports an error once the
                // program has gone. The master stays open here, because Type and Echoing use it
                // and the destructor closes it.
                if (fds[i] != master) close(fds[i]);
                fds[i] = -1;
                --open;
            }
            for (int i = 0; i < 2; ++i) p[i].fd = fds[i];
        }
        // Reached with descriptors still open only when poll gave up.
        for (int fd : fds)
            if (fd >= 0 && fd != master) close(fd);
    }

    pid_t pid = -1;
    // input is where Type writes: the pipe's write end or the master, and -1 once closed. master
    // stays -1 without a terminal.
    int input = -1, master = -1;
    // -2 until Wait has collected the program, then its exit status or -1.
    int status = -2;
    std::thread reader;
    // Guards output and errors, which the reader thread fills while the test reads them.
    std::mutex mutex;
    std::string output, errors;
};

struct FilterCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> pieces;  // successive outputs
    // What all the pieces together must leave.
    std::string shown;
};

class TerminalFilterTest : public ::testing::TestWithParam<FilterCase> {};

// One filter takes all pieces in turn, so a sequence cut between two outputs has to be remembered
// from one call to the next.
TEST_P(TerminalFilterTest, OnlyHarmlessBytesReachTheTerminal) {
    TerminalTextFilter filter;
    std::string shown;
    for (const std::string& piece : GetParam().pieces) shown += filter.Filter(piece);
    EXPECT_EQ(shown, GetParam().shown);
}

// Colour sequences survive, while other sequences vanish whole, with their text. In the overlong
// case 100 digits go in and 37 come out: the escape, the bracket and 63 digits are cut, 65 bytes
// in all. The literal with "cb" is split so that the compiler doesn't read c and b as more hex
// digits of \x1b.
const FilterCase FilterCases[] = {
    {"PlainTextAndLineEnds", {"a\tb\nc\a\b"}, "a\tb\nc\a\b"},
    {"ColoursPass", {"\033[1mbob\033[0m"}, "\033[1mbob\033[0m"},
    {"ColourSplitAcrossOutputs", {"x\033", "[1;3", "1mred"}, "x\033[1;31mred"},
    {"TitleIsDropped", {"a\033]0;evil\007b"}, "ab"},
    {"TitleEndedByStringTerminator", {"a\033]2;evil\033\\b"}, "ab"},
    {"CursorAndScreenControlsAreDropped", {"a\033[2J\033[10;1Hb\033[6nc"}, "abc"},
    {"DeviceControlIsDropped", {"a\033Pq#0;2;0\033\\b"}, "ab"},
    {"OtherControlBytesAreDropped",
     {std::string("a\x01\x7f\x0e\x1b"
                  "cb",
                  7)},
     "ab"},
    {"EightBitTextPasses", {"K\xc3\xb6nig"}, "K\xc3\xb6nig"},
    // An overlong sequence loses its start; what follows is plain text, never a sequence.
    {"OverlongSequenceIsCut",
     {"a\033[" + std::string(100, '1') + "mb"},
     "a" + std::string(37, '1') + "mb"},
};

INSTANTIATE_TEST_SUITE_P(Filter, TerminalFilterTest, ::testing::ValuesIn(FilterCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Gives each test its own server double and a fresh directory, numbered by a counter that lasts
// for the whole process.
class ConsoleTest : public ::testing::Test {
  protected:
    ConsoleTest() {
        static int count = 0;
        directory = FreshDirectory("console" + std::to_string(++count));
    }
    // The port is read at the time of the call, and the tests start the server before they ask for
    // the arguments.
    std::vector<std::string> Arguments(std::vector<std::string> more = {}) {
        std::vector<std::string> a = {"-ics", "-icshost", "127.0.0.1", "-icsport",
                                      server.PortText()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    IcsServerDouble server;
    std::string directory;
};

TEST_F(ConsoleTest, LogsOnShowsOutputAndRelaysTypedLinesAndCommands) {
    ASSERT_TRUE(
        server.Start("send Welcome to the Free Internet Chess Server at freechess.org\n"
                     "raw login: \n"
                     "expect guest\n"
                     "send Logging you in as \"GuestAB\"\n"
                     "raw fics% \n"
                     "expect $style 12\n"
                     "send bob tells you: hi\\a\n"
                     "raw fics% \n"
                     "expect :seek\n"
                     "expect finger\n"
                     "send bye\n"
                     "close\n",
                     directory));
    Console console(Arguments(), directory);
    console.Type("guest\n");
    // The server sends the tell only after it has received $style 12, so the logon is over before
    // the commands are typed.
    ASSERT_TRUE(console.WaitForOutput("hi"));
    console.Type(":Flip View\n:No Such Command\n::seek\nfinger\n");
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_EQ(server.Wait(), 0) << server.Errors();
    // The comparison is exact: neither the typed lines nor the commands may show up. Prompts sent
    // with raw have no line end, so the next text follows on the same line.
    EXPECT_EQ(console.Output(),
              "Welcome to the Free Internet Chess Server at freechess.org\nlogin: Logging you in "
              "as \"GuestAB\"\nfics% bob tells you: hi\a\nfics% bye\n");
    std::string sent = server.Received();
    EXPECT_EQ(sent.find("Flip"), std::string::npos);
    EXPECT_EQ(sent.find("No Such"), std::string::npos);
    // A doubled colon sends the line with one colon. The \r\n in front proves that the second
    // colon did not go out as well.
    EXPECT_NE(sent.find("\r\n:seek\r\nfinger\r\n"), std::string::npos);
    EXPECT_NE(console.Errors().find("Unknown command \"No Such Command\""), std::string::npos);
    EXPECT_NE(console.Errors().find("Connection closed by ICS"), std::string::npos);
}

TEST_F(ConsoleTest, ObservedGameIsSavedByACommandLine) {
    ASSERT_TRUE(server.Start(
        "send Welcome to freechess.org\n"
        "raw fics% \n"
        "expect $style 12\n"
        "send <12> rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 "
        "1 1 1 0 7 alice bob 0 5 0 39 39 300 300 1 none (0:00) none 0 1 0\n"
        "send <12> rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR B -1 1 "
        "1 1 1 0 7 alice bob 0 5 0 39 39 300 300 1 P/e2-e4 (0:02) e4 0 1 0\n"
        "send boards sent\n"
        "expect quit\n"
        "close\n",
        directory));
    Console console(Arguments({"-debugMode", "true"}), directory);
    // This text follows both board lines, so the move is known before the save is typed.
    ASSERT_TRUE(console.WaitForOutput("boards sent"));
    console.Type(":Save Game g.pgn\nquit\n");
    EXPECT_EQ(console.Wait(), 0);
    std::string pgn;
    if (std::FILE* f = std::fopen((directory + "/g.pgn").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) pgn.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_NE(pgn.find("[White \"alice\"]"), std::string::npos) << pgn << console.Errors();
    // The move was never typed here; it comes from the second board line.
    EXPECT_NE(pgn.find("1. e4"), std::string::npos) << pgn << directory;
    EXPECT_EQ(server.Received().find("Save"), std::string::npos);
}

TEST_F(ConsoleTest, EndOfInputEndsTheProgramAfterTheLastLineIsSent) {
    // The last expect is never met and the server doesn't hang up, so the program has to end by
    // itself.
    ASSERT_TRUE(server.Start("raw login: \nexpect guest\nexpect never\n", directory));
    Console console(Arguments(), directory);
    console.Type("guest\n");
    console.CloseInput();
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_TRUE(server.WaitForReceived("guest\r\n"));
    EXPECT_NE(console.Errors().find("Got end of file from keyboard"), std::string::npos);
}

// On a terminal one Ctrl-D is forgiven; a second in a row ends the program.
TEST_F(ConsoleTest, TerminalEndsOnTheSecondEndOfInputInARow) {
    ASSERT_TRUE(server.Start("raw fics% \nexpect look\nexpect finger\nexpect never\n", directory));
    Console console(Arguments(), directory, true);
    ASSERT_TRUE(console.WaitForOutput("fics% "));
    // Ctrl-D at the start of a line makes the terminal give the program a read of zero bytes, yet
    // the terminal stays open and can deliver more. The line typed next breaks the row, so the
    // later Ctrl-D counts as a first one again.
    console.Type("\x04");
    console.Type("look\n");
    ASSERT_TRUE(server.WaitForReceived("look\r\n"));
    console.Type("\x04");
    console.Type("finger\n");
    ASSERT_TRUE(server.WaitForReceived("finger\r\n"));
    console.Type("\x04");
    console.Type("\x04");
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_NE(console.Errors().find("Got end of file from keyboard"), std::string::npos);
}

TEST_F(ConsoleTest, ServerCannotDriveTheTerminal) {
    ASSERT_TRUE(
        server.Start("send a\\x1b]0;evil\\x07b\\x1b[1mc\\x1b[0m\\x1b[2Jd\n"
                     "expect done\n"
                     "close\n",
                     directory));
    Console console(Arguments(), directory, true);
    ASSERT_TRUE(console.WaitForOutput("d"));
    console.Type("done\n");
    EXPECT_EQ(console.Wait(), 0);
    std::string output = console.Output();
    // The title and the clear-screen sequence are gone, while bold and reset stay in place. A
    // search is used because the terminal's echo of the typed line is in the output too.
    EXPECT_NE(output.find("ab\033[1mc\033[0md"), std::string::npos) << output;
    EXPECT_EQ(output.find("evil"), std::string::npos);
    EXPECT_EQ(output.find("\033[2J"), std::string::npos);
}

TEST_F(ConsoleTest, AutomaticTalkerPlaysOnWithoutAKeyboard) {
    ASSERT_TRUE(server.Start(
        "send Welcome\nraw fics% \nexpect $style 12\nsleep 200\nsend still here\nclose\n",
        directory));
    Console console(Arguments({"-zippyTalk", "true"}), directory);
    // The same end of input stops the program in the test without -zippyTalk. The script sleeps
    // before its last text, so that text shows the program lived on.
    console.CloseInput();
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_NE(console.Output().find("still here"), std::string::npos);
    EXPECT_NE(console.Errors().find("Connection closed by ICS"), std::string::npos);
    EXPECT_EQ(console.Errors().find("end of file from keyboard"), std::string::npos);
}

TEST_F(ConsoleTest, TerminalStopsEchoingWhileTheServerEchoes) {
    ASSERT_TRUE(
        server.Start("raw password: \\xff\\xfb\\x01\n"
                     "expect IAC 253 1\n"
                     "expect :sesame\n"
                     "raw \\xff\\xfc\\x01\\n\n"
                     "expect IAC 254 1\n"
                     "send bob tells you: hi\n"
                     "expect done\n"
                     "close\n",
                     directory));
    Console console(Arguments({"-debugMode", "true"}), directory, true);
    // The server's offer to echo (WILL ECHO, 255 251 1) is answered with DO ECHO (255 253 1). Echo
    // must already be off when that answer arrives, as it is checked at once.
    ASSERT_TRUE(server.WaitForReceived("\xff\xfd\x01"));
    EXPECT_FALSE(console.Echoing());
    console.Type(":sesame\n");  // a password, not a command
    // The server's WONT ECHO (255 252 1) is answered with DONT ECHO, and the terminal must echo
    // again by then.
    ASSERT_TRUE(server.WaitForReceived("\xff\xfe\x01"));
    EXPECT_TRUE(console.Echoing());
    ASSERT_TRUE(console.WaitForOutput("hi"));
    console.Type("done\n");
    EXPECT_EQ(console.Wait(), 0);
    std::string output = console.Output();
    EXPECT_EQ(output.find("sesame"), std::string::npos);
    EXPECT_EQ(console.Errors().find("sesame"), std::string::npos);
    // The server never sends this word, so it comes from the terminal's restored echo.
    EXPECT_NE(output.find("done"), std::string::npos);
    // The tell in its class colour on a terminal, normal text back in the terminal's own.
    EXPECT_NE(output.find(AnsiTextClass(5) + "bob tells you: hi\033[0m"), std::string::npos);
    // Pins the exact bytes, so that the search above can't pass on an empty colour.
    EXPECT_EQ(AnsiTextClass(5), "\033[0;38;2;255;0;0;1m");
    // The password stays out of the debug log.
    std::string log;
    if (std::FILE* f = std::fopen((directory + "/pavlor.debug").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) log.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_EQ(log.find("sesame"), std::string::npos);
    // The log still notes that a line was sent, with its text replaced.
    EXPECT_NE(log.find(">ICS: (hidden)"), std::string::npos);
}

}  // namespace
}  // namespace pavlor::test

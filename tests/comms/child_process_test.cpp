/*
 * Starts peer programs and system commands as child processes and checks the traffic over their
 * pipes, the errors of failed starts, and how children are ended and reaped. A test usually starts
 * a child through StartWatched, which collects its output in received, then writes a line and
 * serves the main loop until the answer has come. Results are examined after such a wait, because
 * output is handed over while the loop is served. Tests change shared state, such as the program
 * directory and the reaper's grace times, and TearDown sets it back.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comms/comms_fixture.h"
#include "frontend/debug_log.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

// Signal 0 checks the process without sending it anything. A zombie still counts as existing, so
// false after a kill shows that the child was reaped and not merely ended.
bool ProcessExists(unsigned pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0;
}

class ChildProcessTest : public CommsTest {
  protected:
    Received received;
    // These copies are made when the fixture is constructed, before a test body can overwrite the
    // globals.
    std::string savedProgramDirectory = programDirectory;
    AppSettings savedSettings = appSettings;

    void TearDown() override {
        // The base clean-up comes first, so its kills and waits still run under the settings the
        // test chose.
        CommsTest::TearDown();
        programDirectory = savedProgramDirectory;
        appSettings = savedSettings;
        // The grace times go back to a fixed 1000 ms, not to saved values as above.
        childReaper().termGraceMs = 1000;
        childReaper().killGraceMs = 1000;
    }

    PeerLink* StartWatched(const std::string& command, const std::string& directory = "") {
        PeerLink* link = Start(command, directory);
        // The check matters because WatchInput takes a null link as a request for the console
        // source, so a failed start would otherwise watch the console.
        if (link) WatchInput(link, true, Collect, &received);
        return link;
    }

    // Takes the first line that arrives after the write as the answer, so earlier output must have
    // been waited for already. A late line would be mistaken for the reply; a timeout records a
    // failure and gives an empty string.
    std::string Ask(PeerLink* link, const std::string& line) {
        size_t before = received.data.size();
        Write(link, line + "\n");
        EXPECT_TRUE(WaitForLines(received, before + 1)) << line;
        return received.data.size() > before ? received.data[before] : "";
    }
};

TEST_F(ChildProcessTest, LinesGoBothWaysAndStandardErrorJoinsOutput) {
    PeerLink* link = StartWatched(Peer("echo_child"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->channelKind, ProcChild);
    EXPECT_EQ(link->fromChannel, NoHandle) << "the reader owns the output pipe";
    EXPECT_EQ(Ask(link, "hello"), "hello\n");
    EXPECT_EQ(Ask(link, "stderr oops"), "oops\n");
    // The doubled backslashes send the escapes as plain text, so the request stays one line. Two
    // lines come back without carriage returns: Ask returns "a" and the wait below needs four
    // entries, namely hello, oops, a and b.
    EXPECT_EQ(Ask(link, "raw a\\r\\nb\\r\\n"), "a\n");
    ASSERT_TRUE(WaitForLines(received, 4));
    EXPECT_EQ(received.data[3], "b\n");
}

TEST_F(ChildProcessTest, CommandLineIsSplitWithoutShell) {
    // Six arguments are expected. Quotes keep inner spaces, the backslash joins "six seven", and
    // the empty pair of quotes at the end still counts, which the peer's brackets make visible as
    // [].
    PeerLink* link = StartWatched(Peer("echo_child") +
                                  R"( one 'two  three' "four \"five\"" six\ seven '$HOME;x' "")");
    ASSERT_NE(link, nullptr);
    Write(link, "args\n");
    ASSERT_TRUE(WaitForLines(received, 6));
    std::vector<std::string> expected = {"[one]\n",       "[two  three]\n", "[four \"five\"]\n",
                                         "[six seven]\n", "[$HOME;x]\n",    "[]\n"};
    EXPECT_EQ(received.data, expected);
}

TEST_F(ChildProcessTest, WorkingDirectoryIsTakenFromProgramDirectory) {
    // The process number in the name keeps test programs running at the same time out of each
    // other's directories.
    fs::path base = fs::temp_directory_path() / ("pavlor-comms-" + std::to_string(getpid()));
    fs::create_directories(base / "engines");
    programDirectory = base.string();
    std::string current = fs::current_path().string();
    struct Case {
        std::string directory, expected;
    };
    // An empty directory means the test's own current directory, not programDirectory. A relative
    // one is looked up below programDirectory, and an absolute one is taken as it stands.
    for (const Case& c :
         {Case{"", current}, Case{"engines", (base / "engines").string()}, Case{"/tmp", "/tmp"}}) {
        received = {};
        PeerLink* link = StartWatched(Peer("echo_child"), c.directory);
        ASSERT_NE(link, nullptr) << c.directory;
        EXPECT_EQ(Ask(link, "pwd"), c.expected + "\n") << "directory '" << c.directory << "'";
        // Stops the finished round's source before received is reused. StartWatched returns the
        // link and not the source, so the source is taken from what Collect recorded; the child
        // itself stays in links for TearDown.
        UnwatchInput(received.sources.empty() ? nullptr : received.sources.front());
    }
    PeerLink* missing = nullptr;
    EXPECT_EQ(StartChildProcess(Peer("echo_child"), "no-such-dir", missing), ENOENT);
    EXPECT_EQ(missing, nullptr);
    fs::remove_all(base);
}

TEST_F(ChildProcessTest, ProgramsThatCannotRunReportTheirError) {
    std::string notExecutable = std::string(PAVLOR_FIXTURES_DIR) + "/comms/not_executable.txt";
    struct Case {
        std::string command;
        int error;
    };
    // A path with a slash and a bare name both give ENOENT when nothing is found. The text file
    // must stay without execute permission to give EACCES. The last two lines cannot be split into
    // arguments, hence EINVAL.
    for (const Case& c :
         {Case{"/no/such/engine", ENOENT}, Case{"no-such-engine-on-path", ENOENT},
          Case{notExecutable, EACCES}, Case{"engine 'unterminated", EINVAL}, Case{"   ", EINVAL}}) {
        PeerLink* link = reinterpret_cast<PeerLink*>(&received);  // must be reset to none
        EXPECT_EQ(StartChildProcess(c.command, "", link), c.error) << c.command;
        EXPECT_EQ(link, nullptr) << c.command;
    }
}

TEST_F(ChildProcessTest, ChildThatExitsAtOnceGivesEndOfFileAndIsReaped) {
    PeerLink* link = StartWatched("/bin/true");
    ASSERT_NE(link, nullptr);
    unsigned pid = link->pid;
    ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); }));
    EXPECT_EQ(received.endsOfFile, 1);
    EXPECT_TRUE(received.data.empty());
    siginfo_t exited = {};
    // Blocks until the child has exited, while WNOWAIT leaves its status for the reaper. End of
    // output alone does not prove that the child's end of the input pipe is closed, so without
    // this wait the write below could still succeed.
    ASSERT_EQ(waitid(P_PID, pid, &exited, WEXITED | WNOWAIT), 0);  // gone, not yet reaped
    int error = 0;
    EXPECT_EQ(WriteToProcess(link, "quit\n", 5, error), -1) << "a dead child is an error, no crash";
    // EPIPE can be seen here because the fixture's constructor has the broken pipe signal ignored.
    EXPECT_EQ(error, EPIPE);
    Kill(link, false);
    ASSERT_TRUE(WaitForChildrenReaped(5000));
    EXPECT_FALSE(ProcessExists(pid)) << "no zombie left";
}

TEST_F(ChildProcessTest, KilledChildSeesEndOfFileWhileAnotherChildRuns) {
    // A second child must not hold a copy of the first child's input pipe.
    PeerLink* first = StartWatched("/bin/cat");
    // Started while the first child's input pipe is already open in this process, which is when a
    // copy could be inherited. It is not watched, so its output cannot mix with the first child's
    // lines.
    PeerLink* second = Start("/bin/cat");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Ask(first, "e2e4"), "e2e4\n");
    unsigned pid = first->pid;
    // No signal is asked for, so cat has to leave because its input ended. That happens once the
    // last copy of the pipe's write end is closed.
    Kill(first, false);
    ASSERT_TRUE(loop.RunUntil([&] { return received.endsOfFile == 1; }));
    ASSERT_TRUE(WaitForChildrenReaped(5000));
    EXPECT_FALSE(ProcessExists(pid));
    EXPECT_TRUE(ProcessExists(second->pid));
}

TEST_F(ChildProcessTest, ChildIgnoringEndOfFileIsEndedWhenSignalsAreAllowed) {
    childReaper().termGraceMs = 50;
    childReaper().killGraceMs = 50;
    for (std::string option : {"", " --ignore-term"}) {
        received = {};
        PeerLink* link = StartWatched(Peer("eof_ignoring_child") + option);
        ASSERT_NE(link, nullptr);
        // The first line shows that the child is up. Killing it sooner could end it before it had
        // arranged what it ignores, and the test would pass for the wrong reason.
        ASSERT_TRUE(WaitForLines(received, 1)) << option;
        unsigned pid = link->pid;
        Kill(link, true);
        EXPECT_TRUE(WaitForChildrenReaped(5000)) << option;
        EXPECT_FALSE(ProcessExists(pid)) << option;
    }
}

TEST_F(ChildProcessTest, ChildIgnoringEndOfFileIsLeftRunningWithoutSignalFlag) {
    childReaper().termGraceMs = 20;
    childReaper().killGraceMs = 20;
    PeerLink* link = StartWatched(Peer("eof_ignoring_child"));
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(WaitForLines(received, 1));
    pid_t pid = link->process;
    Kill(link, false);
    // 200 ms is well past both 20 ms grace times, so a child still alive was spared because of the
    // flag and not because a wait was still going on.
    loop.RunFor(200);
    EXPECT_TRUE(ProcessExists(static_cast<unsigned>(pid)));
    EXPECT_EQ(ChildrenAwaitingReap(), 1);
    // The test has to end this child itself, since it ignores end of file and the reaper was told
    // not to signal it.
    kill(pid, SIGKILL);
    EXPECT_TRUE(WaitForChildrenReaped(5000)) << "still reaped once it goes";
}

TEST_F(ChildProcessTest, InterruptSignalsTheChild) {
    PeerLink* link = StartWatched(Peer("echo_child"));
    ASSERT_NE(link, nullptr);
    // The answer proves that the child is running before the interrupt is sent; an interrupt
    // during its start could end it instead of being reported.
    EXPECT_EQ(Ask(link, "ready?"), "ready?\n");
    InterruptChild(link);
    ASSERT_TRUE(WaitForLines(received, 2));
    EXPECT_EQ(received.data[1], "interrupted\n");
    InterruptChild(nullptr);
}

TEST_F(ChildProcessTest, WriteWithoutLinkGoesToTheIcsWindow) {
    int error = -1;
    // Without a link the text lands in loop.icsOutput, the full length is returned and error is
    // set to 0, which the starting value of -1 makes visible.
    EXPECT_EQ(WriteToProcess(nullptr, "tell x hi\n", 10, error), 10);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(WriteToProcessPaced(nullptr, "ok\n", 3, error, 500), 3);
    EXPECT_EQ(loop.icsOutput, (std::vector<std::string>{"tell x hi\n", "ok\n"}));
    KillChildProcess(nullptr, true);
}

TEST_F(ChildProcessTest, TelnetProgramGetsHostAndPortAsSeparateArguments) {
    appSettings.telnetProgram = Peer("echo_child");
    struct Case {
        std::string host, port;
        std::vector<std::string> arguments;
    };
    // The apostrophe, blanks and semicolon must come back inside one argument, so the host has to
    // be quoted before the command line is split. An empty port adds no argument at all, not an
    // empty one.
    for (const Case& c : {Case{"chess.example", "5000", {"[chess.example]\n", "[5000]\n"}},
                          Case{"it's; rm x", "", {"[it's; rm x]\n"}}}) {
        received = {};
        PeerLink* link = nullptr;
        ASSERT_EQ(StartTelnetProgram(c.host, c.port, link), 0);
        // This start does not go through Start, so the link is registered by hand for TearDown to
        // kill.
        links.push_back(link);
        WatchInput(link, true, Collect, &received);
        Write(link, "args\n");
        ASSERT_TRUE(WaitForLines(received, c.arguments.size()));
        EXPECT_EQ(received.data, c.arguments);
    }
}

TEST_F(ChildProcessTest, StartIsWrittenToTheDebugLog) {
    std::string path =
        fs::temp_directory_path() / ("pavlor-comms-debug-" + std::to_string(getpid()));
    appSettings.debugMode = true;
    OpenDebugLog(path.c_str());
    Start("/bin/cat -u", "/tmp");
    // The log is closed before the file is read, so that the entry is complete on disk. The
    // comparison is exact, so an extra line or prefix in the log would fail it.
    CloseDebugLog();
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "StartChildProcess (dir=\"/tmp\") /bin/cat -u\n");
    fs::remove(path);
}

}  // namespace
}  // namespace pavlor::test

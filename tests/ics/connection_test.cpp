// The server link over real sockets: routes, the writes and their translation, the telnet echo
// exchange, the logon script, the keyboard relay and the end of the connection.
#include "ics/connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "comms/input_watch.h"
#include "comms/remote_shell.h"
#include "controller/startup.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/ics_link_fixture.h"
#include "ics/ics_state.h"
#include "ics/output_parser.h"
#include "ics/telnet_options.h"
#include "settings/app_settings.h"
#include "support/file_text.h"

namespace pavlor::test {
namespace {

// A port on 127.0.0.1 that nobody listens on.
int UnusedPort() {
    // The address keeps port 0 when it is bound, which makes the kernel choose a free port;
    // getsockname then reads the choice back. As listen is never called and the socket is closed,
    // a connection to that port is refused.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class ConnectionTest : public IcsTest {
  protected:
    // Opens the debug log in the test directory.
    std::string StartDebugLog() {
        appSettings.debugMode = true;
        std::string path = directory + "/pavlor.debug";
        OpenDebugLog(path.c_str());
        return path;
    }
    // A derived destructor runs before the base one, so the log is closed while the IcsTest part
    // still exists.
    ~ConnectionTest() override { CloseDebugLog(); }
};

TEST_F(ConnectionTest, LinesGoOutWithCarriageReturnsAndDoubledIacOnDirectTcp) {
    Connect(Script({"expect done"}));
    // The literal is cut after \xff because a hex escape takes in all hex digits that follow it,
    // and "b" is one.
    Type(
        "say a\xff"
        "b\n");
    Type("done\n");
    // TCP keeps the order of bytes, so once the last line has arrived the earlier ones have too,
    // and the whole of what was received can be compared.
    ASSERT_TRUE(RunUntilSent("done\r\n"));
    EXPECT_EQ(server.Received(),
              "say a\xff\xff"
              "b\r\ndone\r\n");
}

TEST_F(ConnectionTest, LinesGoOutUnchangedThroughATelnetProgram) {
    Connect(Script({"expect done"}));
    // Set after Connect, so the socket is still a direct one and the setting affects the
    // translation alone.
    appSettings.useTelnet = true;  // the link reads the route at each write
    Type(
        "say a\xff"
        "b\n");
    Type("done\n");
    ASSERT_TRUE(RunUntilSent("done\n"));
    EXPECT_EQ(server.Received(),
              "say a\xff"
              "b\ndone\n");
}

TEST_F(ConnectionTest, TranslationOfALongWriteKeepsEveryByteAndReportsTheCallersCount) {
    Connect(Script({"expect end"}));
    // 9004 bytes go in and 18005 come out: each of the 9000 newlines becomes two bytes and "end\n"
    // becomes five. The return value must still be 9004, the count in the caller's terms, not the
    // count on the wire.
    std::string text(9000, '\n');
    text += "end\n";
    // Starts at a value other than 0, so that the check below proves the write set it.
    int error = -1;
    EXPECT_EQ(WriteToIcs(icsConnection, text.data(), static_cast<int>(text.size()), error),
              static_cast<int>(text.size()));
    EXPECT_EQ(error, 0);
    std::string expected;
    for (int i = 0; i < 9000; ++i) expected += "\r\n";
    expected += "end\r\n";
    ASSERT_TRUE(RunUntilSent("end\r\n"));
    EXPECT_EQ(server.Received(), expected);
}

TEST_F(ConnectionTest, DebugLogShowsControlBytesInOctal) {
    std::string log = StartDebugLog();
    Connect(Script({"expect x*"}));
    IcsSend("x\x01\xe9\n");
    ASSERT_TRUE(RunUntilSent("\r\n"));
    // The log holds the line as translated, carriage return included: 0x01 becomes \001, 0xe9
    // becomes \351, and the line end becomes \015\012.
    EXPECT_NE(ReadFile(log).find(">ICS: x\\001\\351\\015\\012\n"), std::string::npos);
}

TEST_F(ConnectionTest, EchoedPasswordIsHiddenAndNeverLogged) {
    std::string log = StartDebugLog();
    // The server offers to echo (255 251 1), waits for the acceptance (255 253 1) and the
    // password, then withdraws the offer (255 252 1) and waits for that to be acknowledged (255
    // 254 1). Typed text has to be hidden between the two answers and visible again after the
    // second.
    Connect(Script({"raw password: \\xff\\xfb\\x01", "expect IAC 253 1", "expect sesame",
                    "raw \\xff\\xfc\\x01\\nfics% ", "expect IAC 254 1", "expect tell *"}));
    ASSERT_TRUE(RunUntilSent("\xff\xfd\x01"));
    EXPECT_TRUE(ics.serverEchoes);
    EXPECT_TRUE(TypedTextHidden());
    Type("sesame\n");
    ASSERT_TRUE(RunUntilSent("\xff\xfe\x01"));
    EXPECT_FALSE(ics.serverEchoes);
    Type("tell bob hi\n");
    ASSERT_TRUE(RunUntilSent("tell bob hi"));
    // Exactly one switch to hidden and one back; a repeated notice for an unchanged state would
    // fail here.
    EXPECT_EQ(frontEnd.hiddenChanges, (std::vector<bool>{true, false}));
    std::string text = ReadFile(log);
    EXPECT_EQ(text.find("sesame"), std::string::npos);
    EXPECT_NE(text.find(">ICS: (hidden)"), std::string::npos);
    EXPECT_NE(text.find(">ICS: tell bob hi"), std::string::npos);
    // In the log, ">" marks what the program sends and "<" what the server sent, for telnet
    // options as for text.
    EXPECT_NE(text.find(">DO ECHO "), std::string::npos);
    EXPECT_NE(text.find("\n<WILL ECHO "), std::string::npos);
    // The telnet bytes are never shown; the text around them is.
    EXPECT_EQ(frontEnd.PlainShown().find('\xff'), std::string::npos);
    EXPECT_EQ(frontEnd.PlainShown().rfind("password: ", 0), 0u);
}

struct TelnetCase {
    const char* name;
    std::string received;  // from the server
    bool echoesBefore;
    std::string port;    // internetChessServerPort while the bytes arrive
    std::string answer;  // what goes back; "" for nothing
    bool echoesAfter;
};

// Each case runs on a connection of its own, so no echo state or half-read sequence passes from
// one case to the next.
class TelnetOptionTest : public ConnectionTest, public ::testing::WithParamInterface<TelnetCase> {};

TEST_P(TelnetOptionTest, AnswersAndEchoState) {
    const TelnetCase& t = GetParam();
    Connect(Script({"expect end"}));
    // Changed once the connection is up, so "23" affects how the option is answered and not where
    // the socket connects.
    appSettings.internetChessServerPort = t.port;
    ics.serverEchoes = t.echoesBefore;
    // The plain text behind the sequence shows where the parser takes the sequence to end: if it
    // took a byte too many or too few, "after" would be shown damaged.
    Feed(t.received + "after");
    // A case with no answer gives nothing to wait for, so this line serves as the marker. An
    // answer would have gone out before it and would show up in front of "end".
    IcsSend("end\n");
    ASSERT_TRUE(RunUntilSent("end\r\n"));
    EXPECT_EQ(server.Received(), t.answer + "end\r\n");
    EXPECT_EQ(ics.serverEchoes, t.echoesAfter);
    EXPECT_EQ(frontEnd.PlainShown(), "after");
}

// The second byte is the telnet verb: 0xfb WILL, 0xfc WONT, 0xfd DO, 0xfe DONT; the third is the
// option, 1 being ECHO. An offer that changes nothing gets no answer, which keeps two ends from
// acknowledging each other without end. For example, WILL ECHO is answered with DO ECHO when echo
// is off and with nothing when it is already on. 0xf1 is a command without an option byte, so just
// two bytes are dropped.
const TelnetCase TelnetCases[] = {
    {"WillEchoIsAccepted", "\xff\xfb\x01", false, "5000", "\xff\xfd\x01", true},
    {"WillEchoTwiceIsAnsweredOnce", "\xff\xfb\x01", true, "5000", "", true},
    {"WillEchoOnTelnetPortWithLocalEditingIsRefused", "\xff\xfb\x01", false, "23", "\xff\xfe\x01",
     false},
    {"WillOtherOptionIsRefused", "\xff\xfb\x03", false, "5000", "\xff\xfe\x03", false},
    {"WontEchoWhileEchoing", "\xff\xfc\x01", true, "5000", "\xff\xfe\x01", false},
    {"WontEchoWhenNotEchoing", "\xff\xfc\x01", false, "5000", "", false},
    {"DoIsRefused", "\xff\xfd\x18", false, "5000", "\xff\xfc\x18", false},
    {"DontIsIgnored", "\xff\xfe\x01", false, "5000", "", false},
    {"OtherCommandIsDropped", "\xff\xf1", false, "5000", "", false},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Telnet, TelnetOptionTest, ::testing::ValuesIn(TelnetCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConnectionTest, DoubledIacIsShownAsOneByte) {
    Connect(Script({}));
    Feed(
        "a\xff\xff"
        "b\n");
    EXPECT_EQ(frontEnd.PlainShown(),
              "a\xff"
              "b\n");
}

// Wherever a read ends, a telnet sequence is acted on once its rest arrives and no byte of it is
// shown; a doubled IAC shows one byte 255.
TEST_F(ConnectionTest, TelnetSequenceSplitAcrossReadsIsActedOnAndNeverShown) {
    Connect(Script({"expect end"}));
    const std::string text =
        "a\xff\xfb\x01"
        "b\xff\xff"
        "c\n";
    std::string expected;
    // The text has 9 bytes, so the cuts run from 1 to 8. Cuts 2 and 3 fall inside the ECHO offer,
    // and cut 6 falls between the two bytes 255, where the first read ends on a lone 255 that
    // can't be judged yet.
    for (size_t cut = 1; cut < text.size(); ++cut) {
        // Each pass must start from the same state. With serverEchoes still true from the pass
        // before, the offer would get no answer and the expected bytes would not match.
        ResetIcsParser();
        ics.serverEchoes = false;
        frontEnd.plain.clear();
        Feed(text.substr(0, cut));
        Feed(text.substr(cut));
        EXPECT_EQ(frontEnd.PlainShown(),
                  "ab\xff"
                  "c\n")
            << "cut at " << cut;
        EXPECT_TRUE(ics.serverEchoes) << "cut at " << cut;
        // One acceptance per pass, so 24 bytes in all stand before the final "end".
        expected += "\xff\xfd\x01";
    }
    IcsSend("end\n");
    ASSERT_TRUE(RunUntilSent("end\r\n"));
    EXPECT_EQ(server.Received(), expected + "end\r\n");
}

TEST_F(ConnectionTest, TelnetOptionsAreLeftToATelnetProgram) {
    Connect(Script({"expect end"}));
    appSettings.useTelnet = true;
    // An ECHO offer and a DO for another option, both of which would be answered on a direct link.
    // Here a telnet program is taken to handle them, so "end" must be the first thing sent.
    Feed("\xff\xfb\x01\xff\xfd\x18");
    IcsSend("end\n");
    ASSERT_TRUE(RunUntilSent("end\n"));
    EXPECT_EQ(server.Received(), "end\n");
}

TEST_F(ConnectionTest, LogonScriptIsSentOnceUnchangedAndKeptOutOfTheDebugLog) {
    std::string log = StartDebugLog();
    programDirectory = directory;
    {
        // The inner block closes the stream, which flushes the file to disk before the connection
        // can ask for it.
        std::ofstream script(directory + "/ics.ini");
        script << "guest\nopen sesame\nset seek 0\n";
    }
    // The second "login: " is there to tempt the program into sending the script again. "send
    // again" follows it, so the test can tell when that prompt has been taken in.
    Connect(Script({"send Welcome", "raw login: ", "expect set seek 0", "raw login: ", "send again",
                    "expect end"}));
    ASSERT_TRUE(RunUntilSent("set seek 0\n"));
    ASSERT_TRUE(frontEnd.RunUntil(
        [&] { return frontEnd.PlainShown().find("again") != std::string::npos; }));
    IcsSend("end\n");
    ASSERT_TRUE(RunUntilSent("end\r\n"));
    // The script lines keep their bare newlines while "end", sent over the same link, gets a
    // carriage return: the script bypasses the translation.
    EXPECT_EQ(server.Received(), "guest\nopen sesame\nset seek 0\nend\r\n");
    EXPECT_TRUE(ics.logonScriptSent);
    std::string text = ReadFile(log);
    EXPECT_EQ(text.find("sesame"), std::string::npos);
    EXPECT_NE(text.find(">ICS: (hidden)\n"), std::string::npos);
    EXPECT_NE(text.find(">ICS: end\\015\\012\n"), std::string::npos);
}

TEST_F(ConnectionTest, MissingLogonScriptSendsNothing) {
    programDirectory = directory;
    Connect(Script({"raw login: ", "expect end"}));
    // The flag is set even though there was no file to send, so it means that the script has been
    // dealt with. Waiting for it makes sure the prompt was handled before "end" goes out.
    ASSERT_TRUE(frontEnd.RunUntil([] { return ics.logonScriptSent; }));
    IcsSend("end\n");
    ASSERT_TRUE(RunUntilSent("end\r\n"));
    EXPECT_EQ(server.Received(), "end\r\n");
}

TEST_F(ConnectionTest, ServerClosingEndsTheProgramQuietly) {
    endExpected = true;
    Connect(Script({"send Bye", "close"}));
    // The server closing the link is a normal end with status 0, although its message goes through
    // the same list as fatal errors.
    EXPECT_EQ(frontEnd.RunToEnd(), 0);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals.back(), "Exiting: Connection closed by ICS");
    EXPECT_NE(frontEnd.PlainShown().find("Bye"), std::string::npos);
    EXPECT_EQ(icsConnection, nullptr);
}

TEST_F(ConnectionTest, SecondEndOfKeyboardInARowEndsTheProgram) {
    endExpected = true;
    Connect(Script({"expect look"}));
    // A count of 0 stands for end of file. The end of the program arrives as a ProgramEnded
    // exception, whose status is kept so that the test can tell a first end of file, which is let
    // pass, from the one that ends the program.
    auto endOfKeyboard = [this] {
        try {
            DeliverConsoleInput(nullptr, 0);
        } catch (const ProgramEnded& ended) {
            frontEnd.endStatus = ended.status;
        }
    };
    endOfKeyboard();
    EXPECT_FALSE(frontEnd.endStatus);
    Type("look\n");  // typing starts the count again
    endOfKeyboard();
    EXPECT_FALSE(frontEnd.endStatus);
    endOfKeyboard();
    EXPECT_EQ(frontEnd.endStatus, 0);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals.back(), "Exiting: Got end of file from keyboard");
    // The line typed between the ends of file still reached the server.
    EXPECT_TRUE(server.WaitForReceived("look\r\n"));
}

TEST_F(ConnectionTest, KeyboardReadErrorIsFatal) {
    endExpected = true;
    Connect(Script({}));
    try {
        // A negative count is a failed read. Unlike end of file it ends the program the first
        // time, and with status 1 instead of 0.
        DeliverConsoleInput(nullptr, -1, 5);
    } catch (const ProgramEnded& ended) {
        frontEnd.endStatus = ended.status;
    }
    EXPECT_EQ(frontEnd.endStatus, 1);
}

// --- Routes -----------------------------------------------------------------------------------

struct RouteCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything and are handed
    // the test directory as an argument.
    void (*configure)(const std::string& directory);
    std::string shown;  // what the link's peer said, when it is a child
    std::string fatal;  // the start of the fatal message, when the route fails
    // 0 when the link opened and its peer then finished, 1 when the route could not be opened.
    int status;
};

// With echo as the shell program, the child prints its own arguments and exits. The text shown is
// therefore the command line the link was built with.
void SetRemoteShell(const std::string&, const char* user) {
    appSettings.gateway = "gw";
    appSettings.remoteShell = "/bin/echo";
    appSettings.remoteUser = user;
    appSettings.internetChessServerPort = "5000";
}

// The expected messages are beginnings, since some go on with text that differs from run to run,
// such as the unused port. That port is picked inside the lambda, when the case runs, and not
// while the table is being built.
const RouteCase RouteCases[] = {
    {"CommPortWinsOverHost",
     [](const std::string& d) { appSettings.internetChessServerCommPort = d + "/no-such-port"; },
     "", "Fatal Error: Could not open comm port ", 1},
    {"RemoteShellProgramWithUser", [](const std::string& d) { SetRemoteShell(d, "ann"); },
     "-l ann gw telnet 127.0.0.1 5000\n", "Exiting: Connection closed by ICS", 0},
    {"RemoteShellProgramWithoutUser", [](const std::string& d) { SetRemoteShell(d, ""); },
     "gw telnet 127.0.0.1 5000\n", "Exiting: Connection closed by ICS", 0},
    {"GatewayWithoutShellProgram",
     [](const std::string&) {
         appSettings.gateway = "127.0.0.1";
         appSettings.internetChessServerPort = "5000";
     },
     "", "Fatal Error: Could not connect to host 127.0.0.1, port 5000", 1},
    {"TelnetProgram",
     [](const std::string&) {
         appSettings.useTelnet = true;
         appSettings.telnetProgram = "/bin/echo";
         appSettings.internetChessServerPort = "5000";
     },
     "127.0.0.1 5000\n", "Exiting: Connection closed by ICS", 0},
    {"DirectTcpRefused",
     [](const std::string&) { appSettings.internetChessServerPort = std::to_string(UnusedPort()); },
     "", "Fatal Error: Could not connect to host 127.0.0.1, port ", 1},
};

class RouteTest : public ConnectionTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, OpensTheLinkItNames) {
    endExpected = true;
    const RouteCase& r = GetParam();
    r.configure(directory);
    // A route may fail during startup, outside the event loop, so the exception is caught here and
    // its status stored for the checks below.
    try {
        StartupPhase1();
        StartupPhase2();
    } catch (const ProgramEnded& ended) {
        frontEnd.endStatus = ended.status;
    }
    EXPECT_EQ(frontEnd.RunToEnd(), r.status);
    EXPECT_EQ(frontEnd.PlainShown(), r.shown);
    ASSERT_FALSE(frontEnd.fatals.empty());
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(frontEnd.fatals.back().rfind(r.fatal, 0), 0u) << frontEnd.fatals.back();
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteTest, ::testing::ValuesIn(RouteCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A pty stands in for the serial port: what the "modem" sends is parsed, typed lines and the
// program's commands go out as they are, and telnet options are left alone.
TEST_F(ConnectionTest, SerialPortCarriesTheSessionUntranslated) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. The other side can be
    // opened by name only after grantpt and unlockpt.
    int modem = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(modem, 0);
    ASSERT_EQ(grantpt(modem), 0);
    ASSERT_EQ(unlockpt(modem), 0);
    // Raw on both sides, so no line discipline changes a byte.
    struct termios raw;
    ASSERT_EQ(tcgetattr(modem, &raw), 0);
    cfmakeraw(&raw);
    tcsetattr(modem, TCSANOW, &raw);
    appSettings.internetChessServerCommPort = ptsname(modem);
    StartupPhase1();
    StartupPhase2();
    ASSERT_NE(icsConnection, nullptr);
    // The banner carries an ECHO offer in its middle, to show that a serial link does not answer
    // it.
    const std::string banner = "Welcome to freechess.org\n\xff\xfb\x01login: ";
    ASSERT_EQ(write(modem, banner.data(), banner.size()), static_cast<ssize_t>(banner.size()));
    ASSERT_TRUE(frontEnd.RunUntil(
        [&] { return frontEnd.PlainShown().find("login: ") != std::string::npos; }));
    EXPECT_EQ(ics.icsServerKind, IcsKindFree);
    Type("guest\n");
    std::string got;
    char buffer[256];
    // At most 100 waits of 100 ms, so a lost line fails the test after about ten seconds instead
    // of hanging it. A line may come in pieces, hence the appending until a newline is there.
    for (int tries = 0; tries < 100 && got.find('\n') == std::string::npos; ++tries) {
        pollfd p{modem, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(modem, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "guest\n");  // and no answer to WILL ECHO went out before it
    // The link is taken down by hand: the watch on it goes first, then the link itself, and both
    // globals are cleared so that nothing uses them afterwards. The modem side is closed last.
    if (icsInput) UnwatchInput(icsInput);
    icsInput = nullptr;
    KillChildProcess(icsConnection, false);
    icsConnection = nullptr;
    close(modem);
}

// --- Through a gateway's shell service ---------------------------------------------------------

// A shell service on 127.0.0.1 for one request: reads its four fields, connects back to the port
// named in the first, sends its answer on the main connection and reads what comes after until
// it has the expected text or the time is up.
class GatewayService {
  public:
    // The socket listens before the thread starts and before the constructor returns, so a
    // connection made at once is queued, not refused. Storing the kernel's port in the shared
    // shell state is what leads the program here, so the service must be built before startup
    // runs.
    GatewayService(std::string answerText, std::string expectedText)
        : answer(std::move(answerText)), expect(std::move(expectedText)) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        remoteShellService().servicePort = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    // The thread is joined before the descriptors are closed, since it may still be using them.
    // Resetting the shared state keeps later tests from connecting to this port.
    ~GatewayService() {
        if (thread.joinable()) thread.join();
        for (int fd : {listener, main, aux})
            if (fd >= 0) close(fd);
        remoteShellService() = RemoteShellState{};
    }
    // Once the service is done: the request fields and what came after them.
    std::vector<std::string> Fields() {
        // The thread fills the fields without a lock; joining it is what makes them readable here.
        // The joinable check lets both getters and the destructor be called in turn.
        if (thread.joinable()) thread.join();
        return fields;
    }
    std::string Received() {
        if (thread.joinable()) thread.join();
        return received;
    }

  private:
    bool Readable(int fd) {
        // False after ten seconds of silence or on an error, which ends Serve and so bounds how
        // long a join can take.
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 10000) > 0;
    }
    void Serve() {
        if (!Readable(listener)) return;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        main = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
        std::string field;
        char c;
        // Fields end with a null byte: "700\0ann\0" gives "700" and "ann". Reading byte by byte
        // leaves whatever follows the fourth null in the socket for the second loop, where a
        // larger read could swallow session text.
        while (fields.size() < 4 && Readable(main) && recv(main, &c, 1, 0) == 1) {
            if (c != '\0') {
                field += c;
                continue;
            }
            fields.push_back(field);
            field.clear();
        }
        if (fields.size() != 4) return;
        aux = socket(AF_INET, SOCK_STREAM, 0);
        // The caller's own address is reused with just the port replaced by the decimal number in
        // the first field.
        peer.sin_port = htons(static_cast<uint16_t>(std::stoi(fields[0])));
        if (connect(aux, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) return;
        // Sent after the second connection is up. MSG_NOSIGNAL turns a peer that has gone into an
        // error return, where SIGPIPE would kill the test program.
        send(main, answer.data(), answer.size(), MSG_NOSIGNAL);
        char buffer[256];
        while (received.find(expect) == std::string::npos && Readable(main)) {
            ssize_t n = recv(main, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
        }
        // Gives the program its end of file now, while the descriptor stays open for the
        // destructor to close.
        shutdown(main, SHUT_RDWR);
    }

    std::string answer, expect;
    int listener = -1, main = -1, aux = -1;
    std::vector<std::string> fields;
    std::string received;
    // Declared last, so the members the thread works on are initialised before it and destroyed
    // after it.
    std::thread thread;
};

class GatewayTest : public ConnectionTest {
  protected:
    GatewayTest() {
        // The program connects to the gateway, and the chess host is a mere name inside the
        // command sent there. It need not resolve on this machine.
        appSettings.gateway = "127.0.0.1";
        appSettings.remoteUser = "ann";
        appSettings.internetChessServerHost = "chess.example";
        appSettings.internetChessServerPort = "5000";
    }
    void StartUp() {
        try {
            StartupPhase1();
            StartupPhase2();
        } catch (const ProgramEnded& ended) {
            frontEnd.endStatus = ended.status;
        }
    }
};

TEST_F(GatewayTest, ServerLinkRunsThroughTheGatewaysShellAndGoesOutUntranslated) {
    // The length is given because a string built from the bare literal would stop at the leading
    // null and be empty. That first byte tells the program the request was accepted; 17 also takes
    // in the literal's closing null, and neither null is shown.
    GatewayService service(std::string("\0Welcome\nlogin: ", 17), "guest\n");
    StartUp();
    ASSERT_NE(icsConnection, nullptr);
    ASSERT_TRUE(frontEnd.RunUntil(
        [&] { return frontEnd.PlainShown().find("login: ") != std::string::npos; }));
    EXPECT_EQ(frontEnd.PlainShown(), "Welcome\nlogin: ");
    Type("guest\n");
    // Fields waits for the service to finish, and the service finishes on "guest\n", so the line
    // has to be typed first.
    std::vector<std::string> fields = service.Fields();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[2], "ann");
    EXPECT_EQ(fields[3], "telnet chess.example 5000");
    EXPECT_EQ(service.Received(), "guest\n");
}

TEST_F(GatewayTest, RefusalOfTheGatewaysShellEndsTheProgramWithItsText) {
    endExpected = true;
    // A first byte of 1 in place of 0 means refusal, with the reason behind it. "never" is text
    // that does not arrive, so the service reads on until the program closes the link or the wait
    // runs out.
    GatewayService service("\001rcmd: permission denied\n", "never");
    StartUp();
    EXPECT_EQ(frontEnd.RunToEnd(), 1);
    ASSERT_FALSE(frontEnd.fatals.empty());
    // The message is the server's text without the leading status byte and the final newline.
    EXPECT_EQ(frontEnd.fatals.front(), "Fatal Error: rcmd: permission denied");
}

}  // namespace
}  // namespace pavlor::test

/*
 * Runs the client inside the test process, against a scripted server or on text handed to it
 * directly. Connect starts the server and both startup phases, after which the front end's loop
 * drives the program until a condition holds. Feed and Type bypass the socket and the keyboard,
 * and turn a ProgramEnded exception into the front end's endStatus. TearDown fails a test that has
 * such a status without expecting it.
 */
#include "ics/ics_link_fixture.h"

#include <unistd.h>

#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/startup.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/output_parser.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/cli_runner.h"

namespace pavlor::test {

namespace {
int fixtureCount = 0;
}  // namespace

std::optional<int> IcsLoopFrontEnd::RunToEnd(int timeoutMs) {
    // The condition never holds, so only the program's end or the timeout stops the loop.
    RunUntil([] { return false; }, timeoutMs);
    return endStatus;
}

void IcsLoopFrontEnd::ShowIcsOutput(std::string_view text, bool fromUser) {
    RecordingFrontEnd::ShowIcsOutput(text, fromUser);
    // shown also gets class marks such as "{5}" between the texts, while plain holds the text
    // alone.
    shown += text;
    plain += text;
}

void IcsLoopFrontEnd::SetIcsTextClass(int classIndex) {
    shown += "{" + std::to_string(classIndex) + "}";
}

IcsTest::IcsTest() {
    ResetBackEndState();
    ResetIcsClient();
    appSettings.internetChessServerMode = true;
    appSettings.internetChessServerHost = "127.0.0.1";
    appSettings.noChessProgram = true;  // as ICS mode without the automatic player settles it
    appSettings.saveSettingsOnExit = false;
    directory = FreshDirectory("ics" + std::to_string(++fixtureCount));
}

IcsTest::~IcsTest() {
    // No link outlives its test, and no reader is left waiting on this front end.
    if (icsInput) UnwatchInput(icsInput);
    icsInput = nullptr;
    if (icsConnection) KillChildProcess(icsConnection, true);
    icsConnection = nullptr;
    UnwatchAllInputs();
    frontEnd.FinishReaders();
    ResetIcsClient();
}

void IcsTest::TearDown() {
    if (endExpected) return;
    EXPECT_FALSE(frontEnd.endStatus) << (frontEnd.fatals.empty() ? "" : frontEnd.fatals.back());
}

void IcsTest::Connect(const std::string& script) {
    ASSERT_TRUE(server.Start(script, directory)) << server.Errors();
    // Has to be set before the startup phases, which open the connection.
    appSettings.internetChessServerPort = server.PortText();
    StartupPhase1();
    StartupPhase2();
    ASSERT_NE(icsConnection, nullptr);
}

void IcsTest::Feed(const std::string& chunk) {
    // The parser takes a writable buffer, so it gets a copy.
    std::string copy = chunk;
    try {
        IcsOutputParser(icsInput, nullptr, copy.data(), static_cast<int>(copy.size()), 0);
    } catch (const ProgramEnded& ended) {
        frontEnd.endStatus = ended.status;
    }
}

void IcsTest::Type(const std::string& line) {
    try {
        DeliverConsoleInput(line.data(), static_cast<int>(line.size()));
    } catch (const ProgramEnded& ended) {
        frontEnd.endStatus = ended.status;
    }
}

bool IcsTest::RunUntilSent(const std::string& text, int timeoutMs) {
    return frontEnd.RunUntil([&] { return server.Received().find(text) != std::string::npos; },
                             timeoutMs);
}

// Sends a numbered marker line and waits for it; as the link keeps order, everything sent earlier
// has then arrived too.
std::string IcsTest::SentSoFar() {
    static int marker = 0;
    std::string line = "marker " + std::to_string(++marker) + "\n";
    IcsSend(line.c_str());
    // The line end is part of the search, so "marker 1" can't match "marker 12".
    std::string wire = line.substr(0, line.size() - 1) + "\r\n";
    if (!RunUntilSent(wire)) return "(marker not received)";
    std::string text = server.Received();
    std::string out;
    // Earlier markers go too.
    for (size_t at = 0; at < text.size();) {
        size_t found = text.find("marker ", at);
        if (found == std::string::npos) {
            out += text.substr(at);
            break;
        }
        // Keeps the text before a marker and skips to the line after it: "a\r\nmarker 1\r\nb\r\n"
        // gives "a\r\nb\r\n".
        out += text.substr(at, found - at);
        size_t end = text.find('\n', found);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string BoardLine::Text() const {
    std::string line = "<12>";
    for (const std::string& rank : ranks) line += " " + rank;
    // The fixed fields, such as the four castling flags, stay the same whatever the ranks hold.
    line += std::string(" ") + toMove + " -1 1 1 1 1 0 " + std::to_string(gameNumber) + " " +
            white + " " + black + " " + std::to_string(relation) + " 5 0 39 39 " +
            std::to_string(whiteSeconds) + " " + std::to_string(blackSeconds) + " " +
            std::to_string(moveNumber) + " " + verbose + " (0:00) " + pretty + " 0 1 0\n";
    return line;
}

// Each entry gets its own line end: {"send hi", "close"} gives "send hi\nclose\n".
std::string Script(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

}  // namespace pavlor::test

// What the server-link tests share: a front end whose loop serves the reader threads and keeps
// the server output with its text classes, and a connection to the server double.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ics_server_double.h"
#include "support/serving_front_end.h"

namespace pavlor::test {

class IcsLoopFrontEnd : public ServingFrontEnd {
  public:
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        return ServeUntil(done, timeoutMs);
    }
    // Serves hand-overs until the program ends; its status, or none when time ran out.
    std::optional<int> RunToEnd(int timeoutMs = 10000);

    // Text shown, with "{N}" written where the text class changes to N.
    void ShowIcsOutput(std::string_view text, bool fromUser) override;
    void SetIcsTextClass(int classIndex) override;
    void SetTypedTextHidden(bool hidden) override { hiddenChanges.push_back(hidden); }
    void ShowIcsWindowTitle(std::string_view title) override { icsTitles.emplace_back(title); }
    // The shown text without the class marks.
    std::string PlainShown() const { return plain; }

    std::string shown, plain;
    std::vector<bool> hiddenChanges;
    std::vector<std::string> icsTitles;
};

// A test with ICS mode on, shipped settings otherwise, and a clean client.
class IcsTest : public ::testing::Test {
  protected:
    IcsTest();
    ~IcsTest() override;
    // Unless a test says it expects the program to end, an end is a failure.
    void TearDown() override;
    bool endExpected = false;

    // Starts the server double on the script and connects to it as the program's start does.
    void Connect(const std::string& script);
    // Feeds the parser directly, as icsInput would.
    void Feed(const std::string& chunk);
    // Types a line as the interaction window's input line delivers it.
    void Type(const std::string& line);
    // Serves until the server has received text.
    bool RunUntilSent(const std::string& text, int timeoutMs = 10000);
    // Everything the program has sent so far, once the server has it (the server's script must
    // end waiting, e.g. "expect never"). Each call sends a marker line, which is left out.
    std::string SentSoFar();

    IcsLoopFrontEnd frontEnd;
    IcsServerDouble server;
    std::string directory;
};

// A style-12 board line ("<12> " and a newline included). ranks: rank 8 first, "-" for empty.
struct BoardLine {
    std::string ranks[8] = {"rnbqkbnr", "pppppppp", "--------", "--------",
                            "--------", "--------", "PPPPPPPP", "RNBQKBNR"};
    char toMove = 'W';
    int gameNumber = 7;
    std::string white = "alice", black = "bob";
    int relation = 0;
    int whiteSeconds = 300, blackSeconds = 300;
    int moveNumber = 1;
    std::string verbose = "none", pretty = "none";
    std::string Text() const;
};

// Script lines joined with newlines.
std::string Script(std::initializer_list<const char*> lines);

}  // namespace pavlor::test

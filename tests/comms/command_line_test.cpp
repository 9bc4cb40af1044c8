/*
 * Checks how a command line is split into arguments without a shell, which lines are refused, and
 * that a quoted argument survives the split unchanged.
 */
#include "comms/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pavlor {
namespace {

TEST(CommandLine, SplitsLikeAShellWouldWithoutRunningOne) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    // Neighbouring quoted and bare parts join: "a b"c'd e'f gives the single argument a bcd ef.
    // Inside double quotes a backslash disappears before a quote or another backslash but stays
    // before n; inside single quotes it stays.
    const Case cases[] = {
        {"polyglot -noini -ec stockfish", {"polyglot", "-noini", "-ec", "stockfish"}},
        {"  gnuchess\t-x  ", {"gnuchess", "-x"}},
        {R"('/opt/my engines/crafty' bookpath=/b)", {"/opt/my engines/crafty", "bookpath=/b"}},
        {R"("a b"c'd e'f)", {"a bcd ef"}},
        {R"(x "" '' y)", {"x", "", "", "y"}},
        {R"(one\ two back\\slash \"q)", {"one two", "back\\slash", "\"q"}},
        {R"("say \"hi\" \\ \n")", {"say \"hi\" \\ \\n"}},
        {R"('no \escapes "here"')", {"no \\escapes \"here\""}},
        {"engine ; rm -rf / && echo $HOME",
         {"engine", ";", "rm", "-rf", "/", "&&", "echo", "$HOME"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        EXPECT_EQ(SplitCommandLine(c.line, arguments), 0) << c.line;
        EXPECT_EQ(arguments, c.arguments) << c.line;
    }
}

TEST(CommandLine, RefusesWhatCannotBeSplit) {
    for (const char* line : {"", "   ", "engine 'open", "engine \"open", "engine trailing\\"}) {
        // The old entry shows that a refused line also empties the result, so a caller cannot go
        // on with stale arguments.
        std::vector<std::string> arguments = {"left over"};
        EXPECT_EQ(SplitCommandLine(line, arguments), EINVAL) << line;
        EXPECT_TRUE(arguments.empty()) << line;
    }
}

TEST(CommandLine, QuotedArgumentComesBackWhole) {
    // The empty text matters too: it must be quoted into something that still splits into an
    // argument.
    for (std::string text : {"plain", "two words", "it's", "'\"\\$x", "", "a;b|c&&d"}) {
        std::vector<std::string> arguments;
        ASSERT_EQ(SplitCommandLine("telnet " + QuoteArgument(text), arguments), 0) << text;
        EXPECT_EQ(arguments, (std::vector<std::string>{"telnet", text})) << text;
    }
}

}  // namespace
}  // namespace pavlor

// pavlor-cli sessions on standard input: play against engines (scripted and real), navigation,
// take-backs and offers, as a user of the headless program meets them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_child.h"
#include "support/file_text.h"

namespace pavlor::test {
namespace {

using Clock = std::chrono::steady_clock;

// Holds conversations with a running pavlor-cli: a Session starts the program, Send types a line,
// WaitFor blocks until a message appears on standard error, and Finish ends the input and returns
// the exit status. Scripted engines answer fixed commands and record what they receive; Received
// reads that record, and belongs after Finish because it waits for the closing "quit". Saved games
// are compared through Flattened, so line breaks do not matter. The tests share one scratch
// directory per test name, in which slashes are replaced to keep it a single path component.
std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}
std::string ScratchDirectory() {
    static std::string current;
    // Inside this build's tree, so that another build's run of the same test cannot empty it.
    std::filesystem::path dir =
        std::filesystem::path(PAVLOR_PEERS_DIR).parent_path() / "scratch" / "sessions" / TestName();
    // The directory is emptied only when the test name has changed. Later calls within a test
    // return the same place with its files intact, which the helpers and Session rely on.
    if (current != dir.string()) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        current = dir.string();
    }
    return current;
}

std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = ScratchDirectory() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // program is started on it.
    std::ofstream(path) << text;
    return path;
}

// The engine command is given relative to the session's directory, where the double is linked.
std::string ScriptedEngine(const std::string& name, const std::string& script) {
    WriteFile(name + ".script", script);
    std::filesystem::path link = ScratchDirectory() + "/scripted_engine";
    // A test with two engines comes here twice, and creating an existing link would throw.
    if (!std::filesystem::exists(link))
        std::filesystem::create_symlink(std::string(PAVLOR_PEERS_DIR) + "/scripted_engine", link);
    return "./scripted_engine " + name + ".script " + name + ".received";
}

// What the engine double recorded, read once it has seen the "quit" that every session ends
// with: the program may end before its engine has read that far (bounded wait).
std::string Received(const std::string& name) {
    std::string path = ScratchDirectory() + "/" + name + ".received";
    auto deadline = Clock::now() + std::chrono::seconds(5);
    std::string text = ReadFile(path);
    // After five seconds the text is returned as it is, so the caller's check fails with the
    // record printed instead of hanging.
    while (!text.ends_with("quit\n") && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = ReadFile(path);
    }
    return text;
}

// Line breaks and runs of blanks as one blank, none just inside braces: the moves as a reader
// sees them, whatever the writer's line layout.
std::string Flattened(const std::string& text) {
    std::string flat;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        // Drops a blank at the start, after another blank or after an opening brace. "e5\n{ A
        // line }" thus becomes "e5 {A line}".
        if (blank && (flat.empty() || flat.back() == ' ' || flat.back() == '{')) continue;
        // The blank before a closing brace is already in flat when the brace is reached, so it is
        // taken out again here; one is enough, as runs were reduced before.
        if (c == '}' && !flat.empty() && flat.back() == ' ') flat.pop_back();
        flat += blank ? ' ' : c;
    }
    return flat;
}

// pavlor-cli run in the test's scratch directory, which also holds its settings.
class Session : public CliChild {
  public:
    // The scratch directory is passed twice, as working directory and as the place for settings.
    // The relative engine commands depend on the first.
    explicit Session(const std::vector<std::string>& arguments)
        : CliChild(arguments, ScratchDirectory(), ScratchDirectory()) {}
    // Waits until standard error holds the text (that many times); false on a timeout or exit.
    bool WaitFor(const std::string& text, int timeoutMs = 10000, int occurrences = 1) {
        return CliChild::WaitFor(text, timeoutMs, occurrences);
    }
    // Ends the input and waits for the exit status (-1: killed after the timeout).
    int Finish(int timeoutMs = 20000) { return CliChild::Finish(timeoutMs); }
};

// The replies of a cooperative engine: pongs and a finished feature list (no interrupts: the
// double would not survive one).
const char* const EngineBasics =
    "on ping * => pong $1\n"
    "on protover 2 => feature ping=1 setboard=1 sigint=0 done=1\n";

// Going back twice from 2... Nc6 stops after 1... e5; the truncation removes both knight moves,
// and the comment belongs to the position reached there. The commands after d4 must leave the line
// as it is.
TEST(PlaySession, EditingWithoutAnEngineKeepsTheCommentAndTheTruncatedLine) {
    std::string saved = ScratchDirectory() + "/out.pgn";
    Session session({"-ncp", "-sgf", saved});
    for (const char* line : {"e4", "e5", "Nf3", "Nc6", ":Backward", ":Backward", ":Truncate Game",
                             ":Edit Comment A quiet line", "d4", ":Revert", ":Retract Move",
                             ":Move Now", ":Call Flag", ":Forward"})
        session.Send(line);
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    EXPECT_NE(session.Errors().find("Error: You are not examining a game"), std::string::npos)
        << session.Errors();
    // The asterisk right after d4 shows that the game ends there and is unfinished.
    std::string pgn = Flattened(ReadFile(saved));
    EXPECT_NE(pgn.find("1. e4 e5 {A quiet line} 2. d4 *"), std::string::npos) << pgn;
    EXPECT_EQ(pgn.find("Nf3"), std::string::npos) << "the truncated moves are gone\n" << pgn;
}

TEST(PlaySession, TheEngineIsKeptInStepWithTakeBacksAndEditing) {
    std::string engine = ScriptedEngine("engine", std::string(EngineBasics) +
                                                      "on e2e4 => move e7e5\n"
                                                      "on g1f3 => move b8c6\n");
    Session session({"-fcp", engine});
    session.Send("e4");
    ASSERT_TRUE(session.WaitFor("1... e5")) << session.Errors();
    session.Send("Nf3");
    ASSERT_TRUE(session.WaitFor("2... Nc6")) << session.Errors();
    // Takes back the user's move and the reply together, which the engine hears as a single
    // "remove". The game then stands after 1... e5.
    session.Send(":Retract Move");
    session.Send(":Edit Game");
    session.Send(":Backward");
    session.Send(":Backward");
    session.Send(":Forward");
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    std::string received = Received("engine");
    size_t remove = received.find("remove\n");
    ASSERT_NE(remove, std::string::npos) << received;
    EXPECT_NE(received.find("g1f3\n"), std::string::npos);
    // Searched from the "remove" on, so commands from the start of the session cannot match. Two
    // steps back are two undos to the initial position, and the step forward sends e2e4 again.
    EXPECT_NE(received.find("force\nundo\nundo\ne2e4\n", remove), std::string::npos) << received;
    EXPECT_TRUE(received.ends_with("quit\n")) << received;
}

TEST(PlaySession, AnEngineDrawOfferIsAgreedAndItsLateMoveUndone) {
    // The engine offers a draw with its reply, and still sends a move after the game's end.
    std::string engine = ScriptedEngine("engine", std::string(EngineBasics) +
                                                      "on e2e4 => offer draw\\nmove e7e5\n"
                                                      "on result* => move g8f6\n");
    // The rule on "result*" makes the double send g8f6 once the game is over, which is the late
    // move the program has to cancel.
    Session session({"-fcp", engine});
    session.Send("e4");
    ASSERT_TRUE(session.WaitFor("Machine offers a draw")) << session.Errors();
    ASSERT_TRUE(session.WaitFor("1... e5")) << session.Errors();
    // Sent after both the offer and the move have been seen, so it answers the offer in a settled
    // position.
    session.Send(":Draw");
    ASSERT_TRUE(session.WaitFor("{Draw agreed} 1/2-1/2")) << session.Errors();
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    std::string received = Received("engine");
    size_t result = received.find("result 1/2-1/2 {Draw agreed}\nforce\nping ");
    ASSERT_NE(result, std::string::npos) << received;
    // The undo is searched for after the result, force and ping, as the late move can only come in
    // answer to the result.
    EXPECT_NE(received.find("undo\n", result), std::string::npos) << received;
}

TEST(PlaySession, TwoEnginesStartWithTheRightCommands) {
    std::string first = ScriptedEngine("first", std::string(EngineBasics) + "on go => resign\n");
    std::string second = ScriptedEngine("second", EngineBasics);
    // One minute for 40 moves: the engines get "level 40 1 0", and the clocks are sent in
    // hundredths of a second, so 60 seconds read as 6000.
    Session session({"-fcp", first, "-scp", second, "-tc", "1", "-mps", "40"});
    session.Send(":Two Machines");
    ASSERT_TRUE(session.WaitFor("{White resigns} 0-1", 20000)) << session.Errors();
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    std::string toFirst = Received("first"), toSecond = Received("second");
    // The clocks have to arrive before "go", since the engine starts thinking on that command.
    EXPECT_NE(toFirst.find("computer\nblack\ntime 6000\notim 6000\nwhite\ngo\n"), std::string::npos)
        << toFirst;
    EXPECT_NE(toSecond.find("level 40 1 0\n"), std::string::npos) << toSecond;
    EXPECT_NE(toSecond.find("force\ncomputer\n"), std::string::npos) << toSecond;
    EXPECT_NE(toFirst.find("result 0-1 {White resigns}"), std::string::npos) << toFirst;
    // Although only the first engine resigned, the second must be told the result as well.
    EXPECT_NE(toSecond.find("result 0-1 {White resigns}"), std::string::npos) << toSecond;
}

TEST(PlaySession, WhileTheEngineThinksTheUserMayOnlyHurryIt) {
    std::string engine = ScriptedEngine("engine", EngineBasics);  // it never moves
    // The engine never answers "go", so from :Machine White on it stays the engine's turn and each
    // later command meets a thinking engine. :Machine Black fails earlier, because White is to
    // move.
    Session session({"-fcp", engine});
    for (const char* line : {":Machine Black", ":Machine White", ":Retract Move", ":Hint", ":Book",
                             ":Two Machines", ":Move Now"})
        session.Send(line);
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    std::string errors = session.Errors();
    EXPECT_NE(errors.find("Error: It is not Black's turn"), std::string::npos) << errors;
    EXPECT_EQ(CountOf(errors, "Error: Wait until your turn, or select Move Now"), 2) << errors;
    // The shorter text is also the beginning of the longer one, so the four matches are the two
    // counted above and two without the hint about Move Now.
    EXPECT_EQ(CountOf(errors, "Error: Wait until your turn"), 4) << errors;
    std::string received = Received("engine");
    // A single "go" shows that none of the refused commands started the engine again.
    EXPECT_EQ(CountOf(received, "\ngo\n"), 1) << received;
    // Move Now reaches the engine as "?", directly after the "go", so the refused commands sent it
    // nothing in between.
    EXPECT_NE(received.find("\ngo\n?\n"), std::string::npos) << received;
}

TEST(PlaySession, ASetUpPositionIsPlayedFromAndAbortedWithTheEngineTold) {
    std::string saved = ScratchDirectory() + "/aborted.pgn";
    std::string engine = ScriptedEngine("engine", std::string(EngineBasics) +
                                                      "on e2e4 => move e7e5\n"
                                                      "on go => move g1f3\n");
    Session session({"-fcp", engine, "-sgf", saved});
    session.Send("e4");
    ASSERT_TRUE(session.WaitFor("1... e5")) << session.Errors();
    // Editing keeps the position after 1. e4 e5 with White to move, so Black is refused and the
    // engine then starts with White.
    for (const char* line : {":Edit Position", ":Machine Black", ":Machine White"})
        session.Send(line);
    // Waiting for the move puts it into the game before the abort, so it can be expected in the
    // saved file.
    ASSERT_TRUE(session.WaitFor("1. Nf3")) << session.Errors();
    session.Send(":Abort");
    ASSERT_TRUE(session.WaitFor("{Game aborted} *")) << session.Errors();
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    EXPECT_NE(session.Errors().find("Error: It is not Black's turn"), std::string::npos)
        << session.Errors();
    std::string received = Received("engine");
    // The text stops after the castling rights, which leaves the remaining fields of the FEN open.
    size_t setUp =
        received.find("force\nsetboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq ");
    ASSERT_NE(setUp, std::string::npos) << received;
    EXPECT_NE(received.find("white\ngo\n", setUp), std::string::npos) << received;
    // The edited position is sent as a whole, so no moves may be taken back on the engine's side.
    EXPECT_EQ(CountOf(received.substr(setUp), "undo\n"), 0) << received;
    EXPECT_NE(received.find("result * {Game aborted}\n", setUp), std::string::npos) << received;
    std::string pgn = Flattened(ReadFile(saved));
    EXPECT_NE(pgn.find("[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"),
              std::string::npos)
        << pgn;
    // Numbering starts again at 1 from the set-up position; the earlier e4 and e5 survive in the
    // FEN tag alone.
    EXPECT_NE(pgn.find("1. Nf3 {Game aborted} *"), std::string::npos) << pgn;
    EXPECT_EQ(CountOf(pgn, "[Event "), 1) << "an aborted game is not saved again on exit\n" << pgn;
}

TEST(PlaySession, TheUserResignsAndTheEngineHearsIt) {
    std::string saved = ScratchDirectory() + "/resigned.pgn";
    std::string engine =
        ScriptedEngine("engine", std::string(EngineBasics) + "on e2e4 => move c7c5\n");
    Session session({"-fcp", engine, "-sgf", saved});
    session.Send("e4");
    ASSERT_TRUE(session.WaitFor("1... c5")) << session.Errors();
    session.Send(":Resign");
    ASSERT_TRUE(session.WaitFor("{White resigns} 0-1")) << session.Errors();
    session.Send(":Resign");  // the game is over: nothing more
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    std::string received = Received("engine");
    // Exactly one result, though :Resign was typed twice: the second must not reach the engine.
    EXPECT_EQ(CountOf(received, "result 0-1 {White resigns}\n"), 1) << received;
    std::string pgn = Flattened(ReadFile(saved));
    EXPECT_NE(pgn.find("1. e4 c5 {White resigns} 0-1"), std::string::npos) << pgn;
    // The game is saved when it ends and must not be added again at the second :Resign or on exit.
    EXPECT_EQ(CountOf(pgn, "[Event "), 1) << pgn;
}

TEST(PlaySession, TypedMovesAndPhalanxRepliesAlternate) {
    std::string saved = ScratchDirectory() + "/game.pgn";
    Session session({"-fcp", "phalanx", "-tc", "2", "-sgf", saved});
    // The user thinks a moment: phalanx can lose a move when the interrupt lands between
    // printing its move and starting to ponder, sooner than anyone answers.
    const auto think = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    session.Send("e4");
    // Any reply will do, as a real engine chooses its own. The next move is typed after it, when
    // it is the user's turn again.
    ASSERT_TRUE(session.WaitFor("1... ", 20000)) << session.Errors();
    think();
    session.Send("d4");
    ASSERT_TRUE(session.WaitFor("2... ", 20000)) << session.Errors();
    think();
    session.Send("Nc3");
    ASSERT_TRUE(session.WaitFor("3... ", 20000)) << session.Errors();
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
    // A move refused or lost in the exchange would leave an error message, so its absence is
    // checked for the whole session.
    EXPECT_EQ(session.Errors().find("Error"), std::string::npos) << session.Errors();
    std::string pgn = Flattened(ReadFile(saved));
    EXPECT_NE(pgn.find("[Black \"Phalanx"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. e4 "), std::string::npos) << pgn;
    EXPECT_NE(pgn.find(" 3. Nc3 "), std::string::npos) << pgn;
}

TEST(PlaySession, ATimeForfeitIsCalledForTheEngine) {
    // The engine has White and nobody types a move for Black, so Black's two seconds run out after
    // the engine's first move. With autoCallFlag on, the program claims the win without a :Call
    // Flag.
    Session session({"-fcp", "phalanx", "-tc", "0:02", "-inc", "0", "-autoCallFlag", "true"});
    session.Send(":Machine White");
    ASSERT_TRUE(session.WaitFor("{White wins on time} 1-0", 20000)) << session.Errors();
    EXPECT_EQ(session.Finish(), 0) << session.Errors();
}

}  // namespace
}  // namespace pavlor::test

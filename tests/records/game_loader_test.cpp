// Loading the N-th game of a file: finding it, its tags and start position, its moves and end,
// every failure message, sequential reading from a pipe, replay and reloading.
#include "records/game_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <thread>

#include "controller/game_record.h"
#include "records/game_list.h"
#include "records/game_list_window.h"
#include "records/game_tags.h"
#include "records_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Loads games from fixture files, scratch files and pipes, and checks what the loader leaves in
// the global record, tags, mode and front end messages. Tables cover the notations, the failures
// and the variants named in event tags; single tests cover the rest. Relative loading counts from
// the game loaded last, so the order of calls within those tests matters. The pipe tests need a
// second thread, which feeds the text while the loader reads and is joined at teardown.
class GameLoaderTest : public RecordsTest {
  protected:
    // A pipe whose reading end is a FILE, fed by a thread with text.
    std::FILE* Pipe(const std::string& text) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // A pipe holds a limited amount, so writing a long text from the test's own thread could
        // block before anything reads it. The text is captured by value because the thread
        // outlives this call. Use this once per test: assigning to a thread that is still joinable
        // terminates the program.
        writer = std::thread([fd = fds[1], text] {
            size_t done = 0;
            while (done < text.size()) {
                // A write may take only part of the text, so the next one goes on from done.
                ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            // The reader sees end of file only once the writing end is closed.
            close(fd);
        });
        // The stream takes over the descriptor, so closing the stream closes the reading end too.
        return fdopen(fds[0], "rb");
    }
    void TearDown() override {
        RecordsTest::TearDown();
        // Destroying a joinable thread would terminate the program; tests that never called Pipe
        // have nothing to join.
        if (writer.joinable()) writer.join();
    }

    // The index counts half-moves: the comment after 1. e4 e5 2. Nf3 Nc6 is at ply 4.
    static std::string Comment(int ply) { return gameRecord.comments[ply]; }
    // Looks through the titles collected so far, so one shown before the latest load matches too.
    bool TitleShown(const std::string& part) const {
        for (const auto& title : ui.titles)
            if (title.find(part) != std::string::npos) return true;
        return false;
    }

    std::thread writer;
};

TEST_F(GameLoaderTest, TheThirdGameOfAPgnFile) {
    ASSERT_TRUE(Load(Fixture("three_games.pgn"), 3));
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    EXPECT_EQ(MovesLine(), "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6");
    EXPECT_EQ(currentTags.site.value_or(""), "Internet");
    // A result inside a comment does not end the game.
    EXPECT_EQ(currentTags.result, ResultDraw);
    // The comment belongs to ply 4, after b8c6; the two moves that follow it in the line above
    // show that reading went on.
    EXPECT_EQ(Comment(4), "1-0 was agreed here, but they played on\n");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.currentPly, gameRecord.forwardMost);
}

TEST_F(GameLoaderTest, CommentsVariationsNagsAndOtherTags) {
    ASSERT_TRUE(Load(Fixture("three_games.pgn"), 1));
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    EXPECT_EQ(MovesLine(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
    EXPECT_EQ(Comment(1), "best by test\n");
    // A variation is kept as comment text at the ply it follows, nested parentheses included, and
    // its moves stay out of the record.
    EXPECT_EQ(Comment(5), "3. Bc4 Bc5 (3... Nf6 4. Ng5)\n");
    EXPECT_EQ(currentTags.event.value_or(""), "First \\\\ escaped");
    // Tags without a field of their own are gathered here as whole lines, in tag syntax.
    EXPECT_EQ(currentTags.otherTags.value_or(""), "[ECO \"C20\"]\n[TimeControl \"40/7200\"]\n");
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    // The fallback "-" differs from the expected value, so the details must be present and empty,
    // not missing.
    EXPECT_EQ(currentTags.resultDetails.value_or("-"), "");
}

TEST_F(GameLoaderTest, ResultDetailsBeforeTheScore) {
    ASSERT_TRUE(Load(Fixture("three_games.pgn"), 2));
    EXPECT_EQ(currentTags.result, ResultBlackWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White resigns");
    EXPECT_EQ(currentTags.whiteRating, 1850);
}

struct NotationCase {
    const char* file;
    int number;
    // Moves are written as from and to squares separated by blanks; castling is the king's move,
    // as in e1g1, and a drop is piece, @ and square, as in P@b4.
    const char* moves;
    // The ply of the first position: 0 when White begins, 1 when Black does.
    int backwardMost;
};
void PrintTo(const NotationCase& c, std::ostream* out) {
    *out << c.file << " game " << c.number;
}

class LoadsEveryNotation : public GameLoaderTest,
                           public ::testing::WithParamInterface<NotationCase> {};

TEST_P(LoadsEveryNotation, WithoutAMessage) {
    ASSERT_TRUE(Load(Fixture(GetParam().file), GetParam().number)) << LastError();
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    EXPECT_EQ(MovesLine(), GetParam().moves);
    EXPECT_EQ(gameRecord.backwardMost, GetParam().backwardMost);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadsEveryNotation,
    ::testing::Values(NotationCase{"crlf.pgn", 1, "f2f3 e7e5 g2g4 d8h4", 0},
                      NotationCase{"bare_moves.pgn", 2, "d2d4 g8f6 c2c4 g7g6", 0},
                      NotationCase{"bare_moves.pgn", 3, "c2c4 e7e5", 0},
                      NotationCase{"mail.txt", 1,
                                   "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", 0},
                      NotationCase{"listing.txt", 1, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", 0},
                      NotationCase{"old_style.gam", 1, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", 0},
                      NotationCase{"old_style.gam", 2, "e8d7 e1g1 d7c6", 1},
                      NotationCase{"black_first.pgn", 1, "e8d7 e1g1 d7c6 e2e4", 1},
                      NotationCase{"diagram.pgn", 1, "e8d7 e2e4", 1},
                      NotationCase{"drops.pgn", 1, "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 P@b4", 0},
                      NotationCase{"escaped_tags.pgn", 1, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", 0}),
    [](const auto& param) {
        // Several cases share a file, so the game number goes into the name as well.
        return CaseName(std::string(param.param.file) + " " + std::to_string(param.param.number),
                        param.index);
    });

// A quote inside a tag value is written with a backslash; the value keeps it, as it was read.
TEST_F(GameLoaderTest, EscapedQuotesStayInTheirTagValues) {
    ASSERT_TRUE(Load(Fixture("escaped_tags.pgn"))) << LastError();
    // In these literals \\\" stands for two characters, a backslash and a quote. The value also
    // holds a closing bracket, which must not end the tag.
    EXPECT_EQ(currentTags.event.value_or(""), "The \\\"Big\\\" Open [A]");
    EXPECT_EQ(currentTags.site.value_or(""), "Back\\\\slash");
    EXPECT_EQ(currentTags.white.value_or(""), "Doe, \\\"JD\\\" John");
    EXPECT_EQ(currentTags.otherTags.value_or(""), "[Annotator \"\\\"Q\\\"\"]\n");
    EXPECT_EQ(currentTags.result, ResultBlackWins);
}

TEST_F(GameLoaderTest, SetUpStartsFromTheFenOrTheDiagram) {
    ASSERT_TRUE(Load(Fixture("black_first.pgn")));
    // Black is to move, so the set-up position is stored at ply 1.
    const BoardSquares& start = gameRecord.positions[1];
    EXPECT_EQ(start[7][4], BlackKing);
    EXPECT_EQ(start[1][4], WhitePawn);
    EXPECT_EQ(start[0][7], WhiteRook);
    // In the usual starting position a1 holds a rook; the empty square shows that the FEN was
    // used.
    EXPECT_EQ(start[0][0], EmptySquare);
    EXPECT_TRUE(controller.fromSetupPosition);
    EXPECT_FALSE(currentTags.fen) << "the FEN is used up by the set-up";

    // The second load replaces the first game, and its position comes from a drawn board instead
    // of a FEN.
    ASSERT_TRUE(Load(Fixture("diagram.pgn")));
    const BoardSquares& diagram = gameRecord.positions[1];
    EXPECT_EQ(diagram[7][4], BlackKing);
    EXPECT_EQ(diagram[1][4], WhitePawn);
    EXPECT_EQ(diagram[0][4], WhiteKing);
    EXPECT_EQ(diagram[7][0], EmptySquare) << "the diagram's opening brace is no square";
}

TEST_F(GameLoaderTest, OldStyleGamesKeepTheirCommentsAndResult) {
    ASSERT_TRUE(Load(Fixture("old_style.gam"), 1));
    EXPECT_EQ(Comment(4), "a comment after Nc6\n");
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White wins");
    // This game brings no event of its own, so the loader's default text is expected.
    EXPECT_EQ(currentTags.event.value_or(""), "Game from non-PGN file");
}

TEST_F(GameLoaderTest, AListingKeepsItsHeaderAsTheEvent) {
    ASSERT_TRUE(Load(Fixture("listing.txt")));
    EXPECT_EQ(currentTags.event.value_or(""), "Zim Chess game 7 of the evening game");
}

TEST_F(GameLoaderTest, GamesWithoutAResultEndByTheMateCheck) {
    // The expected result and details come from the final position, as the game text gives no
    // result.
    ASSERT_TRUE(Load(Fixture("mate_no_result.pgn")));
    EXPECT_EQ(currentTags.result, ResultBlackWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Black mates");
    ASSERT_TRUE(Load(Fixture("stalemate_no_result.pgn")));
    EXPECT_EQ(currentTags.result, ResultDraw);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Stalemate");
}

struct FailureCase {
    const char* file;
    int number;
    const char* error;  // the error box, or "" for none
    // The moves before the faulty one stay in the record, so this is empty only if nothing was
    // played before the failure.
    const char* moves;  // what the record holds afterwards
};
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.file << " game " << c.number;
}

class LoadFailure : public GameLoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailure, IsReported) {
    // The return value is left out on purpose: the last row loads successfully and shows no error,
    // though it has no moves.
    Load(Fixture(GetParam().file), GetParam().number);
    EXPECT_EQ(LastError(), GetParam().error);
    EXPECT_EQ(MovesLine(), GetParam().moves);
}

// In the first bad game 1. e4 d5 2. Bb5 gives check, which a6 does not answer, so three half-moves
// remain. Black's second move is reported as "2...", White's as "2.".
INSTANTIATE_TEST_SUITE_P(
    Table, LoadFailure,
    ::testing::Values(FailureCase{"three_games.pgn", 4, "Game not found in file", ""},
                      FailureCase{"bad_moves.pgn", 1, "Illegal move: 2... a6", "e2e4 d7d5 f1b5"},
                      FailureCase{"bad_moves.pgn", 2, "Ambiguous move: 1. Nd2", ""},
                      FailureCase{"bad_moves.pgn", 3, "Illegal move: 2. Ke3", "e2e4 e7e5"},
                      FailureCase{"bad_moves.pgn", 4, "Bad FEN position in file", ""},
                      FailureCase{"bad_moves.pgn", 5, "", ""}),
    [](const auto& param) {
        return CaseName(std::string(param.param.file) + " " + std::to_string(param.param.number),
                        param.index);
    });

TEST_F(GameLoaderTest, AGameWithoutMovesIsReportedOnTheMessageLine) {
    // A game without moves counts as loaded; the notice goes to the message line, not to an error
    // box.
    ASSERT_TRUE(Load(Fixture("bad_moves.pgn"), 5));
    EXPECT_EQ(MessageLineText(), "No moves in game");
    EXPECT_EQ(gameMode, ModeEditGame);
}

TEST_F(GameLoaderTest, WithoutLegalityTestingAnIllegalMoveIsRecordedAsWritten) {
    // This is the game that stops after f1b5 in the failure table; with the test off, a7a6 and the
    // capture after it are recorded too.
    appSettings.testLegality = false;
    ASSERT_TRUE(Load(Fixture("bad_moves.pgn"), 1));
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    EXPECT_EQ(MovesLine(), "e2e4 d7d5 f1b5 a7a6 b5a6");
}

TEST_F(GameLoaderTest, AMissingFileChangesNothing) {
    std::string path = ScratchPath("missing.pgn");
    EXPECT_FALSE(Load(path));
    ASSERT_EQ(ui.errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves its ending open.
    EXPECT_EQ(ui.errors[0].rfind("Can't open \"" + path + "\"", 0), 0u);
    EXPECT_EQ(gameMode, ModeBeginning);
    EXPECT_FALSE(gameLoader.lastGameFile);
}

TEST_F(GameLoaderTest, NextPreviousAndSameGame) {
    EXPECT_FALSE(LoadRelativeGame(1));
    EXPECT_EQ(LastError(), "No game has been loaded yet");
    ASSERT_TRUE(Load(Fixture("three_games.pgn"), 1));
    // Going back from game 1 fails and leaves the loader at game 1: the next step forward gives
    // game 2, a step of 0 loads game 2 again, and one step back returns to game 1.
    EXPECT_FALSE(LoadRelativeGame(-1));
    EXPECT_EQ(LastError(), "Can't back up any further");
    ASSERT_TRUE(LoadRelativeGame(1));
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    ASSERT_TRUE(LoadRelativeGame(0));
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    EXPECT_TRUE(TitleShown("test 2"));
    ASSERT_TRUE(LoadRelativeGame(-1));
    EXPECT_EQ(MovesLine(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
}

TEST_F(GameLoaderTest, APipeIsReadOnInOrderButNeverBackwards) {
    std::FILE* file = Pipe(ReadWhole(Fixture("three_games.pgn")));
    ASSERT_TRUE(LoadGame(file, 1, "stdin", false)) << LastError();
    EXPECT_EQ(MovesLine(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
    // Game 2 is read on from where the first load stopped.
    ASSERT_TRUE(LoadRelativeGame(1)) << LastError();
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    EXPECT_EQ(currentTags.white.value_or(""), "Gamma");
    // Going back would need a seek, which a pipe refuses.
    EXPECT_FALSE(LoadRelativeGame(-1));
    EXPECT_EQ(LastError(), "Can't seek on game file");
    // The refused step must not use up any input: game 3 still follows game 2 in the stream.
    ASSERT_TRUE(LoadGame(file, 3, "stdin", false)) << LastError();
    EXPECT_EQ(MovesLine(), "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6");
    EXPECT_FALSE(LoadGame(file, 4, "stdin", false));
    EXPECT_EQ(LastError(), "Game not found in file");
}

TEST_F(GameLoaderTest, APipeOfBareMoveListsKeepsTheNumberThatEndedAGame) {
    // These games have neither tags nor results, so only the next "1." shows that one is over. By
    // then that number has been read and a pipe cannot return it, so the loader has to keep it for
    // the next load.
    std::FILE* file = Pipe("1. e4 e5\n1. d4 d5\n1. c4 c5\n");
    ASSERT_TRUE(LoadGame(file, 1, "stdin", false));
    EXPECT_EQ(MovesLine(), "e2e4 e7e5");
    ASSERT_TRUE(LoadGame(file, 2, "stdin", false)) << LastError();
    EXPECT_EQ(MovesLine(), "d2d4 d7d5");
    ASSERT_TRUE(LoadGame(file, 3, "stdin", false)) << LastError();
    EXPECT_EQ(MovesLine(), "c2c4 c7c5");
}

TEST_F(GameLoaderTest, DashIsStandardInput) {
    // The real standard input is kept under another descriptor, so that it can be put back
    // afterwards.
    int saved = dup(STDIN_FILENO);
    std::FILE* feed = Pipe("1. e4 e5 *\n");
    ASSERT_EQ(dup2(fileno(feed), STDIN_FILENO), STDIN_FILENO);
    // Descriptor 0 is now a second reference to the pipe, so closing the stream does not close the
    // pipe's reading end.
    std::fclose(feed);
    // End-of-file and error flags stay set on a stream until cleared, and could make the first
    // read from stdin fail.
    std::clearerr(stdin);
    bool loaded = OpenAndLoadGame("-", 1, "ignored", true);
    ResetGameLoaderForTest();
    dup2(saved, STDIN_FILENO);
    close(saved);
    std::clearerr(stdin);
    // This is checked only after standard input is back, because a failing ASSERT returns from the
    // test at once.
    ASSERT_TRUE(loaded) << LastError();
    EXPECT_EQ(MovesLine(), "e2e4 e7e5");
    EXPECT_TRUE(TitleShown("stdin"));
}

TEST_F(GameLoaderTest, TheListIsOfferedForSeveralGamesAndUsedToLoadOne) {
    std::string path = Fixture("three_games.pgn");
    // Game number 0 asks for the list when the file has several games; a file with a single game
    // is loaded straight away, as the next test shows.
    ASSERT_TRUE(OpenAndLoadGame(path.c_str(), 0, "three", true));
    EXPECT_TRUE(gameListWindow.gameListUp);
    EXPECT_EQ(gameListEntries.size(), 3u);
    EXPECT_EQ(gameMode, ModeBeginning) << "nothing is loaded until a game is picked";

    ASSERT_TRUE(LoadGame(gameListWindow.gameListFile, 2, "three", true));
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    EXPECT_TRUE(TitleShown("Gamma vs. Delta"));
    EXPECT_EQ(gameListWindow.selected, 2);
    // With the list in place a number beyond its end is refused by range; without a list the same
    // request gives "Game not found in file".
    EXPECT_FALSE(LoadGame(gameListWindow.gameListFile, 4, "three", true));
    EXPECT_EQ(LastError(), "Game number out of range");
}

TEST_F(GameLoaderTest, AOneGameFileIsLoadedAtOnce) {
    std::string path = Fixture("crlf.pgn");
    ASSERT_TRUE(OpenAndLoadGame(path.c_str(), 0, "one", true));
    EXPECT_FALSE(gameListWindow.gameListUp);
    EXPECT_EQ(MovesLine(), "f2f3 e7e5 g2g4 d8h4");
    // Ply 3 is the position after 2. g4, and the comment's inner line break remains as a plain
    // newline.
    EXPECT_EQ(Comment(3), "two\nlines\n") << "line ends inside a comment lose their CR";
}

TEST_F(GameLoaderTest, ReplayStepsOnTheTimer) {
    appSettings.timeDelay = 0.5f;
    ASSERT_TRUE(Load(Fixture("bare_moves.pgn"), 1));
    EXPECT_EQ(gameMode, ModePlayFromFile);
    // Loading has already shown the first move; the remaining ones wait for the timer, whose 0.5
    // seconds become 500 ms.
    EXPECT_EQ(gameRecord.currentPly, 1);
    ASSERT_FALSE(ui.timers.empty());
    EXPECT_EQ(ui.timers.back().id, ReplayTimerId);
    EXPECT_EQ(ui.timers.back().ms, 500);
    // No real timer runs here, so the steps are called by hand. The game has four half-moves; the
    // limit of 10 keeps the test from looping for ever if the replay never leaves its mode.
    for (int step = 0; step < 10 && gameMode == ModePlayFromFile; ++step) ReplayStep();
    EXPECT_EQ(gameRecord.currentPly, 4);
    EXPECT_EQ(gameMode, ModeEditGame);
}

}  // namespace
}  // namespace pavlor::test

namespace pavlor::test {
namespace {

struct EventCase {
    const char* event;
    ChessVariant variant;
};
void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.event;
}

// Each event name is put into the same short game, so a differing variant can come only from the
// tag.
class VariantFromEvent : public GameLoaderTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(VariantFromEvent, OnlyAVariantNameCounts) {
    std::string game = std::string("[Event \"") + GetParam().event +
                       "\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O *\n";
    std::string path = WriteScratch("event.pgn", game);
    ASSERT_TRUE(Load(path)) << LastError();
    EXPECT_EQ(currentTags.variant, GetParam().variant);
    // For the other variants only the detected variant is checked, not whether these moves are
    // accepted under it.
    if (GetParam().variant == VariantNormal) {
        EXPECT_TRUE(ui.errors.empty()) << LastError();
        // Three full moves and White's castling make seven half-moves.
        EXPECT_EQ(Moves().size(), 7u);
    }
}

// A digit alone, as in "Moscow4", must not select a variant, while "wild 3" does.
INSTANTIATE_TEST_SUITE_P(
    Events, VariantFromEvent,
    ::testing::Values(EventCase{"Moscow4", VariantNormal},
                      EventCase{"Frankfurt Open", VariantNormal},
                      EventCase{"Unknown event", VariantNormal},
                      EventCase{"ICS rated crazyhouse game", VariantCrazyhouse},
                      EventCase{"ICS unrated wild 3 game", VariantNoCastle}),
    [](const auto& param) { return CaseName(param.param.event, param.index); });

}  // namespace
}  // namespace pavlor::test

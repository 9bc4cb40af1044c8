// Saving games and positions: the PGN and old-style layouts, line filling, file errors.
#include "records/game_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "chess/fen.h"
#include "chess/scanner.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "records/game_tags.h"
#include "records_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Games are built straight in the global record, so these tests need no loader. StartFrom has to
// run before Play: it sets forwardMost, and Play adds its moves from there. Either can be left
// out; without StartFrom the game begins wherever ResetGameRecord put the record.
class GameWriterTest : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        ResetGameRecord(false);
    }

    // Plays SAN moves into the record from its current end.
    static void Play(const std::string& moves) {
        std::istringstream words(moves);
        std::string san;
        while (words >> san) {
            // Each word is scanned against the position at forwardMost, which RecordMove then
            // advances, so the words must form one legal sequence.
            MoveKind kind = ScanMoveText(gameRecord.forwardMost, san.c_str());
            // A fatal assertion in a helper returns from the helper only, so the calling test
            // carries on with the moves recorded so far.
            ASSERT_TRUE(kind <= PlainMove) << san << " gave " << kind;
            const char* m = scannedMove;
            // scannedMove holds coordinate characters, which become zero-based file and rank
            // numbers. For "e4" from the initial position it is e2e4, giving 4, 1, 4, 3. The fifth
            // character is passed on unchanged. The buffer is global, so it has to be used before
            // the next word is scanned.
            RecordMove(m[0] - 'a', m[1] - '1', m[2] - 'a', m[3] - '1', m[4]);
        }
        // The position text is taken at currentPly, so it is put on the last move played.
        gameRecord.currentPly = gameRecord.forwardMost;
    }

    static void StartFrom(const char* fen) {
        BoardSquares board{};
        bool black = false;
        ASSERT_TRUE(ReadFen(board, black, fen));
        // Even plies have White to move and odd plies Black, so a Black start sits at index 1 and
        // index 0 stays unused. That parity is also what makes the first move come out as "1...
        // Kd7" and the next as "2. e4".
        int start = black ? 1 : 0;
        gameRecord.positions[start] = board;
        gameRecord.backwardMost = gameRecord.forwardMost = gameRecord.currentPly = start;
        controller.fromSetupPosition = true;
    }

    // getline drops the newline and gives no extra entry after a final one, so "*\n\n" yields two
    // entries, "*" and an empty string.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The first blank line ends the tag section. All that follows it is returned, including the
    // final blank line, or an empty string when there is no blank line.
    static std::string Movetext(const std::string& game) {
        size_t start = game.find("\n\n");
        return start == std::string::npos ? "" : game.substr(start + 2);
    }
};

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test comes first because the subtraction is unsigned: a text shorter than the
    // ending would wrap round to a huge offset and make compare throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(GameWriterTest, AGameWithoutMovesIsTheTagsABlankLineAndTheResult) {
    // The tag text ends its own last line, so the newline added here is the blank line.
    EXPECT_EQ(PgnGameText(), TagsText(currentTags) + "\n*\n\n");
}

TEST_F(GameWriterTest, MoveNumbersAndSanWithCheckMarks) {
    // The queen move is given without a mark and expected back as "Qh4#", so the mark comes from
    // the position and not from the input. The mate does not set the result tag either: the game
    // still ends in "*".
    Play("f3 e5 g4 Qh4");
    EXPECT_EQ(Movetext(PgnGameText()), "1. f3 e5 2. g4 Qh4#\n*\n\n");
}

TEST_F(GameWriterTest, ACommentEndsTheLineAndRenumbersBlack) {
    Play("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7");
    // Comments are indexed by the ply reached, so index 9 is the comment after the ninth
    // half-move, White's O-O. It falls between the two moves of number 5, which is why Black's
    // reply needs "5..." to be readable on its own line.
    gameRecord.comments[9] = "castles\n";
    EXPECT_EQ(Movetext(PgnGameText()),
              "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O\n{\ncastles\n}\n5... Be7\n*\n\n");
}

TEST_F(GameWriterTest, LongGamesWrapAtSeventyFiveColumnsWithoutStraySpaces) {
    std::string moves;
    // Both knights go out and back, so the position repeats every four half-moves and the text can
    // be repeated at will. Twenty rounds make 80 half-moves, enough for more than four lines.
    for (int i = 0; i < 20; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
    Play(moves);
    std::vector<std::string> lines = Lines(Movetext(PgnGameText()));
    ASSERT_GT(lines.size(), 4u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // front() and back() need at least one character.
        if (line.empty()) continue;
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_NE(line.front(), ' ') << line;
        EXPECT_NE(line.back(), ' ') << line;
    }
    // Filled: the next word would not have fitted.
    EXPECT_GT(lines[0].size() + 1 + lines[1].substr(0, lines[1].find(' ')).size(), 75u);
}

// A game that does not begin from the usual position carries its start twice: as a FEN tag with
// SetUp, and as a diagram inside a brace comment, which PGN readers skip. The two searches cover
// the top and the bottom of the diagram, rank 8 first.
TEST_F(GameWriterTest, BlackToMoveSetUpHasFenDiagramAndThreeDots) {
    StartFrom("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    Play("Kd7 e4");
    std::string game = PgnGameText();
    EXPECT_NE(game.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n[SetUp \"1\"]\n"
                        "\n{--------------\n. . . . k . . .\n"),
              std::string::npos)
        << game;
    EXPECT_NE(game.find(". . . . K . . .\nblack to play\n--------------}\n1... Kd7 2. e4\n"),
              std::string::npos)
        << game;
}

TEST_F(GameWriterTest, ResultDetailsInBothStyles) {
    // PGN puts the reason in braces before the result, while the old style puts it in parentheses
    // after it. The two spaces after "1. e4" in the old style are the gap before Black's move,
    // written even when there is none.
    Play("e4");
    currentTags.result = ResultBlackWins;
    currentTags.resultDetails = "White resigns";
    std::string pgn = PgnGameText();
    EXPECT_TRUE(EndsWith(pgn, "\n\n1. e4\n{White resigns} 0-1\n\n")) << pgn;
    std::string old = OldStyleGameText();
    EXPECT_TRUE(EndsWith(old, "\n1. e4  \n0-1 (White resigns)\n\n")) << old;
}

TEST_F(GameWriterTest, OldStyleLayout) {
    currentTags.white = "Alpha";
    currentTags.black = "Beta";
    Play("e4 e5 Nf3 Nc6 Bb5");
    // Index 3 follows Nf3 and index 5 follows Bb5, so one comment interrupts a move pair and the
    // other closes the game.
    gameRecord.comments[3] = "knight out\n";
    gameRecord.comments[5] = "the end\n";
    std::string text = OldStyleGameText();
    ASSERT_EQ(text.rfind("# Pavlor game file -- ", 0), 0u) << text;
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 9u);
    // Past its fixed words the first line is checked by length alone, then left out of the exact
    // comparison below.
    EXPECT_EQ(lines[0].size(), std::string("# Pavlor game file -- ").size() + 24);
    std::vector<std::string> rest(lines.begin() + 1, lines.end());
    // The comment after Nf3 splits move 2, so Black's half returns as "2. ...  Nc6". The opening
    // bracket shares a line with the comment text, unlike the PGN brace, and the closing one
    // stands alone because the comment ends in a newline. The last empty entry is the blank line
    // after the result.
    EXPECT_EQ(rest, (std::vector<std::string>{"\tAlpha vs. Beta", "", "1. e4  e5", "2. Nf3  ",
                                              "[knight out", "]", "2. ...  Nc6", "3. Bb5  ",
                                              "[the end", "]", "*", ""}));
}

TEST_F(GameWriterTest, OldStyleSetUpGameHasItsDiagram) {
    StartFrom("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    Play("Kd7 e4");
    std::string text = OldStyleGameText();
    // The old style encloses the diagram in square brackets where PGN uses braces, and marks a
    // missing White move by "1. ..." with spaces before the reply.
    EXPECT_NE(text.find("\n\n[--------------\n. . . . k . . .\n"), std::string::npos) << text;
    EXPECT_NE(text.find("black to play\n--------------]\n1. ...  Kd7\n2. e4  \n*\n\n"),
              std::string::npos)
        << text;
}

// A PGN brace comment ends at the first closing brace, so text that contains one cannot simply be
// put in braces. The first comment has no parentheses of its own and goes out between parentheses
// with its braces intact. The second already nests two levels deep, so it stays in braces and its
// inner closing brace is written as a parenthesis: "{x}" becomes "{x)".
TEST_F(GameWriterTest, CommentsHoldingTheClosingBraceStillReadBack) {
    Play("e4 e5");
    gameRecord.comments[1] = "1... c5 {the Sicilian} 2. Nf3\n";
    gameRecord.comments[2] = "deep (a (b) c) {x}\n";
    std::string game = PgnGameText();
    EXPECT_NE(game.find("(\n1... c5 {the Sicilian} 2. Nf3\n)\n"), std::string::npos) << game;
    // Too deep for the parenthesised form: the brace is given up, the rest kept.
    EXPECT_NE(game.find("{\ndeep (a (b) c) {x)\n}\n"), std::string::npos) << game;
}

TEST_F(GameWriterTest, PositionFilesInBothStyles) {
    Play("e4");
    // Play leaves currentPly at 1, so the text must be the FEN of ply 1, after e4.
    EXPECT_EQ(PositionText(), WriteFen(1) + "\n");
    // This needs no undoing, since SetUp resets the settings for the next test.
    appSettings.oldSaveStyle = true;
    std::string old = PositionText();
    EXPECT_EQ(old.rfind("# Pavlor position file -- ", 0), 0u);
    EXPECT_NE(old.find("\n\n[--------------\nr n b q k b n r\n"), std::string::npos) << old;
    EXPECT_NE(old.find("R N B Q K B N R\nblack to play\n--------------]\n"), std::string::npos);
}

// The second argument chooses between adding to the file (true) and replacing it (false). The
// first append also creates the file. After two appends it holds the game twice, after the
// replacement once, and the position is then added behind it, as SavePositionToPath has no
// replacing form.
TEST_F(GameWriterTest, SavingAppendsOrCreates) {
    std::string path = ScratchPath("games.pgn");
    Play("e4");
    ASSERT_TRUE(SaveGameToPath(path.c_str(), true));
    ASSERT_TRUE(SaveGameToPath(path.c_str(), true));
    EXPECT_EQ(ReadWhole(path), PgnGameText() + PgnGameText());
    ASSERT_TRUE(SaveGameToPath(path.c_str(), false));
    EXPECT_EQ(ReadWhole(path), PgnGameText());
    ASSERT_TRUE(SavePositionToPath(path.c_str()));
    EXPECT_EQ(ReadWhole(path), PgnGameText() + PositionText());
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(GameWriterTest, OpenAndWriteFailuresAreReportedWithTheSystemError) {
    // The directory does not exist, so the failure comes at opening, before anything is written.
    std::string missing = ScratchPath("no/such/dir.pgn");
    EXPECT_FALSE(SaveGameToPath(missing.c_str(), true));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].rfind("Can't open \"" + missing + "\"", 0), 0u);
    // The message has to be longer than the bare "Can't open" words, which shows that a system
    // error text follows them.
    EXPECT_NE(ui.errors[0], "Can't open \"" + missing + "\"") << "no system error text";

    // Linux lets /dev/full be opened but fails every write with "no space left", so this reaches
    // the error path after a successful open.
    EXPECT_FALSE(SaveGameToPath("/dev/full", true));
    ASSERT_EQ(ui.errors.size(), 2u);
    EXPECT_EQ(ui.errors[1].rfind("Error writing to \"/dev/full\"", 0), 0u) << ui.errors[1];
    EXPECT_FALSE(SavePositionToPath("/dev/full"));
    EXPECT_EQ(ui.errors.size(), 3u);
}

TEST_F(GameWriterTest, SavingWhileEditingAPositionSavesItAsTheStart) {
    Play("e4 e5");
    EnterEditPosition();
    ASSERT_EQ(gameMode, ModeEditPosition);
    // The board is cleared first, otherwise the pieces left from e4 e5 would stay among the new
    // ones. The two numbers are file and rank from zero: 4, 7 is e8.
    EditPositionPiece(MenuClearBoard, 0, 0);
    EditPositionPiece(WhiteKing, 4, 0);
    EditPositionPiece(BlackKing, 4, 7);
    EditPositionPiece(WhiteRook, 0, 0);
    EditPositionPiece(MenuBlackToMove, 0, 0);
    std::string path = ScratchPath("edited.pgn");
    ASSERT_TRUE(SaveGameToPath(path.c_str(), false)) << LastError();
    // Saving ends the editing: the edited board becomes the start of a game without moves, at ply
    // 1 because Black is to move.
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.backwardMost, 1);
    std::string saved = ReadWhole(path);
    // The castling field is "Q" though no right was entered: the white king stands on e1 and a
    // white rook on a1, while Black has only a king.
    EXPECT_NE(saved.find("[FEN \"4k3/8/8/8/8/8/8/R3K3 b Q - 0 1\"]\n[SetUp \"1\"]\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("R . . . K . . .\nblack to play\n--------------}\n"), std::string::npos)
        << saved;
}

TEST_F(GameWriterTest, SavingLeavesTheRecordAsItWas) {
    Play("e4 e5");
    // The current ply is put short of the last move, so a save that moved it to the end and left
    // it there would be noticed.
    gameRecord.currentPly = 1;
    GameSnapshot before = GameSnapshot::Take();
    ASSERT_TRUE(SaveGameToPath(ScratchPath("x.pgn").c_str(), false));
    EXPECT_FALSE(SaveGameToPath("/dev/full", false));
    EXPECT_EQ(GameSnapshot::Take(), before);
    // GameSnapshot does not hold currentPly, so it is checked apart.
    EXPECT_EQ(gameRecord.currentPly, 1);
}

// Regular files take at most `bytes` bytes while this lives: a write past that fails with
// EFBIG, as on a full disk. Only regular files are limited, so the test's own output is not.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignoring it before the limit drops lets the failing
        // write return its error to the code under test.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit is kept, so the process may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old handler returns, so no write can meet the low limit
        // with the default action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

struct FailedSaveCase {
    // Used as the test name's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* before;  // null: no file yet
    enum { AppendGame, ReplaceGame, AppendPosition } how;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const FailedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedSave : public GameWriterTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, IsReportedAndLeavesTheOldFileAsItWas) {
    const FailedSaveCase& c = GetParam();
    Play("e4 e5 Nf3 Nc6 Bb5 a6");
    std::string path = ScratchPath("full.pgn");
    std::string before = c.before ? c.before : "";
    if (c.before) WriteScratch("full.pgn", before);
    bool saved = true;
    {
        // The old contents still fit, but only 20 bytes of the new text do, so writing starts and
        // then breaks off. A 24-byte game file gets a limit of 44. The block ends before the
        // checks, so they run with the normal limit.
        FileSizeLimit limit(before.size() + 20);
        if (c.how == FailedSaveCase::AppendPosition)
            saved = SavePositionToPath(path.c_str());
        else
            saved = SaveGameToPath(path.c_str(), c.how == FailedSaveCase::AppendGame);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].rfind("Error writing to \"" + path + "\"", 0), 0u) << ui.errors[0];
    // The text must be that of the failed write itself, not of some later call made while cleaning
    // up.
    EXPECT_NE(ui.errors[0].find(std::strerror(EFBIG)), std::string::npos) << ui.errors[0];
    // A file that was not there before must not exist after the failure, not even empty.
    EXPECT_EQ(std::filesystem::exists(path), c.before != nullptr);
    if (c.before) {
        EXPECT_EQ(ReadWhole(path), before);
    }
    // Counts what is in the scratch directory: the old file alone, or nothing.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, c.before ? 1u : 0u) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSave,
    ::testing::Values(FailedSaveCase{"AppendToAGameFile", "[Event \"old\"]\n\n1. d4 *\n\n",
                                     FailedSaveCase::AppendGame},
                      FailedSaveCase{"AppendToNoFile", nullptr, FailedSaveCase::AppendGame},
                      FailedSaveCase{"ReplaceAGameFile", "[Event \"old\"]\n\n1. d4 *\n\n",
                                     FailedSaveCase::ReplaceGame},
                      FailedSaveCase{"ReplaceNoFile", nullptr, FailedSaveCase::ReplaceGame},
                      FailedSaveCase{"AppendToAPositionFile", "8/8/8/8/8/8/8/K6k w - - 0 1\n",
                                     FailedSaveCase::AppendPosition}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& param) { return param.param.name; });

TEST_F(GameWriterTest, ReplacingKeepsTheFilesPermissionsAndItsLink) {
    Play("d4");
    std::string target = WriteScratch("target.pgn", "old\n");
    // An explicit mode, because the one given at creation depends on the umask. 0640 also differs
    // from the common 0644, so a new file put in place without copying the mode would show.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::string link = ScratchPath("link.pgn");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(SaveGameToPath(link.c_str(), false)) << LastError();
    // Renaming a finished file over the given path would turn the link into a regular file. The
    // link must stay and the text must reach its target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWhole(target), PgnGameText());
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // Here the link's target does not exist yet. The save must create it at the place the link
    // names, and again keep the link.
    std::string dangling = ScratchPath("dangling.pgn");
    std::filesystem::create_symlink(ScratchPath("new.pgn"), dangling);
    ASSERT_TRUE(SaveGameToPath(dangling.c_str(), false)) << LastError();
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadWhole(ScratchPath("new.pgn")), PgnGameText());
}

struct NameCase {
    const char* white;  // null: unknown
    const char* black;
    // Empty when no name can be proposed.
    const char* expected;
};
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << (c.white ? c.white : "(no White)") << " - " << (c.black ? c.black : "(no Black)");
}

class DefaultSaveNameCase : public GameWriterTest,
                            public ::testing::WithParamInterface<NameCase> {};

TEST_P(DefaultSaveNameCase, BuildsAFileName) {
    // A null leaves the tag as InitGameTags set it.
    if (GetParam().white) currentTags.white = GetParam().white;
    if (GetParam().black) currentTags.black = GetParam().black;
    EXPECT_EQ(DefaultSaveName("pgn"), GetParam().expected);
}

// A comma ends the surname, so "Fischer, Robert J." gives "Fischer"; spaces and slashes become
// underscores, which keeps the result a single path component. An unknown Black leaves the dash
// with nothing after it, but an unknown White gives no name at all, even when Black is known.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultSaveNameCase,
    ::testing::Values(NameCase{"Fischer, Robert J.", "Spassky, Boris", "Fischer-Spassky.pgn"},
                      NameCase{"Van der Wiel", nullptr, "Van_der_Wiel-.pgn"},
                      NameCase{nullptr, "Black", ""}, NameCase{"-", "-", ""},
                      NameCase{"../../etc/passwd", "x", ".._.._etc_passwd-x.pgn"}),
    [](const auto& param) {
        // Test names must be unique and plain, while the players' names here contain commas,
        // spaces and slashes and may be null, so the index goes along.
        return CaseName(param.param.white ? param.param.white : "unknown", param.index);
    });

}  // namespace
}  // namespace pavlor::test

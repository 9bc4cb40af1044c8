/*
 * Checks the chess text scanner at three levels: which characters form a token, which move a token
 * means on a board, and whether whole files replay correctly. Input goes in through
 * ScanFromString, ScanFromFile or ScanMoveText, and the results are read back from globals such as
 * tokenText, scannedMove and gameRecord, so the order of calls matters and the fixture resets that
 * state before each test. scanPly has to be set before a token is read, because its parity decides
 * whose move or result the text is. Later tests compare two scanners of the same text, the full
 * token stream against the reduced one for indexing, and shortcut rule matching against the
 * complete rule set. Tests on real games need the corpus directory, and one also needs the
 * pgn-extract program.
 */
#include "chess/scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/rules.h"
#include "chess/scanner_rules.h"
#include "controller/game_record.h"
#include "support/back_end_state.h"
#include "support/case_name.h"
#include "support/corpus.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

using test::CaseName;

// Turns a kind into the short name used in expected strings and failure messages. A kind that is
// not in the table becomes "kind" followed by its number, so it still shows up as a mismatch
// instead of passing as some other name.
std::string KindName(MoveKind kind) {
    static const std::map<MoveKind, std::string> names = {
        {EndOfInput, "End"},
        {WhiteShortCastle, "WhiteShortCastle"},
        {WhiteLongCastle, "WhiteLongCastle"},
        {WhiteLongCastleFromD, "WhiteLongCastleFromD"},
        {WhiteShortCastleFromD, "WhiteShortCastleFromD"},
        {BlackShortCastle, "BlackShortCastle"},
        {BlackLongCastle, "BlackLongCastle"},
        {WhitePromotesKnight, "WhitePromotesKnight"},
        {WhitePromotesBishop, "WhitePromotesBishop"},
        {WhitePromotesRook, "WhitePromotesRook"},
        {WhitePromotesQueen, "WhitePromotesQueen"},
        {WhitePromotesKing, "WhitePromotesKing"},
        {BlackPromotesQueen, "BlackPromotesQueen"},
        {WhiteEnPassant, "WhiteEnPassant"},
        {BlackEnPassant, "BlackEnPassant"},
        {WhitePieceDrop, "WhiteDrop"},
        {BlackPieceDrop, "BlackDrop"},
        {PlainMove, "Plain"},
        {AmbiguousMove, "Ambiguous"},
        {IllegalMove, "Illegal"},
        {ImpossibleMove, "Impossible"},
        {ResultWhiteWins, "WhiteWins"},
        {ResultBlackWins, "BlackWins"},
        {ResultDraw, "Draw"},
        {ResultUnfinished, "Unfinished"},
        {ListingGameStart, "Listing"},
        {FileGameStart, "FileStart"},
        {FirstMoveNumber, "One"},
        {Comment, "Comment"},
        {PositionDiagram, "Diagram"},
        {TimeStamp, "Time"},
        {PGNTag, "Tag"},
        {NumericGlyph, "Glyph"},
    };
    auto it = names.find(kind);
    return it != names.end() ? it->second : "kind" + std::to_string(kind);
}

// The scanner keeps its input, options and results in globals shared by the whole process. Several
// tests set skipMoveAnalysis and leave it set, so the move tests that follow depend on the reset
// in SetUp.
class ScannerTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ResetBackEndState(); }

    // Every token of text as "Kind text", joined by " | ".
    static std::string Tokens(std::string_view text, int ply = 0) {
        ScanFromString(text);
        std::string out;
        for (;;) {
            // Set again for each token, so that the whole text is read as at one ply. Bare words
            // such as "resign" and drops such as "Q@d4" change their meaning with it.
            scanPly = ply;
            MoveKind kind = NextGameToken();
            // The end is not written to the result, so a text made only of skipped words gives the
            // empty string, which is what cases like "ec" expect.
            if (kind == EndOfInput) return out;
            if (!out.empty()) out += " | ";
            out += KindName(kind) + " " + tokenText;
        }
    }

    // Puts the position at the index where the analysis will look for it. The side to move read
    // from the FEN is dropped, because the scanner takes the side from the ply: White positions
    // belong at an even ply and Black ones at an odd ply. A failed ASSERT returns from this helper
    // only, and the calling test goes on.
    static void SetPosition(int ply, const char* fen) {
        bool black = false;
        ASSERT_TRUE(ReadFen(gameRecord.positions[ply], black, fen)) << fen;
    }

    test::RecordingFrontEnd frontEnd;
};

struct LexCase {
    const char* text;
    const char* tokens;
    // Even means White is to move and odd means Black; the few cases that set 1 check texts whose
    // meaning depends on the side.
    int ply = 0;
};
// GoogleTest finds this overload by argument lookup and prints the text of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const LexCase& c, std::ostream* out) {
    *out << c.text;
}

class LexicalRules : public ScannerTest, public ::testing::WithParamInterface<LexCase> {};

TEST_P(LexicalRules, GiveTheseTokens) {
    // With the analysis off, a recognised move comes back as AmbiguousMove whatever stands on the
    // board. The cases therefore test only where a token begins and ends, and need no position.
    skipMoveAnalysis = true;
    EXPECT_EQ(Tokens(GetParam().text, GetParam().ply), GetParam().tokens) << GetParam().text;
}

// The expected string shows both what is recognised and what is passed over without a token, as
// with the check and quality marks after "Nf3+" or "e4?!". The literals with \x96 are broken into
// pieces because a hex escape takes in all hex digits after it: written in one piece, the
// following 0 would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    MoveTexts, LexicalRules,
    ::testing::Values(
        LexCase{"Ng1f3 P/e2-e4 Pe7e8=Q pe7xe8(n)",
                "Ambiguous Ng1f3 | Ambiguous P/e2-e4 | Ambiguous Pe7e8=Q | Ambiguous pe7xe8(n)"},
        LexCase{"e2e4 e2-e4 e7:e8Q e7e8(N)",
                "Ambiguous e2e4 | Ambiguous e2-e4 | Ambiguous e7:e8Q | Ambiguous e7e8(N)"},
        LexCase{"e4 e8=Q e8(N) e8=(b)",
                "Ambiguous e4 | Ambiguous e8=Q | Ambiguous e8(N) | Ambiguous e8=(b)"},
        LexCase{
            "exd ed a-c exde.p. gxh=Q",
            "Ambiguous exd | Ambiguous ed | Ambiguous a-c | Ambiguous exde.p. | Ambiguous gxh=Q"},
        // Not neighbouring files, no separator: an ordinary word.
        LexCase{"ec", ""},
        // No '-' before a target square; as a word it is longer than the capture e-d.
        LexCase{"e-d6", ""}, LexCase{"e-d.", "Ambiguous e-d"},
        LexCase{"exd5 ed5 e:d6ep exd6e.p.",
                "Ambiguous exd5 | Ambiguous ed5 | Ambiguous e:d6ep | Ambiguous exd6e.p."},
        LexCase{"Nf3 Kxe2 Q-h5 nf3",
                "Ambiguous Nf3 | Ambiguous Kxe2 | Ambiguous Q-h5 | Ambiguous nf3"},
        LexCase{"Nbd7 R1e2 Qh4xe1", "Ambiguous Nbd7 | Ambiguous R1e2 | Ambiguous Qh4xe1"},
        LexCase{"O-O-O OOO o-o-o ooo 0-0-0 000",
                "Ambiguous O-O-O | Ambiguous OOO | Ambiguous o-o-o | Ambiguous ooo | Ambiguous "
                "0-0-0 | Ambiguous 000"},
        LexCase{"O-O OO o-o oo 0-0 00",
                "Ambiguous O-O | Ambiguous OO | Ambiguous o-o | Ambiguous oo | Ambiguous 0-0 | "
                "Ambiguous 00"},
        LexCase{"0\x96"
                "0\x96"
                "0 0\x96"
                "0",
                "Ambiguous 0\x96"
                "0\x96"
                "0 | Ambiguous 0\x96"
                "0"},
        // Drops are never skipped with the analysis.
        LexCase{"P@e4 n@f3", "WhiteDrop P@e4 | WhiteDrop n@f3"},
        LexCase{"Q@d4", "BlackDrop Q@d4", 1},
        // The longest text wins: these are words, not moves.
        LexCase{"Nf3Nc6 Nf3' e4e5e6 K@e4", "Ambiguous e4"},
        LexCase{"Nf3+ exd5! Qxf7# e4?!",
                "Ambiguous Nf3 | Ambiguous exd5 | Ambiguous Qxf7 | Ambiguous e4"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// A result word without a colour is judged by the side to move: "resign" at ply 0 is White giving
// up, so Black wins, and at ply 1 White wins. A named colour overrides that, so "Black resigned"
// is a White win at ply 0. A comment joins the result when one space separates them, while "{White
// resigns}  1-0" with two spaces gives two tokens.
INSTANTIATE_TEST_SUITE_P(
    Results, LexicalRules,
    ::testing::Values(
        LexCase{"1-0 1:0 1/0 1 - 0",
                "WhiteWins 1-0 | WhiteWins 1:0 | WhiteWins 1/0 | WhiteWins 1 - 0"},
        LexCase{"0-1 0 : 1 0/1", "BlackWins 0-1 | BlackWins 0 : 1 | BlackWins 0/1"},
        LexCase{"1/2-1/2 1/2 1 / 2 - 1 / 2 1/2:1/2",
                "Draw 1/2-1/2 | Draw 1/2 | Draw 1 / 2 - 1 / 2 | Draw 1/2:1/2"},
        LexCase{"1 -0", ""}, LexCase{"1-0 {White resigns}", "WhiteWins 1-0 {White resigns}"},
        LexCase{"{White resigns} 1-0", "WhiteWins {White resigns} 1-0"},
        LexCase{"{White resigns}  1-0", "Comment {White resigns} | WhiteWins 1-0"},
        LexCase{"* (adjourned) (by agreement)\nNf3",
                "Unfinished * (adjourned) (by agreement) | Ambiguous Nf3"},
        LexCase{"1-0(time) 0-1 {a} x {b}", "WhiteWins 1-0(time) | BlackWins 0-1 {a} x {b}"},
        LexCase{"resigns Resigned", "BlackWins resigns | BlackWins Resigned"},
        LexCase{"resign", "WhiteWins resign", 1},
        LexCase{"White resigns", "BlackWins White resigns"},
        LexCase{"b forfeits Black resigned w forfeited",
                "WhiteWins b forfeits | WhiteWins Black resigned | BlackWins w forfeited"},
        LexCase{"Black disconnects W disconnected",
                "Unfinished Black disconnects | Unfinished W disconnected"},
        LexCase{"Black disconnect", ""},
        LexCase{"stalemate Stalemate +-+", "Draw stalemate | Draw Stalemate | Draw +-+"},
        LexCase{"checkmate CheckMate mate ++",
                "BlackWins checkmate | BlackWins CheckMate | BlackWins mate | BlackWins ++"},
        LexCase{"mate", "WhiteWins mate", 1},
        LexCase{"Draw by repetition drawn repetition Draw agreed draw agreement",
                "Draw Draw by repetition | Draw drawn repetition | Draw Draw agreed | Draw draw "
                "agreement"},
        LexCase{"Draw (adjudication) more (x)\nNf3",
                "Draw Draw (adjudication) more (x) | Ambiguous Nf3"},
        LexCase{"Drawn. draw", "Draw Drawn | Draw draw"},
        LexCase{"White mates Black mate", "WhiteWins White mates | BlackWins Black mate"},
        LexCase{"Black wins on time\nw won\nNf3",
                "BlackWins Black wins on time | WhiteWins w won | Ambiguous Nf3"},
        LexCase{"loses on time\nLost", "WhiteWins loses on time | WhiteWins Lost"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// Only move number 1 with a move letter after it is a token, since it can start a game: "12. e4
// 1... e5" gives just the two moves. A mail header is recognised at the start of a line and takes
// the indented lines below it along, so of "Subject: chess game", "  continued e4", "\tand Nf3"
// and "Nc3" only the last line yields a move.
INSTANTIATE_TEST_SUITE_P(
    Structure, LexicalRules,
    ::testing::Values(
        LexCase{"1. e4", "One 1 | Ambiguous e4"},
        LexCase{"1.e4 1 Nf3 1.\n\n\tKe2",
                "One 1 | Ambiguous e4 | One 1 | Ambiguous Nf3 | One 1 | "
                "Ambiguous Ke2"},
        LexCase{"12. e4 1... e5 10.Nf3", "Ambiguous e4 | Ambiguous e5 | Ambiguous Nf3"},
        // No move letter after it: the 1 is skipped.
        LexCase{"1. 0-0", "Ambiguous 0-0"},
        LexCase{"(1:23) {0:05} (1:2)", "Time (1:23) | Time {0:05} | Comment (1:2)"},
        LexCase{"(a)", ""}, LexCase{"(ab)", "Comment (ab)"},
        LexCase{"[-- r n b --] [--] [----]",
                "Diagram [-- r n b --] | Comment [--] | Diagram [----]"},
        LexCase{"{--------------\nr . b\n--------------}\nNf3",
                "Diagram {--------------\nr . b\n--------------} | Ambiguous Nf3"},
        // Only at the start of a line.
        LexCase{"e4 {--------------\nr . b\n--------------}\n",
                "Ambiguous e4 | Comment {--------------\nr . b\n--------------}"},
        LexCase{"[Event \"Paris\"]", "Tag [Event \"Paris\"]"},
        LexCase{"[ Site  \"a ] b\" ]", "Tag [ Site  \"a ] b\" ]"},
        LexCase{"[Event \"two\nlines\"]", "Tag [Event \"two\nlines\"]"},
        LexCase{"[White_Elo+#=- \"1\"]", "Tag [White_Elo+#=- \"1\"]"},
        LexCase{"[Event \"He said \\\"hi\\\"\"]", "Tag [Event \"He said \\\"hi\\\"\"]"},
        LexCase{"[Site \"C:\\\"]\n[Date \"x\"]", "Tag [Site \"C:\\\"] | Tag [Date \"x\"]"},
        LexCase{"[Event x]", "Comment [Event x]"},
        LexCase{"Zim Chess 1.0 game 12 Game\nNf3",
                "Listing Zim Chess 1.0 game 12 Game | Ambiguous Nf3"},
        LexCase{"ZIMCHESS GAME zIM cHESS gAME", "Listing ZIMCHESS GAME zIM cHESS gAME"},
        LexCase{"Zim Chess 1.0\ngame", ""},
        LexCase{"# Pavlor game file -- Mon Jan  1\n1. e4",
                "FileStart # Pavlor game file -- Mon Jan  1 | One 1 | Ambiguous e4"},
        LexCase{"; x position file\n%  game file\n",
                "FileStart ; x position file | FileStart %  game file"},
        LexCase{"e4 # Pavlor game file\n", "Ambiguous e4"},
        LexCase{"e4 ; Pavlor game file\n", "Ambiguous e4 | Comment ; Pavlor game file"},
        // Its newline is part of the text form.
        LexCase{"# Pavlor game file", ""}, LexCase{"$14 $ $0", "Glyph $14 | Glyph $0"},
        LexCase{"{a\nb} ; to the end\nNf3",
                "Comment {a\nb} | Comment ; to the end | Ambiguous Nf3"},
        LexCase{"[not a tag]", "Comment [not a tag]"},
        LexCase{"(1. e4 (1. d4) e5) Nf3", "Comment (1. e4 (1. d4) e5) | Ambiguous Nf3"},
        LexCase{"(1. e4 (1. d4 (1. c4) d5) e5) Nf3",
                "Comment (1. e4 (1. d4 (1. c4) d5) e5) | Ambiguous Nf3"},
        LexCase{"Subject: chess game\n  continued e4\n\tand Nf3\nNc3", "Ambiguous Nc3"},
        LexCase{"Subject: e4", ""}, LexCase{"x Subject: e4", "Ambiguous e4"},
        LexCase{" Subject: e4", "Ambiguous e4"},
        LexCase{"e4\nSubject: d4\n# P game file\n", "Ambiguous e4 | FileStart # P game file"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// Move texts resolved against the position at the scan ply.
struct MoveCase {
    const char* fen;
    // Index of the position in the game record and, by its parity, the side to move; it must agree
    // with the side in fen, which is not used otherwise.
    int ply;
    const char* text;
    MoveKind kind;
    // Expected scannedMove: from square, to square and, for a promotion, a lower case piece
    // letter. The value "none" means that the scanner must not have written a move at all, which
    // differs from an illegal move, whose squares are still reported.
    const char* move;
};
void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.text << " at ply " << c.ply;
}

class MoveAnalysis : public ScannerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveAnalysis, ResolvesTheMove) {
    const MoveCase& c = GetParam();
    SetPosition(c.ply, c.fen);
    // A marker that no move text produces, so the second check can tell a move written by this
    // call from one left over by an earlier call.
    std::strcpy(scannedMove, "none");
    // The kinds are compared by name so that a failure reads "Plain" against "Illegal" and not as
    // two numbers.
    EXPECT_EQ(KindName(ScanMoveText(c.ply, c.text)), KindName(c.kind)) << c.text;
    EXPECT_STREQ(scannedMove, c.move) << c.text;
}

// These strings end after the side to move, without castling or en passant fields. The castling
// and en passant cases below still expect such moves to be accepted, so they also depend on how
// ReadFen and the analysis treat absent fields.
constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
// The knights on f3 and b1 both reach d2, so "Nd2" needs a file or rank to tell them apart.
constexpr const char* kTwoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w";
constexpr const char* kCastles = "r3k2r/8/8/8/8/8/8/R3K2R w";
// The pawn on e7 can step to the empty e8 or take the rook on d8, so one position serves both push
// and capture promotions.
constexpr const char* kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w";
// The black pawn stands on d5 beside the white pawn on e5 and the square behind it, d6, is empty;
// the capture lands on d6 although the pawn disappears from d5.
constexpr const char* kWhiteEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w";
constexpr const char* kBlackEnPassant = "4k3/8/8/8/3pP3/8/8/4K3 b";

// An ambiguous or illegal text still leaves a candidate in scannedMove: "Nd2" with two knights
// reports f3d2, and the pinned knight reports e2c3. "Nd5" from the start position has no knight
// that could get there, so it is impossible, not illegal, and leaves a1a1. Piece letters are
// accepted in either case for both sides.
INSTANTIATE_TEST_SUITE_P(
    Pieces, MoveAnalysis,
    ::testing::Values(
        MoveCase{kStart, 0, "e4", PlainMove, "e2e4"}, MoveCase{kStart, 0, "Nf3", PlainMove, "g1f3"},
        MoveCase{kStart, 0, "Ng1f3", PlainMove, "g1f3"},
        MoveCase{kStart, 0, "ng1-f3", PlainMove, "g1f3"},
        MoveCase{kStart, 0, "P/e2-e4", PlainMove, "e2e4"},
        MoveCase{kStart, 0, "e2e4", PlainMove, "e2e4"},
        MoveCase{kStart, 0, "e2e5", IllegalMove, "e2e5"},
        // The letter must name the piece that stands there.
        MoveCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBBR w", 0, "Ng1f3", IllegalMove, "g1f3"},
        MoveCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w", 0, "Ng1f3", IllegalMove, "g1f3"},
        MoveCase{kStart, 0, "Nd5", ImpossibleMove, "a1a1"},
        MoveCase{kTwoKnights, 0, "Nd2", AmbiguousMove, "f3d2"},
        MoveCase{kTwoKnights, 0, "Nbd2", PlainMove, "b1d2"},
        MoveCase{kTwoKnights, 0, "N3d2", PlainMove, "f3d2"},
        // A pinned knight.
        MoveCase{"4k3/4r3/8/8/8/8/4N3/4K3 w", 0, "Nc3", IllegalMove, "e2c3"},
        MoveCase{"4k3/8/8/8/8/2n5/1P6/4K3 w", 0, "bxc3", PlainMove, "b2c3"},
        MoveCase{"4k3/8/8/8/8/8/8/4K3 b", 1, "Ke7", PlainMove, "e8e7"},
        MoveCase{"4k3/8/8/8/8/8/8/4K3 b", 1, "ke7", PlainMove, "e8e7"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// With the king on d1 the board is mirrored: short castling still goes towards the nearer rook,
// which is now the one on a1, so "O-O" is d1b1 and "000" is d1f1. From the start position the
// bishop and knight are in the way; the move is illegal, yet its squares are reported.
INSTANTIATE_TEST_SUITE_P(
    Castling, MoveAnalysis,
    ::testing::Values(MoveCase{kCastles, 0, "O-O", WhiteShortCastle, "e1g1"},
                      MoveCase{kCastles, 0, "0-0-0", WhiteLongCastle, "e1c1"},
                      MoveCase{"r3k2r/8/8/8/8/8/8/R3K2R b", 1, "oo", BlackShortCastle, "e8g8"},
                      MoveCase{"r3k2r/8/8/8/8/8/8/R3K2R b", 1, "o-o-o", BlackLongCastle, "e8c8"},
                      MoveCase{"4k3/8/8/8/8/8/8/R2K3R w", 0, "O-O", WhiteShortCastleFromD, "d1b1"},
                      MoveCase{"4k3/8/8/8/8/8/8/R2K3R w", 0, "000", WhiteLongCastleFromD, "d1f1"},
                      MoveCase{kStart, 0, "O-O", IllegalMove, "e1g1"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// A pawn reaching the last rank without a named piece becomes a queen, and the letter in the move
// is lower case however the text wrote it. "exd=B" names only files, so the board has to supply
// the ranks: the pawn is on e7 and its target on d8, which gives e7d8b.
INSTANTIATE_TEST_SUITE_P(
    Promotions, MoveAnalysis,
    ::testing::Values(MoveCase{kPromotion, 0, "e8", WhitePromotesQueen, "e7e8q"},
                      MoveCase{kPromotion, 0, "e8N", WhitePromotesKnight, "e7e8n"},
                      MoveCase{kPromotion, 0, "e8=K", WhitePromotesKing, "e7e8k"},
                      MoveCase{kPromotion, 0, "e8(R)", WhitePromotesRook, "e7e8r"},
                      MoveCase{kPromotion, 0, "e8=(b)", WhitePromotesBishop, "e7e8b"},
                      MoveCase{kPromotion, 0, "e7e8", WhitePromotesQueen, "e7e8q"},
                      MoveCase{kPromotion, 0, "e7e8n", WhitePromotesKnight, "e7e8n"},
                      MoveCase{kPromotion, 0, "e7-e8(N)", WhitePromotesKnight, "e7e8n"},
                      MoveCase{kPromotion, 0, "Pe7e8=Q", WhitePromotesQueen, "e7e8q"},
                      MoveCase{kPromotion, 0, "Pe7e8", WhitePromotesQueen, "e7e8q"},
                      MoveCase{kPromotion, 0, "exd8=R", WhitePromotesRook, "e7d8r"},
                      MoveCase{kPromotion, 0, "exd8N", WhitePromotesKnight, "e7d8n"},
                      MoveCase{kPromotion, 0, "ed8", WhitePromotesQueen, "e7d8q"},
                      MoveCase{kPromotion, 0, "exd=B", WhitePromotesBishop, "e7d8b"},
                      MoveCase{kPromotion, 0, "ed", WhitePromotesQueen, "e7d8q"},
                      MoveCase{"4k3/8/8/8/8/8/4p3/K7 b", 1, "e1=Q", BlackPromotesQueen, "e2e1q"},
                      MoveCase{"4k3/8/8/8/8/8/4p3/K7 b", 1, "e1", BlackPromotesQueen, "e2e1q"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// Either square may be named, the one the pawn lands on or the one of the pawn taken: "exd6" and
// "exd5" both give e5d6. In the start position "exd5" fits no pawn and is reported as the illegal
// e5d6. A white pawn would have to come from below the board to take on d1, so "exd1" is
// impossible and writes no move; "exd8" is the same for Black.
INSTANTIATE_TEST_SUITE_P(
    EnPassant, MoveAnalysis,
    ::testing::Values(MoveCase{kWhiteEnPassant, 0, "exd6", WhiteEnPassant, "e5d6"},
                      // Naming the square of the pawn taken.
                      MoveCase{kWhiteEnPassant, 0, "exd5", WhiteEnPassant, "e5d6"},
                      MoveCase{kWhiteEnPassant, 0, "exd", WhiteEnPassant, "e5d6"},
                      MoveCase{kWhiteEnPassant, 0, "exd6e.p.", WhiteEnPassant, "e5d6"},
                      MoveCase{kWhiteEnPassant, 0, "ed6ep", WhiteEnPassant, "e5d6"},
                      MoveCase{kWhiteEnPassant, 0, "e5d6", WhiteEnPassant, "e5d6"},
                      MoveCase{kBlackEnPassant, 1, "dxe3", BlackEnPassant, "d4e3"},
                      MoveCase{kBlackEnPassant, 1, "dxe4", BlackEnPassant, "d4e3"},
                      MoveCase{kStart, 0, "exd5", IllegalMove, "e5d6"},
                      MoveCase{"4k3/8/8/8/8/8/8/4K3 w", 0, "exd1", ImpossibleMove, "none"},
                      MoveCase{"4k3/8/8/8/8/8/8/4K3 b", 1, "exd8", ImpossibleMove, "none"}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

// The letter in the reported move follows the side, upper case for White and lower case for Black,
// not the case in the text. The ply alone chooses the side here, since the same FEN with White to
// move is used at ply 1.
INSTANTIATE_TEST_SUITE_P(Drops, MoveAnalysis,
                         ::testing::Values(MoveCase{kStart, 0, "N@f3", WhitePieceDrop, "N@f3"},
                                           MoveCase{kStart, 0, "n@f3", WhitePieceDrop, "N@f3"},
                                           MoveCase{kStart, 1, "Q@d4", BlackPieceDrop, "q@d4"},
                                           MoveCase{kStart, 1, "p@e5", BlackPieceDrop, "p@e5"}),
                         [](const auto& param) { return CaseName(param.param.text, param.index); });

// The analysis shortens tokenText itself, so callers see "exd6" without the suffix. With the
// analysis off the suffix stays, as the lexical case "exd6e.p." shows.
TEST_F(ScannerTest, EnPassantSuffixIsDroppedFromTheTokenText) {
    SetPosition(0, kWhiteEnPassant);
    EXPECT_EQ(ScanMoveText(0, "exd6e.p."), WhiteEnPassant);
    EXPECT_STREQ(tokenText, "exd6");
    EXPECT_EQ(ScanMoveText(0, "exdep"), WhiteEnPassant);
    EXPECT_STREQ(tokenText, "exd");
}

TEST_F(ScannerTest, WithoutAnalysisMovesAreAmbiguousAndLeaveTheLastMove) {
    skipMoveAnalysis = true;
    for (const char* text : {"Nf3", "e4", "O-O", "exd5", "Ng1f3", "e2e4"}) {
        // Written anew for each text, so that one text changing the move cannot hide behind
        // another.
        std::strcpy(scannedMove, "none");
        EXPECT_EQ(ScanMoveText(0, text), AmbiguousMove) << text;
        EXPECT_STREQ(scannedMove, "none") << text;
    }
    // A drop names its piece and square in full, so it is resolved even with the analysis off.
    EXPECT_EQ(ScanMoveText(0, "P@e4"), WhitePieceDrop);
    EXPECT_STREQ(scannedMove, "P@e4");
}

// Valid plies run from 0 to MAX_MOVES - 1, and a board move outside that range must come back as
// impossible instead of reading a position that is not there. A drop needs only the side, so it is
// still recognised; Black is expected because MAX_MOVES is even and the next ply is odd.
TEST_F(ScannerTest, PlyOutsideTheRecordResolvesNothing) {
    EXPECT_EQ(ScanMoveText(MAX_MOVES, "e4"), ImpossibleMove);
    EXPECT_EQ(ScanMoveText(-1, "O-O"), ImpossibleMove);
    EXPECT_EQ(ScanMoveText(MAX_MOVES + 1, "N@f3"), BlackPieceDrop);
}

// The position comes from the reset, which leaves the standard start position at ply 0. Only the
// first token counts: the spaces and "12." are passed over and "e4" is never reached. A null text
// behaves like an empty one.
TEST_F(ScannerTest, MoveTextsSkipLeadingTextAndTakeTheFirstToken) {
    EXPECT_EQ(ScanMoveText(0, "  12. Nf3 e4"), PlainMove);
    EXPECT_STREQ(scannedMove, "g1f3");
    EXPECT_EQ(ScanMoveText(0, ""), EndOfInput);
    EXPECT_EQ(ScanMoveText(0, nullptr), EndOfInput);
    EXPECT_EQ(ScanMoveText(0, "resign"), ResultBlackWins);
    EXPECT_EQ(ScanMoveText(1, "resign"), ResultWhiteWins);
}

TEST_F(ScannerTest, EndOfInputRepeatsUntilANewInput) {
    // Even before an input has been given, the scanner must answer with the end of input; a null
    // file is accepted in the same way.
    EXPECT_EQ(NextGameToken(), EndOfInput);
    ScanFromFile(nullptr);
    EXPECT_EQ(NextGameToken(), EndOfInput);
    ScanFromString("e4");
    EXPECT_EQ(NextGameToken(), PlainMove);
    // Asking again after the end must neither restart the text nor leave the old token in
    // tokenText.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(NextGameToken(), EndOfInput);
        EXPECT_STREQ(tokenText, "");
    }
    ScanFromString("Nf3");
    EXPECT_EQ(NextGameToken(), PlainMove);
}

// A file written for the test and removed afterwards.
class TempFile {
  public:
    // mkstemp replaces the X characters in the array it is given, so the name has to be a local
    // writable array and path_ is taken after the call. The stream is opened for writing and
    // reading; the rewind between the two is required, and it also flushes the text so that
    // another stream opened on the same path sees it.
    explicit TempFile(const std::string& contents) {
        char name[] = "/tmp/pavlor-scanner-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        file_ = fdopen(fd, "w+b");
        std::fwrite(contents.data(), 1, contents.size(), file_);
        std::rewind(file_);
    }
    // The object owns both the stream and the file on disk. get() only lends the stream, so a test
    // must not close it.
    ~TempFile() {
        std::fclose(file_);
        std::remove(path_.c_str());
    }
    std::FILE* get() const { return file_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::FILE* file_;
};

struct Expected {
    // Counted from the start of the generated text; ExpectTokensAt adds the base when that text
    // does not start the file.
    long offset;
    std::string text;
};

// Comments of sizes around the read and buffer sizes, each followed by a move, so that tokens
// start, end and straddle every refill boundary.
std::string BoundaryText(std::vector<Expected>& expected) {
    // Each size counts the whole comment with its braces, so it must be at least 2. A round adds
    // size + 4 characters: the comment, a newline and "e4 ". For the first size, 3, the comment
    // "{c}" is at 0, the move at 4 and the next comment at 7.
    const std::size_t sizes[] = {3, 8188,  8189, 8190,  8191, 8192, 3,     16382,
                                 5, 16381, 4,    16380, 100,  8000, 16384, 7};
    std::string text;
    for (std::size_t size : sizes) {
        // The offset is the length of the text so far, so it has to be recorded before the token
        // is appended.
        expected.push_back(
            {static_cast<long>(text.size()), "{" + std::string(size - 2, 'c') + "}"});
        text += expected.back().text + "\n";
        expected.push_back({static_cast<long>(text.size()), "e4"});
        text += "e4 ";
    }
    return text;
}

// Checks kind, start, text and end of each token and then that nothing follows. Returning early on
// a missing token keeps one lost token from producing a failure for all the others.
void ExpectTokensAt(const std::vector<Expected>& expected, long base) {
    for (const Expected& e : expected) {
        MoveKind kind = NextGameToken();
        ASSERT_NE(kind, EndOfInput) << "missing token at " << e.offset;
        EXPECT_EQ(LastTokenOffset(), base + e.offset);
        EXPECT_EQ(std::string(tokenText), e.text) << "at " << e.offset;
        // ScanOffset must stand right behind the token just returned, although the scanner has
        // usually read further ahead into its buffer.
        EXPECT_EQ(ScanOffset(), base + e.offset + static_cast<long>(e.text.size()));
    }
    EXPECT_EQ(NextGameToken(), EndOfInput);
}

TEST_F(ScannerTest, TokensAndOffsetsAcrossRefillsOfAFile) {
    skipMoveAnalysis = true;
    std::vector<Expected> expected;
    std::string text = BoundaryText(expected);
    TempFile file(text);
    ScanFromFile(file.get());
    ExpectTokensAt(expected, 0);
    // At the end of input the offset also covers the trailing space after the last move, so it
    // equals the full length.
    EXPECT_EQ(ScanOffset(), static_cast<long>(text.size()));
}

TEST_F(ScannerTest, TokensAndOffsetsAcrossRefillsOfAText) {
    skipMoveAnalysis = true;
    std::vector<Expected> expected;
    // The generated string is a temporary that is gone after this statement, so the checks below
    // also need the scanner to hold the text itself.
    ScanFromString(BoundaryText(expected));
    ExpectTokensAt(expected, 0);
}

// Going back to a token still in the buffer gives what a seek and a fresh scan give, text
// appended after the end was reached included; an offset no longer held changes nothing.
TEST_F(ScannerTest, HeldTextIsScannedAgainAsAFreshScanWould) {
    skipMoveAnalysis = true;
    std::vector<Expected> expected;
    std::string text = BoundaryText(expected);
    TempFile file(text);
    ScanFromFile(file.get());
    ExpectTokensAt(expected, 0);
    // The text is over 100,000 characters long, so its start has long left the buffer. The refusal
    // must leave the scanner where it was, at the end of input.
    EXPECT_FALSE(ScanFromHeldOffset(file.get(), 0));
    EXPECT_EQ(NextGameToken(), EndOfInput);
    // Appending goes through a second stream, so the position of the stream being scanned is not
    // moved by the test.
    std::FILE* appender = std::fopen(file.path().c_str(), "ab");
    ASSERT_NE(appender, nullptr);
    std::fputs("d4 ", appender);
    std::fclose(appender);
    // The last three tokens are a move, the comment of 7 characters and the final move, short
    // enough to be still in the buffer. The appended "d4" begins exactly where the old text ended.
    std::vector<Expected> tail(expected.end() - 3, expected.end());
    tail.push_back({static_cast<long>(text.size()), "d4"});
    // Going back must also undo the end already reached; otherwise the scan would stop after the
    // old text and miss "d4".
    ASSERT_TRUE(ScanFromHeldOffset(file.get(), tail[0].offset));
    ExpectTokensAt(tail, 0);
}

TEST_F(ScannerTest, OffsetsCountFromTheStartOfTheFile) {
    skipMoveAnalysis = true;
    std::vector<Expected> expected;
    std::string head = "[Event \"a\"]\n1. e4 1-0\n\n";
    std::string text = head + BoundaryText(expected);
    TempFile file(text);
    // The head is 23 characters long. Scanning starts behind it, yet offsets are expected from the
    // start of the file, so the first comment is at 23, not 0.
    std::fseek(file.get(), static_cast<long>(head.size()), SEEK_SET);
    ScanFromFile(file.get());
    EXPECT_EQ(ScanOffset(), static_cast<long>(head.size()));
    ExpectTokensAt(expected, static_cast<long>(head.size()));
}

TEST_F(ScannerTest, TokensLongerThanTheBufferAreCutOrSplit) {
    skipMoveAnalysis = true;
    // Longer than the scan buffer, with a move near its end: if the cut tail were scanned as
    // ordinary text, that "e4" would come out as a token before Nf3.
    std::string longComment = "{" + std::string(20000, 'e') + " e4 }";
    std::string text = longComment + " Nf3 (" + std::string(20000, 'a') + ") Nc3 [Event \"" +
                       std::string(30000, 'b') + "\"] Ne2 " + std::string(40000, 'w') + " Nd2";
    // The same checks run once on a string and once on a file, since the two are refilled in
    // different ways.
    for (int viaFile = 0; viaFile < 2; ++viaFile) {
        TempFile file(text);
        if (viaFile) {
            ScanFromFile(file.get());
        } else {
            ScanFromString(text);
        }
        ASSERT_EQ(NextGameToken(), Comment);
        // The comment is cut to the buffer size in tokenText, while the rest of it is consumed, as
        // the next token being Nf3 shows.
        EXPECT_EQ(scanner.tokenLength, ScanBufferSize);
        EXPECT_EQ(std::string(tokenText, 5), "{eeee");
        ASSERT_EQ(NextGameToken(), AmbiguousMove);
        EXPECT_STREQ(tokenText, "Nf3");
        // One space separates the comment from the move, so the move starts at 20006 + 1 = 20007;
        // characters cut from the token must still be counted.
        EXPECT_EQ(LastTokenOffset(), static_cast<long>(longComment.size() + 1));
        // How the other oversized texts are cut or split is left open. What must hold is that the
        // scanner recovers and finds the final move at its true offset, three characters before
        // the end.
        std::vector<std::string> rest;
        while (NextGameToken() != EndOfInput) rest.push_back(tokenText);
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back(), "Nd2");
        EXPECT_EQ(LastTokenOffset(), static_cast<long>(text.size() - 3));
    }
}

TEST_F(ScannerTest, MoveTextDuringAFileScanLeavesTheFileScanAlone) {
    std::string text = "[Event \"x\"]\n1. e4 e5 2. Nf3 *\n";
    TempFile file(text);
    ScanFromFile(file.get());
    scanPly = 0;
    ASSERT_EQ(NextGameToken(), PGNTag);
    ASSERT_EQ(NextGameToken(), FirstMoveNumber);
    ASSERT_EQ(NextGameToken(), PlainMove);
    long before = ScanOffset();

    // The inner scan works on ply 6 with its own position, far from the plies the file scan is
    // using.
    SetPosition(6, "4k3/8/8/8/8/8/8/R3K2R w");
    // Set to something other than 6, so that the check below notices if ScanMoveText leaves its
    // own ply behind.
    scanPly = 1;
    EXPECT_EQ(ScanMoveText(6, "  O-O-O"), WhiteLongCastle);
    EXPECT_STREQ(scannedMove, "e1c1");
    EXPECT_EQ(scanPly, 1);
    EXPECT_EQ(ScanOffset(), before);

    // The scanner does not play moves itself. The test has to place the position after e2e4 at ply
    // 1 before Black's "e5" can resolve; the arguments are zero-based rank and file, so 1, 4 to 3,
    // 4 is e2 to e4.
    CopyBoardSquares(gameRecord.positions[1], gameRecord.positions[0]);
    ApplyMoveToBoard(1, 4, 3, 4, 0, gameRecord.positions[1], VariantNormal);
    EXPECT_EQ(NextGameToken(), PlainMove);
    EXPECT_STREQ(tokenText, "e5");
    EXPECT_STREQ(scannedMove, "e7e5");
    EXPECT_EQ(LastTokenOffset(), static_cast<long>(text.find("e5")));
}

// Replays the games of a file through the scanner: every move must resolve on the position
// reached so far, and every game must end with the result of its Result tag. Keeps each game's
// moves in coordinate form.
class Replay {
  public:
    std::vector<std::string> problems;
    std::vector<std::string> moves;  // per game, separated by spaces

    void File(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        ScanFromFile(file);
        bool inTags = false;
        for (;;) {
            // Move advances ply_, so the scanner has to be told the ply again before each token or
            // it would resolve on an old position.
            scanPly = ply_;
            MoveKind kind = NextGameToken();
            if (kind == EndOfInput) break;
            // Only the first tag of a block starts a game; the game must be set up before Token
            // handles that tag, because a FEN or Result tag writes into the new state. Any other
            // token between two tags ends the block, and the next tag opens another game.
            if (kind == PGNTag && !inTags) StartGame();
            inTags = kind == PGNTag;
            Token(kind);
        }
        std::fclose(file);
    }

  private:
    void StartGame() {
        moves.emplace_back();
        ply_ = 0;
        // The default for games without a FEN tag; Tag overwrites it when one follows.
        gameRecord.positions[0] = standardStartPosition;
        resultTag_.clear();
        broken_ = false;
    }

    // Records only the first problem of a game. Once a move has failed, the board no longer
    // matches the text, and the failures after it would say nothing new.
    void Problem(const std::string& what) {
        if (!broken_) problems.push_back("game " + std::to_string(moves.size()) + ": " + what);
        broken_ = true;
    }

    // Takes the text from the first quote to the last, so quotes inside the value are kept. With
    // no quote, or just one, the value is empty.
    static std::string TagValue(const char* tag) {
        const char* open = std::strchr(tag, '"');
        const char* close = std::strrchr(tag, '"');
        return open && close > open ? std::string(open + 1, close) : "";
    }

    void Tag(const char* tag) {
        std::string value = TagValue(tag);
        // The space belongs to the compared prefix, so a tag whose name merely begins with Result
        // does not count.
        if (std::strncmp(tag, "[Result ", 8) == 0) resultTag_ = value;
        if (std::strncmp(tag, "[FEN ", 5) == 0) {
            bool black = false;
            if (!ReadFen(gameRecord.positions[0], black, value.c_str())) Problem("bad FEN");
            // A game that starts with Black begins at ply 1, to keep the parity right, so the
            // position is needed at index 1 as well.
            if (black) gameRecord.positions[1] = gameRecord.positions[0];
            ply_ = black ? 1 : 0;
        }
    }

    void Move() {
        const char* m = scannedMove;
        // Each ply keeps its own position: the current one is copied to the next index and the
        // move is played on the copy.
        BoardSquares& next = gameRecord.positions[ply_ + 1];
        next = gameRecord.positions[ply_];
        // Turns "e2e4" into rank 1, file 4 to rank 3, file 4. The fifth character is the promotion
        // letter, or the terminating zero for a move without one.
        ApplyMoveToBoard(m[1] - '1', m[0] - 'a', m[3] - '1', m[2] - 'a', m[4], next, VariantNormal);
        ++ply_;
        if (!moves.back().empty()) moves.back() += ' ';
        moves.back() += m;
    }

    void Result(MoveKind kind) {
        const std::map<MoveKind, std::string> texts = {{ResultWhiteWins, "1-0"},
                                                       {ResultBlackWins, "0-1"},
                                                       {ResultDraw, "1/2-1/2"},
                                                       {ResultUnfinished, "*"}};
        // A game without a Result tag, or with an empty one, accepts any result.
        if (!resultTag_.empty() && texts.at(kind) != resultTag_) {
            Problem("result " + std::string(tokenText));
        }
        // Not an error here: it closes the game, so text behind the result is ignored until the
        // next tag block starts a new one.
        broken_ = true;
    }

    // The range tests depend on the order of the MoveKind values: castling up to the plain move,
    // then the three failures, then the four results. A new kind placed inside one of these ranges
    // would be treated as a member of it.
    void Token(MoveKind kind) {
        if (kind == PGNTag) {
            Tag(tokenText);
        } else if (kind >= WhiteShortCastle && kind <= PlainMove) {
            if (!broken_) Move();
        } else if (kind >= AmbiguousMove && kind <= ImpossibleMove) {
            Problem(KindName(kind) + " " + tokenText + " at ply " + std::to_string(ply_));
        } else if (kind >= ResultWhiteWins && kind <= ResultUnfinished) {
            if (!broken_) Result(kind);
        } else if (kind != FirstMoveNumber && kind != Comment && kind != NumericGlyph) {
            Problem("unexpected " + KindName(kind) + " " + tokenText);
        }
    }

    int ply_ = 0;
    std::string resultTag_;
    // True until the first tag, so anything before it is ignored and Move never touches the still
    // empty list of games.
    bool broken_ = true;
};

std::string Corpus(const std::string& name) {
    return std::string(PAVLOR_CORPUS_DIR) + "/" + name;
}

// Each game's moves in coordinate form as pgn-extract reads them.
std::vector<std::string> PeerMoves(const std::string& path) {
    std::vector<std::string> games;
    // Asks for coordinate moves without comments, glyphs and variations, leaving the main line,
    // which is what Replay collects. If the program cannot be started, the empty list makes the
    // caller's count check fail.
    std::string command = "/usr/games/pgn-extract -Wuci -C -N -V -s '" + path + "' 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return games;
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        // A game begins at its Event tag; the other tag lines and whatever comes before the first
        // game are dropped.
        if (std::strncmp(line, "[Event ", 7) == 0) games.emplace_back();
        if (line[0] == '[' || games.empty()) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") continue;
            if (!games.back().empty()) games.back() += ' ';
            // Its promotion letters are upper case.
            for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            games.back() += word;
        }
    }
    pclose(out);
    return games;
}

TEST_F(ScannerTest, RealGamesGiveTheMovesAPgnToolReads) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    // Looks for the program first, because popen succeeds as soon as a shell starts, even if the
    // command does not exist.
    if (std::FILE* peer = std::fopen("/usr/games/pgn-extract", "r")) {
        std::fclose(peer);
    } else {
        GTEST_SKIP() << "pgn-extract is not installed";
    }
    for (const char* name : {"games.pgn", "engine-games.pgn"}) {
        Replay replay;
        replay.File(Corpus(name));
        EXPECT_TRUE(replay.problems.empty()) << name << ::testing::PrintToString(replay.problems);
        std::vector<std::string> expected = PeerMoves(Corpus(name));
        // Equal counts are required before comparing, so the index below is valid in both lists.
        ASSERT_EQ(replay.moves.size(), expected.size()) << name;
        for (std::size_t g = 0; g < expected.size(); ++g) {
            ASSERT_EQ(replay.moves[g], expected[g]) << name << " game " << g + 1;
        }
    }
}

TEST_F(ScannerTest, OddRealFilesReplay) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> names = {"kl-antisicilians-variations.pgn",
                                            "kl-catalan-deep-variations.pgn",
                                            "sm-crlf-line-ends.pgn",
                                            "sm-double-dash-in-comment.pgn",
                                            "sm-garbage-before-tags.pgn",
                                            "sm-german-comments-utf8.pgn",
                                            "sm-latin1-not-utf8.pgn",
                                            "sm-long-annotations-karpov-miles.pgn",
                                            "sm-nag-and-dotted-black-move.pgn",
                                            "sm-paren-inside-comment.pgn",
                                            "sm-semicolon-comment.pgn",
                                            "sm-tab-in-tag-value.pgn",
                                            "sm-trailing-lone-cr.pgn",
                                            "sm-utf8-nonascii.pgn",
                                            "tcec-s1-one-game.pgn",
                                            "sm-3-byte-file.pgn",
                                            "sm-fischer-random-no-variant-tag.pgn",
                                            "sm-odds-fen-double-space-illegal.pgn"};
    // No second reader is consulted for these files: it is enough that each move resolves and the
    // result agrees with the tag.
    for (const std::string& name : names) {
        Replay replay;
        replay.File(Corpus("quirks/" + name));
        EXPECT_TRUE(replay.problems.empty()) << name << ::testing::PrintToString(replay.problems);
    }
    // Castling as Chess960 writes it is no move of the normal rules.
    Replay replay;
    replay.File(Corpus("quirks/tcec-dfrc-one-game.pgn"));
    EXPECT_EQ(replay.moves.size(), 1u);
    EXPECT_FALSE(replay.problems.empty());
}

struct Seen {
    MoveKind kind;
    std::string text;
    long offset;
    // Compares kind, text and offset, so two scans agree only if they find the same token at the
    // same place.
    bool operator==(const Seen&) const = default;
};

std::string Describe(const std::vector<Seen>& tokens) {
    std::string out;
    for (const Seen& t : tokens) out += KindName(t.kind) + "@" + std::to_string(t.offset) + " ";
    return out;
}

// Collects what the given scanner function returns for a file. The analysis is off and the ply
// fixed, so no position is needed and two runs over one file differ only by the function passed
// in.
std::vector<Seen> ScanAll(const std::string& path, MoveKind (*next)()) {
    std::vector<Seen> tokens;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return tokens;
    ScanFromFile(file);
    skipMoveAnalysis = true;
    for (;;) {
        scanPly = 1;
        MoveKind kind = next();
        if (kind == EndOfInput) break;
        // The text is copied into the list, because tokenText holds only the latest token.
        tokens.push_back({kind, tokenText, LastTokenOffset()});
    }
    std::fclose(file);
    return tokens;
}

bool StartsGames(MoveKind kind) {
    return kind == PGNTag || kind == FirstMoveNumber || kind == ListingGameStart ||
           kind == FileGameStart;
}

// The tokens indexing looks at: game starts, and after a tag or a comment the next token.
std::vector<Seen> IndexingView(const std::vector<Seen>& all) {
    std::vector<Seen> kept;
    for (const Seen& t : all) {
        // Looks at the last token kept, not the last one seen. The token after a kept tag or
        // comment is always kept, so the two are the same here. For a tag, a comment, e4 and e5
        // the first three are kept; e5 is dropped, as e4 is no block. A comment in the middle of
        // movetext is dropped too.
        bool afterBlock =
            !kept.empty() && (kept.back().kind == PGNTag || kept.back().kind == Comment);
        if (StartsGames(t.kind) || afterBlock) kept.push_back(t);
    }
    return kept;
}

TEST_F(ScannerTest, StructureTokensAreWhatIndexingSeesOfTheWholeStream) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> paths = {Corpus("games.pgn"), Corpus("engine-games.pgn"),
                                      std::string(PAVLOR_FIXTURES_DIR) + "/scanner/mixed.pgn"};
    for (const char* name : {"kl-catalan-deep-variations.pgn", "sm-garbage-before-tags.pgn",
                             "sm-semicolon-comment.pgn", "sm-3-byte-file.pgn"}) {
        paths.push_back(Corpus(std::string("quirks/") + name));
    }
    for (const std::string& path : paths) {
        std::vector<Seen> whole = IndexingView(ScanAll(path, NextGameToken));
        std::vector<Seen> structure = ScanAll(path, NextStructureToken);
        // Compared first, with both lists in the message, since a single extra or missing token
        // would shift all the pairs after it.
        ASSERT_EQ(structure.size(), whole.size()) << path << "\n"
                                                  << Describe(structure) << "\n"
                                                  << Describe(whole);
        for (std::size_t i = 0; i < whole.size(); ++i) {
            ASSERT_EQ(structure[i], whole[i]) << path << " token " << i << " " << whole[i].text;
        }
    }
}

std::vector<Seen> ScanAllOfText(const std::string& text, MoveKind (*next)()) {
    std::vector<Seen> tokens;
    ScanFromString(text);
    skipMoveAnalysis = true;
    for (;;) {
        scanPly = 1;
        MoveKind kind = next();
        if (kind == EndOfInput) break;
        tokens.push_back({kind, tokenText, LastTokenOffset()});
    }
    // Switched back on, unlike in ScanAll, so a test calling this does not leave the option
    // changed.
    skipMoveAnalysis = false;
    return tokens;
}

// Texts made of the pieces that decide where the quick skipping of movetext must stop: line
// starts, mail headers, phrases, move numbers, brackets.
TEST_F(ScannerTest, StructureTokensOfMixedTextsAreWhatIndexingSees) {
    // clang-format off
    const std::vector<std::string> pieces = {
        "1.", "1. ", "12.", "12. ", "e4 ", "Nf3 ", "bxc4 ", "Bb5", "O-O ", "\n", "\n",
        "Subject: x\n", " cont\n", "From-x: y\n", "White resigns ", "Draw ", "draw agreed ",
        "b ", "W ", "Zim Chess game\n", "# Pavlor game file -- x\n", "[Event \"x\"]\n",
        "{c} ", "(1:23) ", "(a b) ", "; c\n", "1-0 ", "0-1", "1/2-1/2 ", "* ", "e8=Q ", "e.p. ",
        "$3 ", "loses ", "mate ", "x", " ", ".", "21", "1", "Nf3.", "{1-0} 1-0 ", "Qxf7+ ",
        "+-+ ", "\n+", "++ ", "10.", "0.", "1e4 ", "a1b2c3d4e5f6g7h8 ", "Black ", "Drawn ",
        "dxe5 ", "Lose ", "Rd1+ ", "\r\n", "e4.", "13.Na4 ", "  ", "Bd3 Bb4 Bxc3 ", "Kg1 Kh8 ",
        "O-O-O ", "Wins ", "w ",
    };
    // clang-format on
    std::mt19937 random(11);
    // The seed is fixed and the remainder is used instead of a library distribution, so a failing
    // text comes back on each run. A text has 1 to 30 pieces; the newline is listed twice, which
    // makes line starts, where most special rules apply, more frequent.
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        std::size_t count = 1 + random() % 30;
        for (std::size_t k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        std::vector<Seen> whole = IndexingView(ScanAllOfText(text, NextGameToken));
        std::vector<Seen> structure = ScanAllOfText(text, NextStructureToken);
        // The descriptions hold kinds and offsets, so once they match the lists have equal length
        // and the loop only has to find differences in the text.
        ASSERT_EQ(Describe(structure), Describe(whole)) << "text: " << text;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(structure[i], whole[i]) << "text: " << text;
    }
}

// Words that may start a longer token, after enough plain movetext that indexing passes over it
// in large steps: the longer token swallows a move number 1 that would otherwise start a game.
TEST_F(ScannerTest, PhrasesAfterPlainMovetextHideTheMoveNumbersTheySwallow) {
    // Used twice before the phrase, 46 characters in all, so that indexing is already moving in
    // large steps when it meets the phrase.
    const std::string plain = "Bd3 Nf6 Bb5 a6 Qe2 Be7 ";
    struct PhraseCase {
        const char* text;
        int gameStarts;  // move numbers 1 that start games
    };
    // In "Draw (a) 1. e4 (b)" the result runs on to the last bracket and takes the 1 with it, so
    // no game starts. "Black mates 1. e4" ends at the verb and "Zim Chess game 1. e4" at the word
    // game, so there the 1 remains and starts one.
    for (const PhraseCase& c :
         {PhraseCase{"Draw (a) 1. e4 (b)\n", 0}, PhraseCase{"drawn (1. e4) x (y)\n", 0},
          PhraseCase{"White wins 1. e4\n", 0}, PhraseCase{"b wins 1. e4\n", 0},
          PhraseCase{"loses on time 1. e4\n", 0}, PhraseCase{"Zim Chess game 1. e4\n", 1},
          PhraseCase{"Black mates 1. e4\n", 1}, PhraseCase{"1. e4 e5\n", 1},
          PhraseCase{"\nSubject: 1. e4\n", 0}, PhraseCase{"Nf3+ 1. e4\n", 1},
          PhraseCase{"e8=Q 1. e4\n", 1}}) {
        std::string text = plain + plain + c.text + plain;
        std::vector<Seen> whole = IndexingView(ScanAllOfText(text, NextGameToken));
        std::vector<Seen> structure = ScanAllOfText(text, NextStructureToken);
        EXPECT_EQ(Describe(structure), Describe(whole)) << text;
        int starts = 0;
        for (const Seen& t : structure) starts += t.kind == FirstMoveNumber;
        // The fixed number catches a mistake made by both scanners alike, which the comparison
        // between them would miss.
        EXPECT_EQ(starts, c.gameStarts) << text;
    }
}

TEST_F(ScannerTest, GameStartsOfMixedNotations) {
    // The analysis is off in ScanAll, so the one move in the expected list appears as Ambiguous;
    // it is there because it directly follows a comment.
    std::vector<Seen> tokens =
        ScanAll(std::string(PAVLOR_FIXTURES_DIR) + "/scanner/mixed.pgn", NextStructureToken);
    std::string kinds;
    for (const Seen& t : tokens) kinds += KindName(t.kind) + " ";
    EXPECT_EQ(kinds,
              "FileStart One Listing One Tag Comment Tag Comment Ambiguous Tag One One FileStart "
              "Tag One ");
    // Stops the test before the indexed reads below if fewer tokens were found.
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].text, "# Pavlor game file -- Mon Jan  1 10:00:00 2024");
    EXPECT_EQ(tokens[2].text, "Zim Chess 2.0 game 7 of the ZIM GAME");
}

// The fast paths must choose as the whole rule set does: every window start of real game text,
// and random texts of the characters the rules care about.
TEST(ScannerRules, ShortcutsAgreeWithTheWholeRuleSet) {
    // Runs both matchers on the text from one position to its end. ASSERT returns from the lambda
    // only, so the remaining positions are still checked after a failure.
    auto check = [](const std::string& text, std::size_t from, bool lineStart) {
        // Read as unsigned bytes, so characters above 127 are not negative when the rules look at
        // them.
        const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + from;
        std::size_t n = text.size() - from;
        bool moreA = false, moreB = false;
        RuleMatch a = LongestRuleMatch(s, n, lineStart, moreA);
        RuleMatch b = LongestRuleMatchByRules(s, n, lineStart, moreB);
        // If either matcher sets its flag, the pair is not compared.
        if (moreA || moreB) return;
        // The length must agree even for skipped text, since it decides where the next token
        // starts; only the rule number may differ there.
        ASSERT_EQ(a.length, b.length) << text.substr(from, 40);
        // Skipped texts need not be told apart.
        if (IsSkippedRule(a.rule, s, a.length) && IsSkippedRule(b.rule, s, b.length)) return;
        ASSERT_EQ(a.rule, b.rule) << text.substr(from, 40);
    };
    for (const char* name : {"games.pgn", "engine-games.pgn"}) {
        // If the corpus file cannot be opened, the text is empty and the loop below does nothing,
        // so the random part still runs without the corpus.
        std::ifstream in(std::string(PAVLOR_CORPUS_DIR) + "/" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each position is a test of its own, so the text is cut to 400,000 characters to bound
        // the time; shorter files are kept whole.
        text.resize(std::min<std::size_t>(text.size(), 400000));
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Some rules apply only at the start of a line, which is the start of the text or the
            // place after a newline.
            check(text, i, i == 0 || text[i - 1] == '\n');
        }
    }
    // Holds the files and ranks, piece letters, separators, brackets, quotes and line ends from
    // which rule texts are built, so short random strings often come close to a rule.
    const std::string alphabet = "abcdeghxBKNOPQRSWDLZbrwlmoeisnpt012345678-=()@.:/ \n{}[]*'\"$;#+";
    std::mt19937 random(7);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        std::size_t length = 1 + random() % 12;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        // Every second text is treated as starting a line, so both groups of rules get random
        // input.
        check(text, 0, round % 2 == 0);
    }
}

}  // namespace
}  // namespace pavlor

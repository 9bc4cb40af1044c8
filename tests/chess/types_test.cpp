/*
 * Pins down the mappings between piece codes, letters, promotion kinds, rule flags and variant
 * names, mostly through case tables. Variant recognition runs as a parameterised suite, with a
 * recording front end that captures reported errors. Some tests change the global tags or settings
 * and put them back by hand, since later tests in the same process see the same objects.
 */
#include "chess/types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "frontend/debug_log.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

TEST(PieceLetters, LettersAndPiecesMapBothWays) {
    const std::string letters = "PNBRQKpnbrqk";
    // The piece code doubles as the index into the letter string, so this also fixes the enum
    // order: white pawn at 0 up to black king at 11, with EmptySquare after them.
    for (int p = WhitePawn; p < EmptySquare; ++p) {
        const auto piece = static_cast<PieceCode>(p);
        EXPECT_EQ(PieceLetter(piece), letters[p]);
        EXPECT_EQ(PieceFromLetter(letters[p]), piece);
    }
    EXPECT_EQ(PieceLetter(EmptySquare), 'x');
    // The explicit length 7 keeps the embedded null and the 'z' after it; without it the string
    // would end at the null. 'x', the letter written for an empty square, reads back as empty.
    for (char c : std::string("@1 xX\0z", 7)) EXPECT_EQ(PieceFromLetter(c), EmptySquare) << c;
}

// Two empty squares are not the same colour either, so a plain comparison of "is white" on both
// sides would be wrong for that pair.
TEST(PieceColours, SameColourNeverHoldsForEmptySquares) {
    struct Case {
        PieceCode a, b;
        bool same;
    } cases[] = {
        {WhitePawn, WhiteKing, true},      {BlackPawn, BlackKing, true},
        {WhiteKing, BlackKing, false},     {BlackQueen, WhiteRook, false},
        {WhiteKing, EmptySquare, false},   {EmptySquare, BlackPawn, false},
        {EmptySquare, EmptySquare, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameColour(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_TRUE(IsWhitePiece(WhiteKing) && !IsWhitePiece(BlackPawn) && !IsWhitePiece(EmptySquare));
    EXPECT_TRUE(IsBlackPiece(BlackPawn) && !IsBlackPiece(WhiteKing) && !IsBlackPiece(EmptySquare));
}

// The colour comes from the flag alone and the letter's case is ignored: true with 'b' gives
// WhitePromotesBishop, which maps on to WhiteBishop. A king is an accepted promotion piece.
TEST(Promotions, KindsAndPiecesCorrespond) {
    struct Case {
        bool white;
        char letter;
        MoveKind kind;
        PieceCode piece;
    } cases[] = {
        {true, 'N', WhitePromotesKnight, WhiteKnight},
        {true, 'b', WhitePromotesBishop, WhiteBishop},
        {true, 'r', WhitePromotesRook, WhiteRook},
        {true, 'Q', WhitePromotesQueen, WhiteQueen},
        {true, 'k', WhitePromotesKing, WhiteKing},
        {false, 'n', BlackPromotesKnight, BlackKnight},
        {false, 'B', BlackPromotesBishop, BlackBishop},
        {false, 'q', BlackPromotesQueen, BlackQueen},
        {false, 'K', BlackPromotesKing, BlackKing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PromotionKind(c.white, c.letter), c.kind) << c.letter;
        EXPECT_EQ(PromotionPiece(c.kind), c.piece) << c.kind;
    }
    // Pawns and unknown letters are no promotion, so they fall back to PlainMove instead of
    // raising an error.
    for (char c : {'z', 'p', 'P', 'x', '\0', '1'})
        EXPECT_EQ(PromotionKind(true, c), PlainMove) << c;
    for (MoveKind k : {PlainMove, WhiteEnPassant, WhiteShortCastle, IllegalMove, ReservedMove5})
        EXPECT_EQ(PromotionPiece(k), EmptySquare) << k;
}

// Squares are indexed by rank and then file, both from 0, so s[0][4] is e1 and s[7][3] is d8.
TEST(StartPositions, TwoKingsReplacesTheKingsBishops) {
    const BoardSquares& s = standardStartPosition;
    EXPECT_EQ(s[0][4], WhiteKing);
    EXPECT_EQ(s[7][3], BlackQueen);
    EXPECT_EQ(s[1][0], WhitePawn);
    EXPECT_EQ(s[6][7], BlackPawn);
    EXPECT_EQ(s[3][3], EmptySquare);
    BoardSquares copy;
    CopyBoardSquares(copy, twoKingsStartPosition);
    EXPECT_FALSE(BoardsEqual(copy, s));
    EXPECT_EQ(copy[0][5], WhiteKing);
    EXPECT_EQ(copy[7][5], BlackKing);
    // Putting bishops back on f1 and f8 must make the boards equal, which proves that those two
    // squares are the only differences.
    copy[0][5] = WhiteBishop;
    copy[7][5] = BlackBishop;
    EXPECT_TRUE(BoardsEqual(copy, s));
}

// Bit 0 is set on even plies and clear on odd ones; the other bits depend on the variant alone.
// For example, VariantAtomic gives 0xBF at ply 0 and 0xBE at ply 1, while VariantNoCastle leaves
// just bit 0, so ply 1 gives 0x00.
TEST(RuleFlagsTest, FlagsFollowPlyParityAndVariant) {
    struct Case {
        int ply;
        ChessVariant variant;
        RuleFlags flags;
    } cases[] = {
        {0, VariantNormal, 0x1F},   {1, VariantNormal, 0x1E},     {7, VariantCrazyhouse, 0x1E},
        {0, VariantNoCastle, 0x01}, {1, VariantNoCastle, 0x00},   {3, VariantGiveaway, 0x20},
        {2, VariantSuicide, 0x21},  {0, VariantKriegspiel, 0x5F}, {0, VariantAtomic, 0xBF},
        {1, VariantAtomic, 0xBE},   {4, VariantTwoKings, 0x1F},   {0, VariantFischeRandom, 0x1F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuleFlagsForVariant(c.ply, c.variant), c.flags) << c.ply << " " << c.variant;
}

TEST(RuleFlagsTest, PlyFlagsUseTheCurrentGamesVariant) {
    // The variant is global state, so it is saved here and restored at the end. Ply 3 is odd,
    // hence bit 0 is clear in both expected values.
    const ChessVariant saved = currentTags.variant;
    currentTags.variant = VariantGiveaway;
    EXPECT_EQ(RuleFlagsForPly(3), 0x20);
    currentTags.variant = VariantNormal;
    EXPECT_EQ(RuleFlagsForPly(3), 0x1E);
    currentTags.variant = saved;
}

TEST(VariantNames, TableNamesAndOutOfRange) {
    EXPECT_STREQ(VariantName(VariantNormal), "normal");
    EXPECT_STREQ(VariantName(VariantNormalAlt), "normal");
    EXPECT_STREQ(VariantName(VariantFischeRandom), "fischerandom");
    EXPECT_STREQ(VariantName(Variant3Check), "3check");
    EXPECT_STREQ(VariantName(VariantWild36), "wild36");
    EXPECT_STREQ(VariantName(VariantUnknown), "unknown");
    // A value outside the name table must yield "unknown" rather than an out-of-range read.
    EXPECT_STREQ(VariantName(static_cast<ChessVariant>(99)), "unknown");
}

struct NameCase {
    const char* text;
    ChessVariant variant;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter. The null
// check is needed because streaming a null char pointer is undefined.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << (c.text ? c.text : "(none)");
}

class VariantRecognition : public ::testing::TestWithParam<NameCase> {};

TEST_P(VariantRecognition, RecognisesTheVariantWithoutComplaint) {
    test::RecordingFrontEnd frontEnd;
    EXPECT_EQ(VariantFromName(GetParam().text), GetParam().variant);
    EXPECT_TRUE(frontEnd.errors.empty());
}

// The less obvious cases: null, empty text and "wild" without a number all mean normal, "normal"
// wins even when "crazyhouse" comes first, and "Friday" counts as VariantFischeRandom while "Game
// from FICS" does not. The wild number may follow a slash, a space, a bracket or nothing, and
// "w17" works as a short form.
INSTANTIATE_TEST_SUITE_P(
    Texts, VariantRecognition,
    ::testing::Values(NameCase{nullptr, VariantNormal}, NameCase{"", VariantNormal},
                      NameCase{"wild/22", VariantFischeRandom}, NameCase{"wild 5", VariantNormal},
                      NameCase{"crazyhouse normal", VariantNormal},
                      NameCase{"Friday", VariantFischeRandom},
                      NameCase{"Game from FICS", VariantNormal},
                      NameCase{"rated ATOMIC game", VariantAtomic},
                      NameCase{"wild(9)", VariantTwoKings}, NameCase{"w17", VariantLosers},
                      NameCase{"wild 6", VariantNormalAlt}, NameCase{"wild/0", VariantWildCastle},
                      NameCase{"wild 3", VariantNoCastle}, NameCase{"wild 16", VariantKriegspiel},
                      NameCase{"wild/24", VariantBughouse}, NameCase{"wild 26", VariantGiveaway},
                      NameCase{"wild 33", VariantWild33}, NameCase{"wild30", VariantWild30},
                      NameCase{"wild", VariantNormal}, NameCase{"blitz", VariantNormal},
                      NameCase{"unknown", VariantUnknown}, NameCase{"3check", Variant3Check}));

TEST(VariantRecognitionErrors, UnknownWildNumberIsReportedAndUnknown) {
    test::RecordingFrontEnd frontEnd;
    EXPECT_EQ(VariantFromName("wild 40"), VariantUnknown);
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Unknown wild type 40");
    // This number does not fit in 64 bits; it must still end as unknown with one more error, not
    // wrap round to a valid wild type.
    EXPECT_EQ(VariantFromName("wild 99999999999999999999"), VariantUnknown);
    EXPECT_EQ(frontEnd.errors.size(), 2u);
}

// The number in brackets is the wild number found in the text, or -1 when the variant was
// recognised by name, as with "suicide".
TEST(VariantRecognitionLog, DebugModeLogsTheDecision) {
    const std::string path = ::testing::TempDir() + "variant_debug.log";
    appSettings.debugMode = true;
    OpenDebugLog(path.c_str());
    VariantFromName("wild/22");
    VariantFromName("suicide");
    // The log is closed before it is read back, so that buffered lines have reached the file.
    CloseDebugLog();
    appSettings.debugMode = false;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "recognized 'wild/22' (22) as variant fischerandom\n"
              "recognized 'suicide' (-1) as variant suicide\n");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pavlor

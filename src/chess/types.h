// The chess vocabulary shared by every subsystem: pieces, boards, move kinds, variants, rule flags.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pavlor {

// The numbering carries meaning: White is 0 to 5, Black 6 to 11 in the same order, so adding
// BlackPawn to a White code gives the Black piece. CodePlanes also needs every code to fit in four
// bits and EmptySquare to be 12.
enum PieceCode : int32_t {
    WhitePawn = 0,
    WhiteKnight,
    WhiteBishop,
    WhiteRook,
    WhiteQueen,
    WhiteKing,
    BlackPawn,
    BlackKnight,
    BlackBishop,
    BlackRook,
    BlackQueen,
    BlackKing,
    EmptySquare
};

// Indexed by PieceCode; upper case is White, lower case Black, and 'x' the empty square.
inline constexpr char kPieceLetters[] = "PNBRQKpnbrqkx";

// [rank][file]; rank 0 is White's first rank, file 0 the a-file.
using BoardRank = std::array<PieceCode, 8>;
using BoardSquares = std::array<BoardRank, 8>;

// The promotion kinds of each colour must stay consecutive and in knight-to-king order, because
// PromotionPiece and PromotionKind convert by adding offsets.
enum MoveKind : int {
    EndOfInput = 0,
    WhiteShortCastle = 1,
    WhiteLongCastle = 2,
    WhiteLongCastleFromD = 3,
    WhiteShortCastleFromD = 4,
    ReservedMove5 = 5,
    ReservedMove6 = 6,
    BlackShortCastle = 7,
    BlackLongCastle = 8,
    BlackLongCastleFromD = 9,
    BlackShortCastleFromD = 10,
    ReservedMove11 = 11,
    ReservedMove12 = 12,
    WhitePromotesKnight = 13,
    WhitePromotesBishop = 14,
    WhitePromotesRook = 15,
    WhitePromotesQueen = 16,
    WhitePromotesKing = 17,
    BlackPromotesKnight = 18,
    BlackPromotesBishop = 19,
    BlackPromotesRook = 20,
    BlackPromotesQueen = 21,
    BlackPromotesKing = 22,
    WhiteEnPassant = 23,
    BlackEnPassant = 24,
    WhitePieceDrop = 25,
    BlackPieceDrop = 26,
    PlainMove = 27,
    AmbiguousMove = 28,
    IllegalMove = 29,
    ImpossibleMove = 30,
    ResultWhiteWins = 31,
    ResultBlackWins = 32,
    ResultDraw = 33,
    ResultUnfinished = 34,
    ListingGameStart = 35,
    FileGameStart = 36,
    FirstMoveNumber = 37,
    Comment = 38,
    PositionDiagram = 39,
    TimeStamp = 40,
    PGNTag = 41,
    NumericGlyph = 42
};

// Values index kVariantNames, so a new variant needs a name at the same place. Wild28 to Wild36
// must stay consecutive, and VariantCount doubles as the "no name found" answer.
enum ChessVariant : int {
    VariantNormal = 0,
    VariantNormalAlt = 1,
    VariantWildCastle,
    VariantNoCastle,
    VariantFischeRandom,
    VariantBughouse,
    VariantCrazyhouse,
    VariantLosers,
    VariantSuicide,
    VariantGiveaway,
    VariantTwoKings,
    VariantKriegspiel,
    VariantAtomic,
    Variant3Check,
    VariantWild28,
    VariantWild29,
    VariantWild30,
    VariantWild31,
    VariantWild32,
    VariantWild33,
    VariantWild34,
    VariantWild35,
    VariantWild36,
    VariantUnknown,
    VariantCount
};

using RuleFlags = int;
// Each flag is a bit of its own. RuleFlagsForVariant writes the first five as the literals 0x1E,
// 0x1F and 0xE1, which must change along with these values.
inline constexpr RuleFlags FlagWhiteToMove = 0x01;
inline constexpr RuleFlags FlagWhiteCastleH = 0x02;
inline constexpr RuleFlags FlagWhiteCastleA = 0x04;
inline constexpr RuleFlags FlagBlackCastleH = 0x08;
inline constexpr RuleFlags FlagBlackCastleA = 0x10;
inline constexpr RuleFlags FlagIgnoreCheck = 0x20;
inline constexpr RuleFlags FlagPawnTries = 0x40;
inline constexpr RuleFlags FlagAtomic = 0x80;

inline constexpr int DropRank = -3;
// PawnMoveKind accepts an en passant capture on whichever file fits when given this value. Both en
// passant markers are negative, so neither equals a real file 0 to 7.
inline constexpr int EpAnyFile = -2;
inline constexpr int EpNone = -1;

extern const BoardSquares standardStartPosition;
extern const BoardSquares twoKingsStartPosition;

char PieceLetter(PieceCode square);
// Case decides the colour: 'N' is WhiteKnight, 'n' BlackKnight. Other characters give EmptySquare.
PieceCode PieceFromLetter(char letter);
inline bool IsWhitePiece(PieceCode p) {
    return p >= WhitePawn && p <= WhiteKing;
}
inline bool IsBlackPiece(PieceCode p) {
    return p >= BlackPawn && p <= BlackKing;
}
// False when either square is empty, so two empty squares do not count as the same colour.
inline bool SameColour(PieceCode a, PieceCode b) {
    return (IsWhitePiece(a) && IsWhitePiece(b)) || (IsBlackPiece(a) && IsBlackPiece(b));
}
// EmptySquare for kinds that are not promotions.
PieceCode PromotionPiece(MoveKind kind);
MoveKind PromotionKind(bool whiteToMove, char letter);
void CopyBoardSquares(BoardSquares& destination, const BoardSquares& source);
bool BoardsEqual(const BoardSquares& a, const BoardSquares& b);

// Flags for the position after `ply` half-moves under the given variant.
RuleFlags RuleFlagsForVariant(int ply, ChessVariant variant);
// The same under the current game's variant (currentTags.variant).
RuleFlags RuleFlagsForPly(int ply);

// Points into a static table, so the caller must not free it; values out of range read "unknown".
const char* VariantName(ChessVariant variant);
// Reports an unknown wild number through ShowError; logs its decision in debug mode.
ChessVariant VariantFromName(const char* text);

}  // namespace pavlor

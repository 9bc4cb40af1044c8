/*
 * Converts the shared chess codes to and from text, builds the two start boards and derives rule
 * flags. Variant recognition runs from VariantFromName into VariantByWords, which tries the table
 * names, then a few phrases, then a wild number. Rule flags begin with the side to move and full
 * castling rights, which the variant then trims or extends. RuleFlagsForPly reads the global
 * currentTags, so its answer changes with the current game.
 */
#include "chess/types.h"

#include <string>

#include "chess/text_helpers.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/game_tags.h"

namespace pavlor {

namespace {

constexpr BoardRank kEmptyRank = {EmptySquare, EmptySquare, EmptySquare, EmptySquare,
                                  EmptySquare, EmptySquare, EmptySquare, EmptySquare};
constexpr BoardRank kWhitePawns = {WhitePawn, WhitePawn, WhitePawn, WhitePawn,
                                   WhitePawn, WhitePawn, WhitePawn, WhitePawn};
constexpr BoardRank kBlackPawns = {BlackPawn, BlackPawn, BlackPawn, BlackPawn,
                                   BlackPawn, BlackPawn, BlackPawn, BlackPawn};

// Only the f-file pieces vary: bishops give the usual setup, kings put a second king on f1 and f8.
constexpr BoardSquares StartPosition(PieceCode whiteF, PieceCode blackF) {
    return {{{WhiteRook, WhiteKnight, WhiteBishop, WhiteQueen, WhiteKing, whiteF, WhiteKnight,
              WhiteRook},
             kWhitePawns,
             kEmptyRank,
             kEmptyRank,
             kEmptyRank,
             kEmptyRank,
             kBlackPawns,
             {BlackRook, BlackKnight, BlackBishop, BlackQueen, BlackKing, blackF, BlackKnight,
              BlackRook}}};
}

// Indexed by ChessVariant, so the order must follow the enum. "normal" stands twice, and a search
// by name stops at the first, VariantNormal.
const char* const kVariantNames[VariantCount] = {
    "normal",     "normal", "wildcastle", "nocastle", "fischerandom", "bughouse",
    "crazyhouse", "losers", "suicide",    "giveaway", "twokings",     "kriegspiel",
    "atomic",     "3check", "wild28",     "wild29",   "wild30",       "wild31",
    "wild32",     "wild33", "wild34",     "wild35",   "wild36",       "unknown"};

constexpr int kHighestWildNumber = 36;

// A wild number as ICS texts write it ("wild 22", "wild/22", "w22"); -1 when no digit follows.
int ReadWildNumber(const char* afterWord) {
    const char* p = afterWord;
    while (*p == ' ' || *p == '(' || *p == '/') ++p;
    if (*p < '0' || *p > '9') return -1;
    // Digits stop counting once the value passes 1000000, so it peaks at 10000009 and fits an int
    // however long the digit run is.
    long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (number <= 1000000) number = number * 10 + (*p - '0');
    return static_cast<int>(number);
}

ChessVariant VariantFromWildNumber(int n) {
    // Relies on the wild variants being consecutive in the enum: 30 gives VariantWild28 + 2, which
    // is VariantWild30.
    if (n >= 28 && n <= kHighestWildNumber)
        return static_cast<ChessVariant>(VariantWild28 + n - 28);
    switch (n) {
        case 0:
        case 1:
            return VariantWildCastle;
        case 2:
        case 3:
        case 4:
            return VariantNoCastle;
        case 6:
        case 20:
        case 21:
            return VariantNormalAlt;
        case 9:
            return VariantTwoKings;
        case 16:
            return VariantKriegspiel;
        case 17:
            return VariantLosers;
        case 22:
            return VariantFischeRandom;
        case 23:
            return VariantCrazyhouse;
        case 24:
            return VariantBughouse;
        case 25:
            return Variant3Check;
        case 26:
            return VariantGiveaway;
        case 27:
            return VariantAtomic;
        // Numbers without a case of their own, such as 5, and the -1 for no digits play as normal
        // chess.
        default:
            return VariantNormal;
    }
}

// Takes the first table name found anywhere in the text, in table order rather than text order;
// VariantCount means none was found. A text with "wild30" is settled here, while "wild 30" goes on
// to the number reader.
ChessVariant VariantByTableName(const char* text) {
    for (int v = 0; v < VariantCount; ++v)
        if (FindTextNoCase(text, kVariantNames[v])) return static_cast<ChessVariant>(v);
    return VariantCount;
}

ChessVariant VariantByWords(const char* text, int& wildNumber) {
    ChessVariant byName = VariantByTableName(text);
    if (byName != VariantCount) return byName;
    // Must come before the test for "fr", which "from" would satisfy.
    if (FindTextNoCase(text, "Game from")) return VariantNormal;
    if (FindTextNoCase(text, "fischer") || FindTextNoCase(text, "fr")) return VariantFischeRandom;
    const char* word = FindTextNoCase(text, "wild");
    if (word) {
        word += 4;
    } else if ((word = FindTextNoCase(text, "w"))) {
        // The first w anywhere counts: "w22" reads 22, while a w with no number after it reads -1
        // and ends as VariantNormal.
        word += 1;
    } else {
        return VariantNormal;
    }
    wildNumber = ReadWildNumber(word);
    // The reader returns nothing below -1, so in practice this catches numbers from 37 up.
    if (wildNumber < -1 || wildNumber > kHighestWildNumber) {
        ShowError("Unknown wild type " + std::to_string(wildNumber), 0);
        return VariantUnknown;
    }
    return VariantFromWildNumber(wildNumber);
}

}  // namespace

const BoardSquares standardStartPosition = StartPosition(WhiteBishop, BlackBishop);
const BoardSquares twoKingsStartPosition = StartPosition(WhiteKing, BlackKing);

char PieceLetter(PieceCode square) {
    // A code outside the enum gets the same letter as an empty square.
    return (square >= WhitePawn && square <= EmptySquare) ? kPieceLetters[square] : 'x';
}

namespace {
// One entry for each unsigned char value, so a char with the top bit set still indexes inside the
// table once cast.
struct LetterTable {
    PieceCode pieces[256];
};

constexpr LetterTable MakeLetterTable() {
    LetterTable table{};
    // Bytes that name no piece keep this value, and so does 'x', which the next loop leaves out.
    for (PieceCode& piece : table.pieces) piece = EmptySquare;
    for (int p = EmptySquare - 1; p >= WhitePawn; --p)
        table.pieces[static_cast<unsigned char>(kPieceLetters[p])] = static_cast<PieceCode>(p);
    return table;
}

// Looked up for every move read.
constexpr LetterTable kPiecesByLetter = MakeLetterTable();
}  // namespace

PieceCode PieceFromLetter(char letter) {
    return kPiecesByLetter.pieces[static_cast<unsigned char>(letter)];
}

// Subtracting the first kind of a colour gives the offset from its knight, as kinds and pieces
// share one order: BlackPromotesQueen is 21 - 18 = 3, and BlackKnight + 3 is BlackQueen.
PieceCode PromotionPiece(MoveKind kind) {
    if (kind >= WhitePromotesKnight && kind <= WhitePromotesKing)
        return static_cast<PieceCode>(WhiteKnight + (kind - WhitePromotesKnight));
    if (kind >= BlackPromotesKnight && kind <= BlackPromotesKing)
        return static_cast<PieceCode>(BlackKnight + (kind - BlackPromotesKnight));
    return EmptySquare;
}

MoveKind PromotionKind(bool whiteToMove, char letter) {
    // Upper-casing makes 'q' and 'Q' both WhiteQueen; the colour comes from whiteToMove alone. For
    // Black that gives 18 + (4 - 1) = 21, BlackPromotesQueen.
    PieceCode piece = PieceFromLetter(UpperCaseChar(letter));
    // Pawn letters, lower-case black letters being folded already, and characters that name no
    // piece give PlainMove.
    if (piece < WhiteKnight || piece > WhiteKing) return PlainMove;
    int base = whiteToMove ? WhitePromotesKnight : BlackPromotesKnight;
    return static_cast<MoveKind>(base + (piece - WhiteKnight));
}

void CopyBoardSquares(BoardSquares& destination, const BoardSquares& source) {
    destination = source;
}

bool BoardsEqual(const BoardSquares& a, const BoardSquares& b) {
    return a == b;
}

RuleFlags RuleFlagsForVariant(int ply, ChessVariant variant) {
    // Even plies have White to move. 0x1E is the four castling flags together, and 0x1F adds
    // FlagWhiteToMove.
    RuleFlags flags = (ply & 1) ? 0x1E : 0x1F;
    switch (variant) {
        case VariantNoCastle:
            // 0xE1 clears the four castling flags and keeps the side to move.
            return flags & 0xE1;
        case VariantSuicide:
        case VariantGiveaway:
            return (flags & 0xE1) | FlagIgnoreCheck;
        case VariantKriegspiel:
            return flags | FlagPawnTries;
        case VariantAtomic:
            // With any flag added in this switch, KnownSquareSets returns null and its callers
            // must use the walks.
            return flags | FlagAtomic | FlagIgnoreCheck;
        default:
            return flags;
    }
}

RuleFlags RuleFlagsForPly(int ply) {
    return RuleFlagsForVariant(ply, currentTags.variant);
}

const char* VariantName(ChessVariant variant) {
    return (variant >= 0 && variant < VariantCount) ? kVariantNames[variant]
                                                    : kVariantNames[VariantUnknown];
}

ChessVariant VariantFromName(const char* text) {
    if (!text) return VariantNormal;
    // Stays -1 in the log line when a name or phrase decides before a number is read.
    int wildNumber = -1;
    ChessVariant variant = VariantByWords(text, wildNumber);
    DebugLog("recognized '%s' (%d) as variant %s\n", text, wildNumber, VariantName(variant));
    return variant;
}

}  // namespace pavlor

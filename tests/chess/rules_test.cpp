#include "chess/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/perft.h"

namespace pavlor {
namespace {

struct Position {
    BoardSquares board{};
    RuleFlags flags = 0;
};

// A position from a FEN placement and side, with the normal variant's flags plus `extra`.
Position At(const char* fen, RuleFlags extra = 0) {
    Position p;
    bool white = true;
    EXPECT_TRUE(ReadPerftPosition(fen, p.board, white)) << fen;
    p.flags = RuleFlagsForVariant(white ? 0 : 1, VariantNormal) | extra;
    return p;
}

struct Sq {
    int rank, file;
};
Sq S(const char* name) {
    return {name[1] - '1', name[0] - 'a'};
}

MoveKind Classify(Position& p, const char* from, const char* to, char letter = 0) {
    const Sq f = S(from), t = S(to);
    return ClassifyMove(p.board, p.flags, EpAnyFile, f.rank, f.file, t.rank, t.file, letter);
}

struct Collected {
    std::vector<std::string> moves;
    std::vector<MoveKind> kinds;
};

void Collect(BoardSquares&, RuleFlags, MoveKind kind, int fr, int ff, int tr, int tf, void* c) {
    auto* out = static_cast<Collected*>(c);
    out->moves.push_back({char('a' + ff), char('1' + fr), char('a' + tf), char('1' + tr)});
    out->kinds.push_back(kind);
}

struct ClassifyCase {
    const char* fen;
    const char* from;
    const char* to;
    char letter;
    MoveKind kind;
    RuleFlags extra = 0;
};

void ExpectClassified(const ClassifyCase& c) {
    Position p = At(c.fen, c.extra);
    const BoardSquares before = p.board;
    EXPECT_EQ(Classify(p, c.from, c.to, c.letter), c.kind)
        << c.fen << " " << c.from << c.to << (c.letter ? std::string(1, c.letter) : "");
    EXPECT_EQ(p.board, before) << "board changed by " << c.fen;
}

TEST(LegalMoves, StartPositionHasTwentyMovesAndNoCheck) {
    Position p = At("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
    Collected c;
    EXPECT_EQ(ListLegalMoves(p.board, p.flags, EpAnyFile, Collect, &c), 0);
    EXPECT_EQ(c.moves.size(), 20u);
    EXPECT_EQ(GetMateState(p.board, p.flags, EpAnyFile), NotInCheck);
}

TEST(LegalMoves, CastlingIsDecidedFromPlacement) {
    const ClassifyCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, WhiteShortCastle},
        {"4kr2/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, IllegalMove},   // f1 attacked
        {"4k1r1/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, IllegalMove},  // g1 attacked
        {"4k3/4r3/8/8/8/8/8/4K2R w", "e1", "g1", 0, IllegalMove},  // in check
        {"4k3/8/8/8/8/8/8/4K1NR w", "e1", "g1", 0, IllegalMove},   // blocked
        {"4k3/8/8/8/8/8/8/4K2B w", "e1", "g1", 0, IllegalMove},    // no rook
        {"4kr2/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, WhiteShortCastle, FlagIgnoreCheck},
        {"r3k3/8/8/8/8/8/8/4K3 b", "e8", "c8", 0, BlackLongCastle},
        {"r3k3/8/8/8/8/8/8/2R1K3 b", "e8", "c8", 0, IllegalMove},      // c8 attacked
        {"r3k3/8/8/8/8/8/8/3RK3 b", "e8", "c8", 0, IllegalMove},       // d8 attacked
        {"r3k3/8/8/8/8/8/8/1R2K3 b", "e8", "c8", 0, BlackLongCastle},  // only b8 attacked
        {"4k3/8/8/8/8/8/8/R3K3 w", "e1", "c1", 0, WhiteLongCastle},
        {"4k2r/8/8/8/8/8/8/4K3 b", "e8", "g8", 0, BlackShortCastle},
        {"4k3/8/8/8/8/8/8/3K3R w", "d1", "f1", 0, WhiteLongCastleFromD},
        {"4k3/8/8/8/8/8/8/R2K4 w", "d1", "b1", 0, WhiteShortCastleFromD},
        {"3k3r/8/8/8/8/8/8/4K3 b", "d8", "f8", 0, BlackLongCastleFromD},
        {"r2k4/8/8/8/8/8/8/4K3 b", "d8", "b8", 0, BlackShortCastleFromD},
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);
}

TEST(LegalMoves, CastlingNeedsItsFlagBit) {
    Position p = At("r3k2r/8/8/8/8/8/8/R3K2R w");
    p.flags = FlagWhiteToMove | FlagWhiteCastleA;
    EXPECT_EQ(Classify(p, "e1", "g1"), IllegalMove);
    EXPECT_EQ(Classify(p, "e1", "c1"), WhiteLongCastle);
    p.flags = FlagBlackCastleH;
    EXPECT_EQ(Classify(p, "e8", "g8"), BlackShortCastle);
    EXPECT_EQ(Classify(p, "e8", "c8"), IllegalMove);
    p.flags = RuleFlagsForVariant(1, VariantNoCastle);
    EXPECT_EQ(Classify(p, "e8", "g8"), IllegalMove);
}

TEST(LegalMoves, NoCastlingIsGeneratedWhileInCheck) {
    Position p = At("4k3/8/8/8/8/8/4r3/R3K2R w");
    Collected c;
    EXPECT_EQ(ListLegalMoves(p.board, p.flags, EpAnyFile, Collect, &c), 1);
    for (MoveKind k : c.kinds) EXPECT_NE(k, WhiteShortCastle);
    for (MoveKind k : c.kinds) EXPECT_NE(k, WhiteLongCastle);
}

TEST(LegalMoves, EnPassantIsDecidedFromPlacement) {
    const ClassifyCase cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "d6", 0, WhiteEnPassant},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b", "e4", "d3", 0, BlackEnPassant},
        {"4k3/8/3N4/3pP3/8/8/8/4K3 w", "e5", "d6", 0, IllegalMove},  // square behind taken
        {"4k3/8/8/K2pP2r/8/8/8/8 w", "e5", "d6", 0, IllegalMove},    // both pawns leave the rank
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "f6", 0, IllegalMove},
        {"4k3/8/8/8/3pP3/8/8/4K3 w", "e4", "d5", 0, IllegalMove},  // wrong rank
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);
}

TEST(LegalMoves, EnPassantFileArgumentRestrictsTheCapture) {
    Position p = At("4k3/8/8/2pPp3/8/8/8/4K3 w");
    const Sq d5 = S("d5");
    auto kindTo = [&](int epFile, const char* to) {
        const Sq t = S(to);
        return ClassifyMove(p.board, p.flags, epFile, d5.rank, d5.file, t.rank, t.file, 0);
    };
    EXPECT_EQ(kindTo(EpAnyFile, "c6"), WhiteEnPassant);
    EXPECT_EQ(kindTo(EpAnyFile, "e6"), WhiteEnPassant);
    EXPECT_EQ(kindTo(4, "e6"), WhiteEnPassant);
    EXPECT_EQ(kindTo(4, "c6"), IllegalMove);
    EXPECT_EQ(kindTo(EpNone, "e6"), IllegalMove);
}

TEST(LegalMoves, PromotionLetters) {
    const char* white = "7k/4P3/8/8/8/8/4P3/4K3 w";
    const ClassifyCase cases[] = {
        {white, "e7", "e8", 'n', WhitePromotesKnight},
        {white, "e7", "e8", 0, WhitePromotesQueen},
        {white, "e7", "e8", 'x', WhitePromotesQueen},
        {white, "e7", "e8", 'R', WhitePromotesRook},
        {white, "e7", "e8", 'k', WhitePromotesKing},
        {white, "e7", "e8", 'z', PlainMove},
        {white, "e2", "e4", 'q', IllegalMove},
        {white, "e2", "e4", 0, PlainMove},
        {"4k3/8/8/8/8/8/p7/1R2K3 b", "a2", "b1", 'b', BlackPromotesBishop},
        {"4k3/8/8/8/8/8/p7/1R2K3 b", "a2", "a1", 0, BlackPromotesQueen},
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);
}

TEST(LegalMoves, DropsAndOffBoardMovesAreIllegal) {
    Position p = At("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, DropRank, WhiteKnight, 2, 5, 0),
              IllegalMove);
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, 0, 4, 8, 4, 0), IllegalMove);
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, 0, 4, 1, -1, 0), IllegalMove);
}

TEST(PawnTries, DiagonalTriesAndTheEnPassantTieBreak) {
    const ClassifyCase cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w", "e4", "d5", 0, PlainMove, FlagPawnTries},
        {"4k3/8/8/8/4P3/8/8/4K3 w", "e4", "d5", 0, IllegalMove},
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "d6", 0, WhiteEnPassant, FlagPawnTries},
        // The capture would expose the king, the try onto the same square does not.
        {"4k3/8/8/K2pP2r/8/8/8/8 w", "e5", "d6", 0, PlainMove, FlagPawnTries},
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);

    Position p = At("4k3/8/8/3pP3/8/8/8/4K3 w", FlagPawnTries);
    MoveQuery q;
    q.piece = WhitePawn;
    q.fromFile = 4;
    q.toRank = 5;
    q.toFile = 3;
    ResolveMove(p.board, p.flags, EpAnyFile, q);
    EXPECT_EQ(q.kind, WhiteEnPassant);
    EXPECT_EQ(q.count, 1);
}

TEST(MateStates, CheckMateAndStalemate) {
    struct Case {
        const char* fen;
        RuleFlags extra;
        MateState state;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w", 0, Checkmate},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w", FlagIgnoreCheck, NotInCheck},
        {"rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b", 0, Checkmate},
        {"4k3/8/8/8/8/8/4r3/4K3 w", 0, InCheck},
        {"k7/8/1Q6/8/8/8/8/7K b", 0, Stalemate},
        {"8/8/8/8/8/p7/P7/8 b", FlagIgnoreCheck, Stalemate},
        {"8/8/8/8/8/8/8/8 w", 0, Stalemate},
    };
    for (const Case& c : cases) {
        Position p = At(c.fen, c.extra);
        EXPECT_EQ(GetMateState(p.board, p.flags, EpAnyFile), c.state) << c.fen;
    }
    Position giveaway = At("8/8/8/8/8/p7/P7/8 b");
    giveaway.flags = RuleFlagsForVariant(1, VariantGiveaway);
    EXPECT_EQ(GetMateState(giveaway.board, giveaway.flags, EpAnyFile), Stalemate);
}

TEST(TwoKings, OnlyTheFirstKingFileByFileIsTested) {
    struct Case {
        const char* fen;
        MateState state;
    } cases[] = {
        {"4kr2/8/8/8/8/8/8/4KK2 w", NotInCheck},  // f1 attacked, e1 tested
        {"4r2k/8/8/8/8/8/8/4KK2 w", InCheck},
        {"k7/8/8/8/8/8/K7/1K5r w", NotInCheck},  // b1 attacked, a2 comes first by file
        {"k7/8/8/8/8/8/K6r/1K6 w", InCheck},
    };
    for (const Case& c : cases) {
        Position p = At(c.fen);
        EXPECT_EQ(GetMateState(p.board, p.flags, EpAnyFile), c.state) << c.fen;
    }
    // Moving into an attack is legal for the king that is not tested.
    Position p = At("4k3/8/8/8/8/8/6r1/4KK2 w");
    EXPECT_EQ(Classify(p, "f1", "f2"), PlainMove);
    EXPECT_EQ(Classify(p, "e1", "e2"), IllegalMove);
}

TEST(Atomic, CapturesNearTheOwnKingAndKingCapturesAreIllegal) {
    const RuleFlags atomic = FlagAtomic | FlagIgnoreCheck;
    const ClassifyCase cases[] = {
        {"4k3/8/8/8/8/8/4p3/4K3 w", "e1", "e2", 0, IllegalMove, atomic},
        {"4k3/8/8/8/8/8/3p4/3RK3 w", "d1", "d2", 0, IllegalMove, atomic},
        {"4k3/8/8/8/3p4/8/8/3RK3 w", "d1", "d4", 0, PlainMove, atomic},
        {"4k3/8/8/8/8/8/3p4/3RK3 w", "d1", "d2", 0, PlainMove},
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "d6", 0, WhiteEnPassant, atomic},
        {"4k3/2K5/8/3pP3/8/8/8/8 w", "e5", "d6", 0, IllegalMove, atomic},
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);
}

TEST(AttackCount, CountsEachAttackerAndRestoresTheBoard) {
    Position p = At("4k3/8/8/8/1b6/8/3N4/r3K3 w");
    const BoardSquares before = p.board;
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, -1, 0, 0, 0, false), 1);
    // The knight leaving d2 opens the bishop's diagonal: double check.
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, 1, 3, 3, 4, false), 2);
    // The king stepping to f2 escapes both.
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, 0, 4, 1, 5, false), 0);
    EXPECT_EQ(p.board, before);

    Position ep = At("8/8/8/K2pP2r/8/8/8/4k3 w");
    const BoardSquares epBefore = ep.board;
    EXPECT_EQ(CountAttacksOnKing(ep.board, ep.flags, 4, 4, 5, 3, true), 1);
    EXPECT_EQ(CountAttacksOnKing(ep.board, ep.flags, 4, 4, 5, 3, false), 0);
    EXPECT_EQ(ep.board, epBefore);

    Position none = At("4k3/8/8/8/8/8/8/r7 w");
    EXPECT_EQ(CountAttacksOnKing(none.board, none.flags, -1, 0, 0, 0, false), 0);
}

TEST(PseudoMoves, VisitOrderAndKinds) {
    // Squares rank by rank; a pawn steps, double-steps, then tries each diagonal with its en
    // passant capture; a knight's targets in their fixed order.
    Position p = At("4k3/8/8/2pPp3/8/8/8/N3K3 w", FlagPawnTries);
    p.board[0][4] = EmptySquare;  // no king: only the knight and the pawn move
    Collected c;
    ListPseudoMoves(p.board, p.flags, EpAnyFile, Collect, &c);
    const std::vector<std::string> expected = {"a1c2", "a1b3", "d5d6", "d5c6",
                                               "d5c6", "d5e6", "d5e6"};
    EXPECT_EQ(c.moves, expected);
    const std::vector<MoveKind> kinds = {PlainMove,      PlainMove, PlainMove,     PlainMove,
                                         WhiteEnPassant, PlainMove, WhiteEnPassant};
    EXPECT_EQ(c.kinds, kinds);
}

TEST(PseudoMoves, IncludeMovesIntoCheckButNoCastling) {
    Position p = At("4k3/8/8/8/8/8/3r4/R3K2R w");
    Collected pseudo, legal;
    ListPseudoMoves(p.board, p.flags, EpAnyFile, Collect, &pseudo);
    ListLegalMoves(p.board, p.flags, EpAnyFile, Collect, &legal);
    auto has = [](const Collected& c, const char* m) {
        return std::find(c.moves.begin(), c.moves.end(), m) != c.moves.end();
    };
    EXPECT_TRUE(has(pseudo, "e1d1"));  // into the rook's file
    EXPECT_FALSE(has(legal, "e1d1"));
    EXPECT_FALSE(has(pseudo, "e1g1"));
    EXPECT_TRUE(has(legal, "e1g1"));
    EXPECT_FALSE(has(legal, "e1c1"));  // d1 attacked
}

TEST(PseudoMoves, PawnsAtTheBoardEdges) {
    Position p = At("P3k3/8/8/8/8/8/8/4K2p w");
    Collected white, black;
    p.board[0][4] = EmptySquare;
    p.board[7][4] = EmptySquare;
    ListPseudoMoves(p.board, p.flags, EpAnyFile, Collect, &white);
    ListPseudoMoves(p.board, p.flags & ~FlagWhiteToMove, EpAnyFile, Collect, &black);
    EXPECT_TRUE(white.moves.empty());
    EXPECT_TRUE(black.moves.empty());
}

MoveQuery Query(PieceCode piece, int fromRank, int fromFile, const char* to, char letter = 0) {
    MoveQuery q;
    q.piece = piece;
    q.fromRank = fromRank;
    q.fromFile = fromFile;
    q.toRank = to[1] - '1';
    q.toFile = to[0] - 'a';
    q.promotionLetter = letter;
    return q;
}

TEST(Resolve, FindsTheOnlyFittingMove) {
    Position p = At("4k3/8/8/8/8/4P3/4P3/4K3 w");
    MoveQuery q = Query(WhitePawn, -1, -1, "e4");
    ResolveMove(p.board, p.flags, EpAnyFile, q);
    EXPECT_EQ(q.kind, PlainMove);
    EXPECT_EQ(q.count, 1);
    EXPECT_EQ(q.foundPiece, WhitePawn);
    EXPECT_EQ(q.foundFromRank, 2);
    EXPECT_EQ(q.foundFromFile, 4);
    EXPECT_EQ(q.foundToRank, 3);
    EXPECT_EQ(q.foundPromotionLetter, 0);
}

TEST(Resolve, KindsForAmbiguousIllegalImpossibleAndPromotions) {
    struct Case {
        const char* fen;
        MoveQuery query;
        MoveKind kind;
        int count;
        char foundLetter;
    } cases[] = {
        {"4k3/8/8/8/8/5N2/8/1N2K3 w", Query(WhiteKnight, -1, -1, "d2"), AmbiguousMove, 2, 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w", Query(WhiteKnight, -1, 1, "d2"), PlainMove, 1, 0},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w", Query(WhiteKnight, -1, -1, "c3"), IllegalMove, 1, 0},
        {"4k3/8/8/8/8/8/8/1N2K3 w", Query(WhiteKnight, -1, -1, "d5"), ImpossibleMove, 0, 0},
        {"7k/4P3/8/8/8/8/8/4K3 w", Query(EmptySquare, -1, 4, "e8"), WhitePromotesQueen, 1, 'q'},
        {"7k/4P3/8/8/8/8/8/4K3 w", Query(WhitePawn, -1, -1, "e8", 'n'), WhitePromotesKnight, 1,
         'n'},
        {"7k/4P3/8/8/8/8/8/4K3 w", Query(WhitePawn, -1, -1, "e8", 'x'), WhitePromotesQueen, 1, 'q'},
        {"4k3/8/8/8/8/8/4P3/4K3 w", Query(WhitePawn, -1, -1, "e4", 'q'), IllegalMove, 1, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w", Query(WhiteKnight, -1, -1, "e4"), ImpossibleMove, 0, 0},
    };
    for (Case& c : cases) {
        Position p = At(c.fen);
        ResolveMove(p.board, p.flags, EpAnyFile, c.query);
        EXPECT_EQ(c.query.kind, c.kind) << c.fen;
        EXPECT_EQ(c.query.count, c.count) << c.fen;
        EXPECT_EQ(c.query.foundPromotionLetter, c.foundLetter) << c.fen;
    }
}

struct SanCase {
    const char* fen;
    const char* from;
    const char* to;
    char letter;
    const char* san;
    MoveKind kind;
};

TEST(San, WritesStandardAlgebraicNotation) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
    const SanCase cases[] = {
        {start, "e2", "e4", 0, "e4", PlainMove},
        {start, "g1", "f3", 0, "Nf3", PlainMove},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w", "b1", "d2", 0, "N1d2", PlainMove},
        {"4k3/8/8/8/8/8/8/1N2KN2 w", "b1", "d2", 0, "Nbd2", PlainMove},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w", "b1", "d2", 0, "Nb1d2", PlainMove},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w", "b1", "d2", 0, "Nbd2", PlainMove},
        {"4k3/8/8/8/8/r4N1K/8/1N6 w", "b1", "d2", 0, "Nd2", PlainMove},  // f3 pinned
        {"4k3/8/8/8/7Q/8/8/3R1q1K w", "d1", "f1", 0, "Rxf1", PlainMove},
        {"4k3/8/8/8/7Q/8/8/4q1QK w", "h4", "e1", 0, "Qhxe1", PlainMove},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w", "e4", "d5", 0, "exd5", PlainMove},
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "d6", 0, "exd6", WhiteEnPassant},
        {"7k/4P3/8/8/8/8/8/4K3 w", "e7", "e8", 'q', "e8=Q", WhitePromotesQueen},
        {"3r3k/4P3/8/8/8/8/8/4K3 w", "e7", "d8", 'n', "exd8=N", WhitePromotesKnight},
        {"4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", 'r', "a1=R", BlackPromotesRook},
        {"4k3/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, "O-O", WhiteShortCastle},
        {"4k3/8/8/8/8/8/8/4K1NR w", "e1", "g1", 0, "O-O", IllegalMove},
        {"r3k3/8/8/8/8/8/8/4K3 b", "e8", "c8", 0, "O-O-O", BlackLongCastle},
        {"4k3/8/8/8/8/8/8/3K3R w", "d1", "f1", 0, "O-O-O", WhiteLongCastleFromD},
        {"4k3/8/8/8/8/8/8/R2K4 w", "d1", "b1", 0, "O-O", WhiteShortCastleFromD},
        {"4k3/8/8/8/8/8/5p2/4K3 w", "e1", "f2", 0, "Kxf2", PlainMove},
        // Illegal only because of check: still written as SAN.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w", "e2", "c3", 0, "Nc3", IllegalMove},
        {"4k3/8/8/b7/8/8/3P4/4K3 w", "d2", "d3", 0, "d3", IllegalMove},
        // Illegal even ignoring check, or nothing on the from-square.
        {start, "g1", "g3", 0, "Ng1g3", IllegalMove},
        {start, "g1", "e2", 0, "Ng1xe2", IllegalMove},
        {start, "e2", "e5", 0, "e2e5", IllegalMove},
        {start, "e3", "e4", 0, "e3e4", IllegalMove},
        {"3r3k/4P3/8/8/8/8/8/4K3 w", "e7", "d8", 'x', "exd8", WhitePromotesQueen},
        {"3rq2k/8/8/8/8/8/8/4K3 w", "e7", "d8", 'q', "e7xd8=Q", IllegalMove},
    };
    for (const SanCase& c : cases) {
        Position p = At(c.fen);
        const BoardSquares before = p.board;
        const Sq f = S(c.from), t = S(c.to);
        char out[16];
        const MoveKind kind =
            MoveToSan(p.board, p.flags, EpAnyFile, f.rank, f.file, t.rank, t.file, c.letter, out);
        EXPECT_STREQ(out, c.san) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(kind, c.kind) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(p.board, before);
    }
}

TEST(San, DropsNameThePiece) {
    Position p = At("4k3/8/8/8/8/8/8/4K3 w");
    char out[16];
    EXPECT_EQ(MoveToSan(p.board, p.flags, EpAnyFile, DropRank, WhiteKnight, 2, 5, 0, out),
              WhitePieceDrop);
    EXPECT_STREQ(out, "N@f3");
    EXPECT_EQ(MoveToSan(p.board, p.flags & ~FlagWhiteToMove, EpAnyFile, DropRank, BlackPawn, 4, 0,
                        0, out),
              BlackPieceDrop);
    EXPECT_STREQ(out, "P@a5");
}

struct ApplyCase {
    const char* before;
    const char* from;  // "@N" style for a drop: the piece letter after '@'
    const char* to;
    char letter;
    ChessVariant variant;
    const char* after;
};

TEST(Apply, PlaysMovesFromThePiecesAlone) {
    const ApplyCase cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w", "e2", "e4", 0, VariantNormal, "4k3/8/8/8/4P3/8/8/4K3"},
        {"4k3/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, VariantNormal, "4k3/8/8/8/8/8/8/5RK1"},
        {"4k3/8/8/8/8/8/8/R3K3 w", "e1", "c1", 0, VariantNormal, "4k3/8/8/8/8/8/8/2KR4"},
        {"4k3/8/8/8/8/8/8/3K3R w", "d1", "f1", 0, VariantNormal, "4k3/8/8/8/8/8/8/4RK2"},
        {"4k3/8/8/8/8/8/8/R2K4 w", "d1", "b1", 0, VariantNormal, "4k3/8/8/8/8/8/8/1KR5"},
        {"r3k2r/8/8/8/8/8/8/4K3 b", "e8", "g8", 0, VariantNormal, "r4rk1/8/8/8/8/8/8/4K3"},
        // The rook is placed whatever stood on its corner.
        {"4k3/8/8/8/8/8/8/4K2N w", "e1", "g1", 0, VariantNormal, "4k3/8/8/8/8/8/8/5RK1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5", "d6", 0, VariantNormal, "4k3/8/3P4/8/8/8/8/4K3"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b", "e4", "d3", 0, VariantNormal, "4k3/8/8/8/8/3p4/8/4K3"},
        {"7k/4P3/8/8/8/8/8/4K3 w", "e7", "e8", 'n', VariantNormal, "4N2k/8/8/8/8/8/8/4K3"},
        {"7k/4P3/8/8/8/8/8/4K3 w", "e7", "e8", 0, VariantNormal, "4Q2k/8/8/8/8/8/8/4K3"},
        {"7k/4P3/8/8/8/8/8/4K3 w", "e7", "e8", 'x', VariantNormal, "4Q2k/8/8/8/8/8/8/4K3"},
        {"4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", 'N', VariantNormal, "4k3/8/8/8/8/8/8/n3K3"},
        {"4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", 0, VariantNormal, "4k3/8/8/8/8/8/8/q3K3"},
        {"4k3/8/8/8/8/8/4P3/4K3 w", "e2", "e2", 0, VariantNormal, "4k3/8/8/8/8/8/4P3/4K3"},
        {"4k3/8/8/8/8/8/8/4K3 w", "@N", "f3", 0, VariantNormal, "4k3/8/8/8/8/5N2/8/4K3"},
        {"4k3/8/8/8/8/8/8/4K3 w", "@p", "a5", 0, VariantNormal, "4k3/8/8/p7/8/8/8/4K3"},
        // Atomic: the capture explodes every non-pawn around the target, and the target.
        {"2bqn3/3pp3/8/8/8/8/8/3Q3K w", "d1", "d7", 0, VariantAtomic, "8/4p3/8/8/8/8/8/7K"},
        {"4k3/8/2n5/3pP3/8/8/8/4K3 w", "e5", "d6", 0, VariantAtomic, "4k3/8/8/8/8/8/8/4K3"},
        {"4k3/8/8/8/8/8/8/4K2R w", "e1", "g1", 0, VariantAtomic, "4k3/8/8/8/8/8/8/5RK1"},
        {"4k3/8/8/8/8/8/8/4K2R w", "@N", "f3", 0, VariantAtomic, "4k3/8/8/8/8/5N2/8/4K2R"},
    };
    for (const ApplyCase& c : cases) {
        Position p = At(c.before);
        Position expected = At(c.after);
        const Sq t = S(c.to);
        if (c.from[0] == '@') {
            ApplyMoveToBoard(DropRank, PieceFromLetter(c.from[1]), t.rank, t.file, c.letter,
                             p.board, c.variant);
        } else {
            const Sq f = S(c.from);
            ApplyMoveToBoard(f.rank, f.file, t.rank, t.file, c.letter, p.board, c.variant);
        }
        EXPECT_EQ(p.board, expected.board) << c.before << " " << c.from << c.to;
    }
}

TEST(Apply, OffBoardArgumentsChangeNothing) {
    Position p = At("4k3/8/8/8/8/8/4P3/4K3 w");
    const BoardSquares before = p.board;
    ApplyMoveToBoard(1, 4, 8, 4, 0, p.board, VariantNormal);
    ApplyMoveToBoard(-1, 4, 3, 4, 0, p.board, VariantNormal);
    ApplyMoveToBoard(DropRank, 40, 3, 4, 0, p.board, VariantNormal);
    EXPECT_EQ(p.board, before);
}

}  // namespace
}  // namespace pavlor

/*
 * Tests the rule functions on small positions: listing and classifying moves, mate states,
 * resolving partial moves, writing SAN and playing moves. Most early tests walk tables of FEN
 * texts with fixed answers. Namespace reference then answers the same questions by running the
 * full legal generator into small sinks, and QuickRulesAgree puts both forms side by side over
 * random games in several variants. Board and rule flags travel together, because the flags hold
 * the side to move. Many tests also compare the board with an earlier copy, since asking a
 * question must leave it unchanged.
 */
#include "chess/rules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chess/legal_moves.h"
#include "chess/perft.h"
#include "chess/text_helpers.h"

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
    // Ply 0 or 1 serves only to pick the side. The extra flags can add bits but not clear them, so
    // a test that needs fewer castling rights assigns p.flags itself.
    p.flags = RuleFlagsForVariant(white ? 0 : 1, VariantNormal) | extra;
    return p;
}

struct Sq {
    int rank, file;
};
// Turns a square name into zero-based coordinates, so "e4" becomes rank 3, file 4. The text is not
// checked and must be a lower-case file letter followed by a rank digit.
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
    // The four characters are written file first, then rank, so from (1, 4) to (3, 4) becomes
    // "e2e4". A promotion adds no letter here; it shows only in the kind stored at the same index.
    out->moves.push_back({char('a' + ff), char('1' + fr), char('a' + tf), char('1' + tr)});
    out->kinds.push_back(kind);
}

struct ClassifyCase {
    const char* fen;
    const char* from;
    const char* to;
    char letter;
    MoveKind kind;
    // Last and defaulted, so that rows needing no extra flags can leave it out.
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
    // The return value tells whether the side to move is in check: 0 here, and 1 in the later test
    // where a single rook gives check.
    EXPECT_EQ(ListLegalMoves(p.board, p.flags, EpAnyFile, Collect, &c), 0);
    EXPECT_EQ(c.moves.size(), 20u);
    EXPECT_EQ(GetMateState(p.board, p.flags, EpAnyFile), NotInCheck);
}

TEST(LegalMoves, CastlingIsDecidedFromPlacement) {
    // The king's own square, the one it crosses and the one it reaches must be free of attack. For
    // e8 to c8 those are e8, d8 and c8, so a rook attacking only b8 does not matter. From the
    // d-file the names go by distance to the rook: d1 to b1 is short, d1 to f1 long.
    // FlagIgnoreCheck lifts the attack tests, not the need for a rook and empty squares.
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
    // The White-to-move bit is absent, so these questions are about Black, whose only castling bit
    // is now the one for the h-side.
    p.flags = FlagBlackCastleH;
    EXPECT_EQ(Classify(p, "e8", "g8"), BlackShortCastle);
    EXPECT_EQ(Classify(p, "e8", "c8"), IllegalMove);
    p.flags = RuleFlagsForVariant(1, VariantNoCastle);
    EXPECT_EQ(Classify(p, "e8", "g8"), IllegalMove);
}

TEST(LegalMoves, NoCastlingIsGeneratedWhileInCheck) {
    Position p = At("4k3/8/8/8/8/8/4r3/R3K2R w");
    Collected c;
    // The rook on e2 checks the king on e1. Both rooks stand ready and the squares between are
    // empty, so only the check keeps castling out of the list.
    EXPECT_EQ(ListLegalMoves(p.board, p.flags, EpAnyFile, Collect, &c), 1);
    for (MoveKind k : c.kinds) EXPECT_NE(k, WhiteShortCastle);
    for (MoveKind k : c.kinds) EXPECT_NE(k, WhiteLongCastle);
}

TEST(LegalMoves, EnPassantIsDecidedFromPlacement) {
    // White captures from rank 5 and Black from rank 4, with an enemy pawn beside the capturer and
    // an empty square behind that pawn. In the row with the king on a5, e5 to d6 clears both d5
    // and e5, and the rook on h5 then attacks along the whole rank.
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
    // File 4 is the e-file, so only the pawn on e5 may be taken. EpAnyFile allows both neighbours
    // of d5, and EpNone allows neither.
    EXPECT_EQ(kindTo(4, "e6"), WhiteEnPassant);
    EXPECT_EQ(kindTo(4, "c6"), IllegalMove);
    EXPECT_EQ(kindTo(EpNone, "e6"), IllegalMove);
}

TEST(LegalMoves, PromotionLetters) {
    const char* white = "7k/4P3/8/8/8/8/4P3/4K3 w";
    // No letter and 'x' both mean a queen, and upper case is accepted. A letter on a move that
    // does not promote makes it illegal, as with e2 to e4 and 'q'. The letter 'z' on a real
    // promotion gives PlainMove and not IllegalMove.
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
    // In a drop the from-rank is DropRank and the from-file holds the piece code. ClassifyMove
    // handles board moves only, so it answers IllegalMove even for a drop onto an empty square.
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, DropRank, WhiteKnight, 2, 5, 0),
              IllegalMove);
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, 0, 4, 8, 4, 0), IllegalMove);
    EXPECT_EQ(ClassifyMove(p.board, p.flags, EpAnyFile, 0, 4, 1, -1, 0), IllegalMove);
}

TEST(PawnTries, DiagonalTriesAndTheEnPassantTieBreak) {
    // FlagPawnTries lets a pawn step diagonally onto an empty square as a PlainMove. Where an
    // en-passant capture onto that square is legal as well, the capture's kind is the one
    // reported.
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
    // The try and the capture both go from e5 to d6. They count as one move, otherwise the query
    // would come back as ambiguous.
    EXPECT_EQ(q.count, 1);
}

TEST(MateStates, CheckMateAndStalemate) {
    // The same mating position appears with and without FlagIgnoreCheck: once check is ignored the
    // king may move anywhere, so the answer is NotInCheck. Stalemate means no legal move and no
    // check, which also fits blocked pawns without a king and an empty board.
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
    // Assigned, not added, so the giveaway flags replace those of the normal variant that At had
    // set. Ply 1 keeps Black to move.
    giveaway.flags = RuleFlagsForVariant(1, VariantGiveaway);
    EXPECT_EQ(GetMateState(giveaway.board, giveaway.flags, EpAnyFile), Stalemate);
}

TEST(TwoKings, OnlyTheFirstKingFileByFileIsTested) {
    // Kings are looked for from the a-file on, and the first one found is the only one whose
    // safety counts. This order decides which of two kings may be left under attack.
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
    // The rook on g2 attacks both f2 and e2. After f1 to f2 the king on e1 still comes first and
    // is not attacked; after e1 to e2 the moved king comes first itself and stands on the attacked
    // rank.
    EXPECT_EQ(Classify(p, "e1", "e2"), IllegalMove);
}

TEST(Atomic, CapturesNearTheOwnKingAndKingCapturesAreIllegal) {
    const RuleFlags atomic = FlagAtomic | FlagIgnoreCheck;
    // A capture is refused when the target square touches the own king: d2 is next to e1, d4 is
    // not. The same capture on d2 is legal without the atomic flags. The king may not capture at
    // all, and en passant is measured from the square the pawn lands on, d6, which touches c7 but
    // not e1.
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
    // A from-rank of -1 asks about the board as it stands, with no move tried first. Only the rook
    // on a1 attacks the king, because the knight on d2 blocks the bishop.
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, -1, 0, 0, 0, false), 1);
    // The knight leaving d2 opens the bishop's diagonal: double check.
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, 1, 3, 3, 4, false), 2);
    // The king stepping to f2 escapes both.
    EXPECT_EQ(CountAttacksOnKing(p.board, p.flags, 0, 4, 1, 5, false), 0);
    EXPECT_EQ(p.board, before);

    Position ep = At("8/8/8/K2pP2r/8/8/8/4k3 w");
    const BoardSquares epBefore = ep.board;
    // With the last argument true, the pawn on d5 is lifted along with the move from e5 to d6, and
    // the rook on h5 reaches the king on a5. With false, d5 stays and blocks the rank, so the
    // count is 0.
    EXPECT_EQ(CountAttacksOnKing(ep.board, ep.flags, 4, 4, 5, 3, true), 1);
    EXPECT_EQ(CountAttacksOnKing(ep.board, ep.flags, 4, 4, 5, 3, false), 0);
    EXPECT_EQ(ep.board, epBefore);

    Position none = At("4k3/8/8/8/8/8/8/r7 w");
    // White has no king here, and the count is then 0 whatever the rook on a1 attacks.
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
    // Entries match the move list by index. Both d5c6 and d5e6 appear twice there: first as a pawn
    // try, then as the en-passant capture, an order on which keeping the later kind depends.
    const std::vector<MoveKind> kinds = {PlainMove,      PlainMove, PlainMove,     PlainMove,
                                         WhiteEnPassant, PlainMove, WhiteEnPassant};
    EXPECT_EQ(c.kinds, kinds);
}

TEST(PseudoMoves, IncludeMovesIntoCheckButNoCastling) {
    // The rook on d2 attacks d1 but not e1, f1 or g1. White is therefore not in check, may castle
    // short, and may neither castle long nor step to d1.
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
    // Both kings are taken off so that a listed move could only belong to a pawn. A pawn already
    // on its last rank has no square ahead and must yield nothing.
    p.board[0][4] = EmptySquare;
    p.board[7][4] = EmptySquare;
    ListPseudoMoves(p.board, p.flags, EpAnyFile, Collect, &white);
    ListPseudoMoves(p.board, p.flags & ~FlagWhiteToMove, EpAnyFile, Collect, &black);
    EXPECT_TRUE(white.moves.empty());
    EXPECT_TRUE(black.moves.empty());
}

// Fills a query in which -1 for the from-rank or from-file means that the text did not give it.
// The target is always given in full, as a square name.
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
    // Two pawns stand on the e-file, but the one on e3 blocks the double step from e2. Only e3 to
    // e4 fits, hence from-rank 2 and a count of 1.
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
    // ImpossibleMove means that no fitting piece reaches the square; IllegalMove with count 1
    // means that one does but may not, as with the knight pinned on e2. An EmptySquare piece fits
    // any piece. The letter 'q' with e2 to e4 still finds the pawn, so the count is 1 although the
    // kind is IllegalMove.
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
    // The loop variable is not const, because ResolveMove writes its answer into the query of the
    // row.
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
    // A rival knight on the same file calls for the rank (N1d2), one on the same rank for the file
    // (Nbd2), and both together for the full square (Nb1d2). A rival sharing neither gives the
    // file, and a pinned rival does not count. The letter 'x' promotes to a queen but writes no
    // "=Q", so its text ends at "exd8".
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
        // Sixteen bytes is the size MoveToSan takes: up to fifteen characters and the closing
        // zero.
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
    // The piece code takes the place of the from-file, and (2, 5) is f3. A drop is named in upper
    // case for both colours, and a pawn gets its letter too, unlike in an ordinary pawn move.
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
    // In the first atomic capture the queen takes on d7: c8, d8, e8 and the queen itself vanish,
    // while the pawn on e7 survives. En passant onto d6 also removes the knight on c6, which
    // touches the target. Castling and drops capture nothing and set off no explosion.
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
        // The "after" texts name no side, which is read as White. That does not matter, as only
        // the boards are compared.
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
    // The from-rank marks a drop, but 40 is no piece code, so nothing may be placed on the board.
    ApplyMoveToBoard(DropRank, 40, 3, 4, 0, p.board, VariantNormal);
    EXPECT_EQ(p.board, before);
}

// The rule functions as plain walks over every legal move of the position: the quick forms in
// the program must give exactly the same answers.
namespace reference {

using movegen::OnBoard;

// Declared ahead because PawnSan uses it before its definition further down.
MoveKind ClassifyMove(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                      int toRank, int toFile, char promotionLetter);

bool IsGenericPromotion(MoveKind kind) {
    return kind == WhitePromotesQueen || kind == BlackPromotesQueen;
}

// Relies on the piece codes running without a gap from WhitePawn up to EmptySquare, which comes
// directly after the last piece.
bool IsValidPiece(int piece) {
    return piece >= WhitePawn && piece < EmptySquare;
}

bool IsPawn(PieceCode p) {
    return p == WhitePawn || p == BlackPawn;
}

// Treats 'x' as if no letter had been given, so it selects the default queen and is never written
// into the text.
char NoPromotion(char letter) {
    return letter == 'x' ? 0 : letter;
}

// Picks a single move out of the generated ones. The result stays IllegalMove if the generator
// never offers those squares. If it offers them twice, as a pawn try and then en passant, the
// later kind overwrites the earlier one.
struct ClassifySink {
    int fr, ff, tr, tf;
    MoveKind result = IllegalMove;
    bool Wants(int r1, int f1, int r2, int f2) const {
        return r1 == fr && f1 == ff && r2 == tr && f2 == tf;
    }
    void Take(BoardSquares&, RuleFlags, MoveKind kind, int, int, int, int) { result = kind; }
};

struct CountSink {
    int count = 0;
    bool Wants(int, int, int, int) const { return true; }
    void Take(BoardSquares&, RuleFlags, MoveKind, int, int, int, int) { ++count; }
};

// Matches generated moves against a partly filled query, where -1 fits any rank or file and
// EmptySquare any piece. The answer is written straight into the caller's query, which therefore
// has to outlive the sink.
struct ResolveSink {
    MoveQuery& query;
    const BoardSquares& board;
    int lastFromRank = -1, lastFromFile = -1, lastToRank = -1, lastToFile = -1;
    static bool Fits(int wanted, int actual) { return wanted == -1 || wanted == actual; }
    bool Wants(int fr, int ff, int tr, int tf) const {
        return (query.piece == EmptySquare || query.piece == board[fr][ff]) &&
               Fits(query.fromRank, fr) && Fits(query.fromFile, ff) && Fits(query.toRank, tr) &&
               Fits(query.toFile, tf);
    }
    void Take(BoardSquares& b, RuleFlags, MoveKind kind, int fr, int ff, int tr, int tf) {
        // A pawn try and the en-passant capture onto the same square are one move: the later
        // kind is kept, and it must not make the text ambiguous.
        const bool repeat =
            fr == lastFromRank && ff == lastFromFile && tr == lastToRank && tf == lastToFile;
        // Comparing with the last accepted move is enough, since the generator offers a try and
        // its en-passant twin one directly after the other.
        if (!repeat) ++query.count;
        lastFromRank = fr, lastFromFile = ff, lastToRank = tr, lastToFile = tf;
        query.kind = kind;
        // Read from the from-square, so the board passed in must still be the one before the move.
        query.foundPiece = b[fr][ff];
        query.foundFromRank = fr, query.foundFromFile = ff;
        query.foundToRank = tr, query.foundToFile = tf;
    }
};

// Moves of the same piece type and colour onto one square, for disambiguation.
struct SanSink {
    PieceCode piece;
    int fr, ff, tr, tf;
    bool found = false;
    MoveKind kind = IllegalMove;
    int sameRank = 0, sameFile = 0, other = 0;
    const BoardSquares& board;
    bool Wants(int r1, int f1, int r2, int f2) const {
        return r2 == tr && f2 == tf && board[r1][f1] == piece;
    }
    void Take(BoardSquares&, RuleFlags, MoveKind k, int r1, int f1, int, int) {
        // A rival is counted under one heading only: same rank, else same file, else other.
        // PieceSan needs just that to choose between file, rank and both.
        if (r1 == fr && f1 == ff) {
            found = true;
            kind = k;
        } else if (r1 == fr) {
            ++sameRank;
        } else if (f1 == ff) {
            ++sameFile;
        } else {
            ++other;
        }
    }
};

// Appends to the caller's buffer, which must hold at least kRoom + 1 characters. The text is
// closed with a zero after each character, so it can be read at any moment.
struct TextOut {
    char* out;
    int length = 0;
    static constexpr int kRoom = 15;
    void Put(char c) {
        // Characters beyond the fifteenth are dropped, which keeps the closing zero inside the
        // sixteen bytes.
        if (length < kRoom) out[length++] = c;
        out[length] = 0;
    }
    void PutSquare(int rank, int file) {
        Put(static_cast<char>('a' + file));
        Put(static_cast<char>('1' + rank));
    }
    void PutPromotion(char letter) {
        if (!letter) return;
        Put('=');
        Put(UpperCaseChar(letter));
    }
};

char SanLetter(PieceCode p) {
    return UpperCaseChar(PieceLetter(p));
}

// The form for moves that fit no rule: both squares in full, giving "Ng1g3" or "e7xd8=Q". An empty
// from-square or a pawn gets no piece letter, as in "e3e4". The kind is IllegalMove in each case.
MoveKind FallbackSan(const BoardSquares& b, int fr, int ff, int tr, int tf, char letter,
                     TextOut& text) {
    const PieceCode piece = b[fr][ff];
    if (piece != EmptySquare && !IsPawn(piece)) text.Put(SanLetter(piece));
    text.PutSquare(fr, ff);
    if (b[tr][tf] != EmptySquare) text.Put('x');
    text.PutSquare(tr, tf);
    text.PutPromotion(letter);
    return IllegalMove;
}

MoveKind PawnSan(BoardSquares& b, RuleFlags flags, int epFile, int fr, int ff, int tr, int tf,
                 char letter, TextOut& text) {
    // The prefix matters: the enclosing namespace has a function of the same name, which is the
    // one under test, and this side of the comparison must not call it.
    MoveKind kind = reference::ClassifyMove(b, flags, epFile, fr, ff, tr, tf, letter);
    if (kind == IllegalMove) {
        // Asks again with check ignored to tell two sorts of illegal move apart. A pinned pawn's
        // d2 to d3 is still written "d3", with kind IllegalMove, while e2 to e5 falls back to
        // "e2e5". If check was ignored from the start, the second question would be the same as
        // the first.
        if ((flags & FlagIgnoreCheck) ||
            reference::ClassifyMove(b, flags | FlagIgnoreCheck, epFile, fr, ff, tr, tf, letter) ==
                IllegalMove)
            return FallbackSan(b, fr, ff, tr, tf, letter, text);
    }
    text.Put(static_cast<char>('a' + ff));
    if (tf != ff) {
        text.Put('x');
        text.Put(static_cast<char>('a' + tf));
    }
    text.Put(static_cast<char>('1' + tr));
    text.PutPromotion(letter);
    return kind;
}

// Looks only at the king's squares and not at rook, rights or attacks. A blocked e1 to g1 is
// therefore still written "O-O", and ClassifyMove supplies the IllegalMove. For a piece other than
// a king, home is -1 and the answer is false.
bool IsCastlingShape(PieceCode piece, int fr, int ff, int tr, int tf) {
    const int home = piece == WhiteKing ? 0 : piece == BlackKing ? 7 : -1;
    if (home < 0 || fr != home || tr != home) return false;
    return (ff == 4 && (tf == 6 || tf == 2)) || (ff == 3 && (tf == 1 || tf == 5));
}

MoveKind PieceSan(BoardSquares& b, RuleFlags flags, int epFile, int fr, int ff, int tr, int tf,
                  char letter, TextOut& text) {
    // The values follow the order in which SanSink declares its members, so a member added or
    // moved there has to be matched here.
    SanSink sink{b[fr][ff], fr, ff, tr, tf, false, IllegalMove, 0, 0, 0, b};
    movegen::GenerateLegal(b, flags, epFile, sink);
    MoveKind kind = sink.kind;
    if (!sink.found) {
        // The second pass reuses the sink, so rivals met in the first pass are counted twice. Only
        // zero or not zero is asked of these counters below.
        if (!(flags & FlagIgnoreCheck))
            movegen::GenerateLegal(b, flags | FlagIgnoreCheck, epFile, sink);
        if (!sink.found) return FallbackSan(b, fr, ff, tr, tf, letter, text);
        kind = IllegalMove;
    }
    text.Put(SanLetter(sink.piece));
    // The file is written if a rival shares the rank, or if one shares neither rank nor file and
    // none shares the file. With knights on b1, b3 and f1 going to d2, sameRank and sameFile are
    // both 1, so file and rank are written: "Nb1d2".
    if (sink.sameRank || (sink.other && !sink.sameFile)) text.Put(static_cast<char>('a' + ff));
    if (sink.sameFile) text.Put(static_cast<char>('1' + fr));
    if (b[tr][tf] != EmptySquare) text.Put('x');
    text.PutSquare(tr, tf);
    return kind;
}

bool MoveOnBoard(int fr, int ff, int tr, int tf) {
    return OnBoard(fr, ff) && OnBoard(tr, tf);
}

MoveKind ClassifyMove(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                      int toRank, int toFile, char promotionLetter) {
    if (!MoveOnBoard(fromRank, fromFile, toRank, toFile)) return IllegalMove;
    ClassifySink sink{fromRank, fromFile, toRank, toFile};
    movegen::GenerateLegal(board, flags, epFile, sink);
    const char letter = NoPromotion(promotionLetter);
    if (!letter) return sink.result;
    // The generator reports a promotion once, as a queen. A letter turns that into the wanted
    // kind, and on a move with any other result it makes the answer IllegalMove.
    if (IsGenericPromotion(sink.result)) return PromotionKind(flags & FlagWhiteToMove, letter);
    return IllegalMove;
}

MateState GetMateState(BoardSquares& board, RuleFlags flags, int epFile) {
    CountSink sink;
    // GenerateLegal hands the moves to the sink and returns nonzero when the side to move is in
    // check. Having no moves then means checkmate, or stalemate without the check.
    const int inCheck = movegen::GenerateLegal(board, flags, epFile, sink);
    if (sink.count == 0) return inCheck ? Checkmate : Stalemate;
    return inCheck ? InCheck : NotInCheck;
}

void ResolveMove(BoardSquares& board, RuleFlags flags, int epFile, MoveQuery& query) {
    query.count = 0;
    // Stands unless a sink finds a fitting move. It tells the caller that no such piece gets there
    // at all, as opposed to a move that is refused because of check.
    query.kind = ImpossibleMove;
    query.foundPiece = EmptySquare;
    query.foundFromRank = query.foundFromFile = query.foundToRank = query.foundToFile = 0;
    query.foundPromotionLetter = 0;
    ResolveSink sink{query, board};
    movegen::GenerateLegal(board, flags, epFile, sink);
    bool onlyIgnoringCheck = false;
    if (query.count == 0) {
        if (flags & FlagIgnoreCheck) return;
        // Runs only when no legal move fits, so moves that leave the king in check cannot make a
        // text with a legal reading ambiguous.
        movegen::GenerateLegal(board, flags | FlagIgnoreCheck, epFile, sink);
        if (query.count == 0) return;
        onlyIgnoringCheck = true;
    }
    const char letter = NoPromotion(query.promotionLetter);
    if (letter) {
        query.kind = IsGenericPromotion(query.kind) ? PromotionKind(flags & FlagWhiteToMove, letter)
                                                    : IllegalMove;
    }
    // Must come before the two overrides below, which replace the kind. A promotion that is
    // illegal only because of check thus still reports its letter, 'q' by default.
    const PieceCode promoted = PromotionPiece(query.kind);
    query.foundPromotionLetter = promoted == EmptySquare ? 0 : LowerCaseChar(PieceLetter(promoted));
    if (query.count > 1) query.kind = AmbiguousMove;
    // Comes last, so several candidates that are all barred by check give IllegalMove and not
    // AmbiguousMove, while the count still shows how many there were.
    if (onlyIgnoringCheck) query.kind = IllegalMove;
}

MoveKind MoveToSan(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                   int toRank, int toFile, char promotionLetter, char out[16]) {
    TextOut text{out};
    // Leaves an empty string for the off-board return further down, which writes nothing itself.
    out[0] = 0;
    // Tested before the board limits, because the from-rank of a drop is a marker and the
    // from-file a piece code. The result depends on the side alone; whether the target square is
    // free is not examined.
    if (fromRank == DropRank) {
        if (IsValidPiece(fromFile)) text.Put(SanLetter(static_cast<PieceCode>(fromFile)));
        text.Put('@');
        if (OnBoard(toRank, toFile)) text.PutSquare(toRank, toFile);
        return (flags & FlagWhiteToMove) ? WhitePieceDrop : BlackPieceDrop;
    }
    if (!MoveOnBoard(fromRank, fromFile, toRank, toFile)) return IllegalMove;
    const char letter = NoPromotion(promotionLetter);
    const PieceCode piece = board[fromRank][fromFile];
    if (IsPawn(piece))
        return PawnSan(board, flags, epFile, fromRank, fromFile, toRank, toFile, letter, text);
    // Has to precede PieceSan, which would write the king's castling move as an ordinary king move
    // such as "Kg1".
    if (IsCastlingShape(piece, fromRank, fromFile, toRank, toFile)) {
        const char* castle = (toFile == 6 || toFile == 1) ? "O-O" : "O-O-O";
        for (const char* c = castle; *c; ++c) text.Put(*c);
        return reference::ClassifyMove(board, flags, epFile, fromRank, fromFile, toRank, toFile,
                                       letter);
    }
    if (piece == EmptySquare)
        return FallbackSan(board, fromRank, fromFile, toRank, toFile, letter, text);
    return PieceSan(board, flags, epFile, fromRank, fromFile, toRank, toFile, letter, text);
}

}  // namespace reference

struct PlayoutCase {
    const char* name;
    ChessVariant variant;
    const char* fen;  // empty: the two-kings start
    bool drops;
};

void PrintTo(const PlayoutCase& c, std::ostream* os) {
    *os << c.name;
}

std::string MoveName(int fr, int ff, int tr, int tf, char letter) {
    std::string text{char('a' + ff), char('1' + fr), char('a' + tf), char('1' + tr)};
    if (letter) text += letter;
    return text;
}

// Joins the kind, the count and the found fields into one string, so a single comparison covers
// them and a failure shows them together. Adding '0' to the letter turns a zero letter into a
// printable '0'.
std::string QueryText(const MoveQuery& q) {
    return std::to_string(q.kind) + " " + std::to_string(q.count) + " " +
           std::to_string(q.foundPiece) + " " + std::to_string(q.foundFromRank) +
           std::to_string(q.foundFromFile) + std::to_string(q.foundToRank) +
           std::to_string(q.foundToFile) + " " + std::string(1, q.foundPromotionLetter + '0');
}

struct Candidate {
    int fr, ff, tr, tf;
};

void CollectCandidate(BoardSquares&, RuleFlags, MoveKind, int fr, int ff, int tr, int tf, void* c) {
    static_cast<std::vector<Candidate>*>(c)->push_back({fr, ff, tr, tf});
}

class QuickRulesAgree : public ::testing::TestWithParam<PlayoutCase> {
  protected:
    // Every question the loader, the scanner and the game record ask about a position, asked
    // of both forms; the board must come back unchanged from each.
    void Compare(BoardSquares& board, RuleFlags flags, int epFile, std::mt19937& random) {
        const BoardSquares before = board;
        const std::string where = "position " + std::to_string(positions) + " flags " +
                                  std::to_string(flags) + " ep " + std::to_string(epFile);
        // Each form works on its own board. A form that failed to restore its board would be
        // caught when both are compared with the starting copy at the end.
        BoardSquares copy = board;
        // ASSERT_EQ leaves only Compare when it fails; the calling test notices through
        // HasFailure.
        ASSERT_EQ(GetMateState(board, flags, epFile), reference::GetMateState(copy, flags, epFile))
            << where;
        std::vector<Candidate> moves;
        ListPseudoMoves(board, flags, epFile, CollectCandidate, &moves);
        // ListPseudoMoves lists no castling, so the sixteen castling shapes (2 ranks, 2
        // from-files, 4 to-files) are added by hand, whether or not a king stands there.
        for (int r : {0, 7})
            for (int from : {3, 4})
                for (int to : {1, 2, 5, 6}) moves.push_back({r, from, r, to});
        for (int i = 0; i < 3; ++i) {
            // Two arbitrary squares bring in moves from empty squares and moves no piece can make.
            // The lowest three bits of each number give the rank and the next three the file,
            // which keeps both within 0 to 7.
            const unsigned square = random(), target = random();
            moves.push_back(
                {int(square % 8), int(square / 8 % 8), int(target % 8), int(target / 8 % 8)});
        }
        for (const Candidate& m : moves) {
            const PieceCode piece = board[m.fr][m.ff];
            const bool lastRank = m.tr == 0 || m.tr == 7;
            for (char letter : {'\0', 'q', 'n'}) {
                // The zero letter comes first, so each move is asked about once without a letter.
                // The promotion letters are tried only for targets on the first or last rank.
                if (letter && !lastRank) break;
                const std::string move = where + " " + MoveName(m.fr, m.ff, m.tr, m.tf, letter);
                EXPECT_EQ(
                    ClassifyMove(board, flags, epFile, m.fr, m.ff, m.tr, m.tf, letter),
                    reference::ClassifyMove(copy, flags, epFile, m.fr, m.ff, m.tr, m.tf, letter))
                    << move;
                char quick[16], plain[16];
                EXPECT_EQ(MoveToSan(board, flags, epFile, m.fr, m.ff, m.tr, m.tf, letter, quick),
                          reference::MoveToSan(copy, flags, epFile, m.fr, m.ff, m.tr, m.tf, letter,
                                               plain))
                    << move;
                EXPECT_STREQ(quick, plain) << move;
                const PieceCode pawn = (flags & FlagWhiteToMove) ? WhitePawn : BlackPawn;
                // The shapes follow what a move text may give: target only, target with from-file,
                // target with from-rank, target without a piece, and a pawn move with just its two
                // files, where the target rank is -1 as well.
                const MoveQuery shapes[] = {
                    {piece, -1, -1, m.tr, m.tf, letter},
                    {piece, -1, m.ff, m.tr, m.tf, letter},
                    {piece, m.fr, -1, m.tr, m.tf, letter},
                    {EmptySquare, -1, -1, m.tr, m.tf, letter},
                    {pawn, -1, m.ff, -1, m.tf, letter},
                };
                for (const MoveQuery& shape : shapes) {
                    // Each form gets its own copy, because ResolveMove writes the answer into the
                    // query it is given.
                    MoveQuery quickQuery = shape, plainQuery = shape;
                    ResolveMove(board, flags, epFile, quickQuery);
                    reference::ResolveMove(copy, flags, epFile, plainQuery);
                    EXPECT_EQ(QueryText(quickQuery), QueryText(plainQuery))
                        << move << " query " << shape.piece << " " << shape.fromRank << " "
                        << shape.fromFile << " " << shape.toRank << " " << shape.toFile;
                }
            }
        }
        // The same board with the other side to move, asked in between: nothing learnt about
        // one side may answer for the other.
        const RuleFlags other = flags ^ FlagWhiteToMove;
        std::vector<Candidate> replies;
        ListPseudoMoves(board, other, epFile, CollectCandidate, &replies);
        EXPECT_EQ(GetMateState(board, other, epFile), reference::GetMateState(copy, other, epFile))
            << where << " other side";
        for (const Candidate& m : replies) {
            const std::string move = where + " other side " + MoveName(m.fr, m.ff, m.tr, m.tf, 0);
            // Goes back to the original side before each question about the other one, so the two
            // sides alternate on an unchanged board. moves[0] exists even in a stalemate, thanks
            // to the castling shapes and random moves added above.
            EXPECT_EQ(ClassifyMove(board, flags, epFile, moves[0].fr, moves[0].ff, moves[0].tr,
                                   moves[0].tf, 0),
                      reference::ClassifyMove(copy, flags, epFile, moves[0].fr, moves[0].ff,
                                              moves[0].tr, moves[0].tf, 0))
                << move;
            char quick[16], plain[16];
            EXPECT_EQ(MoveToSan(board, other, epFile, m.fr, m.ff, m.tr, m.tf, 0, quick),
                      reference::MoveToSan(copy, other, epFile, m.fr, m.ff, m.tr, m.tf, 0, plain))
                << move;
            EXPECT_STREQ(quick, plain) << move;
        }
        EXPECT_EQ(board, before) << where;
        EXPECT_EQ(copy, before) << where;
        ++positions;
    }
    int positions = 0;
};

TEST_P(QuickRulesAgree, WithFullGenerationOverRandomGames) {
    const PlayoutCase& c = GetParam();
    // A fixed seed gives the same games on each run, so a failure can be repeated. Numbers are
    // reduced with % and not with the library's distributions, whose results may differ between
    // implementations.
    std::mt19937 random(20261222);
    BoardSquares start = twoKingsStartPosition;
    bool whiteStarts = true;
    if (*c.fen) {
        ASSERT_TRUE(ReadPerftPosition(c.fen, start, whiteStarts));
    }
    // Keeps the parity of the ply in step with the side to move, since RuleFlagsForVariant takes
    // the side from the ply.
    const int firstPly = whiteStarts ? 0 : 1;
    for (int game = 0; game < 2; ++game) {
        BoardSquares board = start;
        for (int ply = firstPly; ply < firstPly + 40; ++ply) {
            const RuleFlags flags = RuleFlagsForVariant(ply, c.variant);
            // About one position in four gets a random en-passant file from -2 to 7, and the
            // others EpAnyFile. This value is used for the comparison only; the game itself goes
            // on with EpAnyFile.
            const int epFile = random() % 4 == 0 ? int(random() % 10) - 2 : EpAnyFile;
            Compare(board, flags, epFile, random);
            // Stops at the first position that disagrees, so that the output is not flooded by the
            // positions after it.
            if (HasFailure()) return;
            std::vector<Candidate> legal;
            ListLegalMoves(board, flags, EpAnyFile, CollectCandidate, &legal);
            if (c.drops && random() % 6 == 0) {
                const unsigned square = random() % 64;
                // Takes the mover's pawn code or one of the four codes after it.
                const int piece =
                    ((flags & FlagWhiteToMove) ? WhitePawn : BlackPawn) + int(random() % 5);
                // If the chosen square is occupied, the drop is given up and an ordinary move is
                // played in this ply.
                if (board[square / 8][square % 8] == EmptySquare) {
                    ApplyMoveToBoard(DropRank, piece, square / 8, square % 8, 0, board, c.variant);
                    // The drop uses up the ply, so the other side moves next.
                    continue;
                }
            }
            // Ends this game only, and the next one starts again from the initial board. As the
            // test follows the drop, a side without a legal move may still drop a piece and play
            // on.
            if (legal.empty()) break;
            const Candidate m = legal[random() % legal.size()];
            // The letter is drawn for each move, whether it promotes or not. Index 0 to 4 never
            // reaches the closing zero of the array, so a promotion here always names its piece.
            const char letters[] = "qrbnk";
            ApplyMoveToBoard(m.fr, m.ff, m.tr, m.tf, letters[random() % 5], board, c.variant);
        }
    }
}

// Each row plays its own two games, with positions chosen for castling, pins, en passant and
// promotions, and variants whose flags change what is legal.
INSTANTIATE_TEST_SUITE_P(
    Variants, QuickRulesAgree,
    ::testing::Values(
        PlayoutCase{"Normal", VariantNormal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        PlayoutCase{"Kiwipete", VariantNormal,
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w"},
        PlayoutCase{"PromotionsBlackToMove", VariantNormal,
                    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b"},
        PlayoutCase{"EnPassantAndPins", VariantNormal, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w"},
        PlayoutCase{"WildCastleKingsOnD", VariantWildCastle,
                    "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w"},
        PlayoutCase{"CastlingUnderFire", VariantNormal, "r3k2r/8/8/4q3/4Q3/8/8/R3K2R w"},
        PlayoutCase{"BareRooksAndKings", VariantNormal, "r3k2r/8/8/8/8/8/8/R3K2R b"},
        PlayoutCase{"PinnedPiecesAndSliders", VariantNormal,
                    "1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w"},
        PlayoutCase{"CheckByAPawnTakenEnPassant", VariantNormal, "8/8/8/3k4/3pP3/8/8/Q3K2R b"},
        PlayoutCase{"EnPassantOpensTheRank", VariantNormal, "8/8/8/KPp4r/8/8/8/7k w"},
        PlayoutCase{"DoubleCheckAndBlocks", VariantNormal, "4k3/8/8/8/1b6/8/3n4/R3K2R w"},
        PlayoutCase{"NoCastle", VariantNoCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w"},
        PlayoutCase{"Giveaway", VariantGiveaway, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        PlayoutCase{"Suicide", VariantSuicide,
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w"},
        PlayoutCase{"Kriegspiel", VariantKriegspiel,
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        PlayoutCase{"Atomic", VariantAtomic,
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w"},
        PlayoutCase{"TwoKings", VariantTwoKings, ""},
        PlayoutCase{"CrazyhouseDrops", VariantCrazyhouse,
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", true},
        PlayoutCase{"AtomicDrops", VariantAtomic, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
                    true}),
    [](const ::testing::TestParamInfo<PlayoutCase>& param) {
        // GoogleTest builds the test name from this string, so each row's name must be unique and
        // free of spaces and punctuation.
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace pavlor

/*
 * Counts the leaves of legal move trees with Perft and compares them with fixed numbers, then
 * reaches the same answers by other routes. Walk rebuilds the tree through ListLegalMoves and
 * ApplyMoveToBoard, while Audit holds the quick attack count and ClassifyMove against plain
 * generation of the opponent's moves. Castling and en passant are judged from the placement alone,
 * so some totals differ from published tables. ReadPerftPosition supplies the boards throughout
 * and has a test of its own at the end.
 */
#include "chess/perft.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "chess/rules.h"

namespace pavlor {
namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
constexpr const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w";
constexpr const char* kRookEnding = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w";
constexpr const char* kPromotions = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w";
// The same position as kPromotions with the colours swapped and Black to move. Both must give
// equal counts, such as 320851 at depth 4, which shows up rules that treat the two sides
// differently.
constexpr const char* kPromotionsMirrored =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b";
constexpr const char* kBishopTrap = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w";
constexpr const char* kMiddlegame =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w";

// The ply handed to Perft carries the side to move by its parity: 0 for White, 1 for Black.
uint64_t PerftOf(const char* fen, int depth, ChessVariant variant = VariantNormal) {
    BoardSquares board;
    bool white = true;
    EXPECT_TRUE(ReadPerftPosition(fen, board, white)) << fen;
    return Perft(board, white ? 0 : 1, depth, variant);
}

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

void PrintTo(const PerftCase& c, std::ostream* os) {
    *os << c.fen << " depth " << c.depth;
}

class PerftCounts : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftCounts, CountsTheLegalMoveTree) {
    EXPECT_EQ(PerftOf(GetParam().fen, GetParam().depth), GetParam().nodes);
}

// Depths at which the published tables cannot differ from this system's rules: no king or rook
// has had time to move and come back, no pawn has reached an enemy pawn's side by single steps,
// and no promotion has happened.
INSTANTIATE_TEST_SUITE_P(
    Published, PerftCounts,
    ::testing::Values(PerftCase{kStart, 1, 20}, PerftCase{kStart, 2, 400},
                      PerftCase{kStart, 3, 8902}, PerftCase{kStart, 4, 197281},
                      PerftCase{kKiwipete, 1, 48}, PerftCase{kKiwipete, 2, 2039},
                      PerftCase{kRookEnding, 1, 14}, PerftCase{kRookEnding, 2, 191},
                      PerftCase{kRookEnding, 3, 2812}, PerftCase{kPromotions, 1, 6},
                      PerftCase{kPromotionsMirrored, 1, 6}, PerftCase{kMiddlegame, 1, 46},
                      PerftCase{kMiddlegame, 2, 2079}, PerftCase{kMiddlegame, 3, 89890}));

// Where this system's rules change the published counts. Counted independently: Stockfish
// generated the moves of every node (castling rights given from the placement, queen
// promotions only), and the en-passant captures and d-file castlings it does not know were
// added with Stockfish's check test. Published: start 4865609; Kiwipete 97862, 4085603; rook
// ending 43238, 674624; promotions 264, 9467, 422333; bishop trap 44, 1486, 62379; middlegame
// 3894594.
INSTANTIATE_TEST_SUITE_P(
    PlacementRules, PerftCounts,
    ::testing::Values(PerftCase{kStart, 5, 4865908}, PerftCase{kKiwipete, 3, 97952},
                      PerftCase{kKiwipete, 4, 4083915}, PerftCase{kRookEnding, 4, 43377},
                      PerftCase{kRookEnding, 5, 677805}, PerftCase{kPromotions, 2, 228},
                      PerftCase{kPromotions, 3, 8087}, PerftCase{kPromotions, 4, 320851},
                      PerftCase{kPromotionsMirrored, 4, 320851}, PerftCase{kBishopTrap, 1, 41},
                      PerftCase{kBishopTrap, 2, 1373}, PerftCase{kBishopTrap, 3, 54007},
                      PerftCase{kMiddlegame, 4, 3894716}));

// Pins, discovered checks through en passant, promotions and castling through attacks.
INSTANTIATE_TEST_SUITE_P(Tricky, PerftCounts,
                         ::testing::Values(PerftCase{"8/8/8/2k5/2pP4/8/B7/4K3 b", 4, 5766},
                                           PerftCase{"3k4/3p4/8/K1P4r/8/8/8/8 b", 5, 187658},
                                           PerftCase{"8/8/1k6/2b5/2pP4/8/5K2/8 b", 5, 223252},
                                           PerftCase{"8/5bk1/8/2Pp4/8/1K6/8/8 w", 5, 73959},
                                           PerftCase{"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w", 3, 27859},
                                           PerftCase{"4k3/1P6/8/8/8/8/K7/8 w", 5, 18382},
                                           PerftCase{"8/8/8/8/k2Pp2Q/8/8/2K5 b", 5, 126434},
                                           PerftCase{"8/8/1P2K3/8/2n5/1q6/8/5k2 b", 4, 30674},
                                           PerftCase{"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b", 3, 50509},
                                           PerftCase{"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b", 4, 47828}));

TEST(PerftRules, WhereThisSystemDiffersFromPublishedTables) {
    struct Case {
        const char* fen;  // with the castling and en-passant fields a published table assumes
        uint64_t published;
        uint64_t ours;
        const char* why;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - -", 6, 7, "exd6 whatever the last move was"},
        {"4k3/8/8/8/8/8/8/4K2R w - -", 14, 15, "O-O after the king or rook moved"},
        {"4k3/8/8/8/8/8/8/3K3R w - -", 15, 16, "castling with the king on the d-file"},
        {"4k3/P7/8/8/8/8/8/4K3 w - -", 9, 6, "a8=Q/R/B/N counted once"},
    };
    for (const Case& c : cases) {
        // Guards the table itself: a row whose two counts were equal would show no difference in
        // the rules.
        EXPECT_NE(c.published, c.ours);
        // In the last row the king has five moves and the pawn one counted promotion, 5 + 1 = 6,
        // where a table counting four promotions has 5 + 4 = 9. In the second row castling adds
        // one to the king's five and the rook's nine moves.
        EXPECT_EQ(PerftOf(c.fen, 1), c.ours) << c.why;
    }
}

// The same tree walked through the public visitor interface.
struct Walk {
    // The depth is the number of moves still to be played, and the parity of the ply picks the
    // side. Leaves found below a node are added up in its own Walk and then handed to the parent.
    int ply, depth;
    uint64_t leaves = 0;
};

// Declared ahead because WalkFrom and WalkMove call each other, once for each level of the tree.
void WalkMove(BoardSquares& board, RuleFlags, MoveKind, int fr, int ff, int tr, int tf,
              void* closure);

void WalkFrom(BoardSquares& board, Walk& walk) {
    if (walk.depth == 0) {
        ++walk.leaves;
        return;
    }
    ListLegalMoves(board, RuleFlagsForVariant(walk.ply, VariantNormal), EpAnyFile, WalkMove, &walk);
}

void WalkMove(BoardSquares& board, RuleFlags, MoveKind, int fr, int ff, int tr, int tf,
              void* closure) {
    auto& walk = *static_cast<Walk*>(closure);
    // The move is played on a copy, since ListLegalMoves still has the remaining moves of this
    // board to visit.
    BoardSquares next = board;
    // Letter 0 promotes to a queen, which fits the rule that a promotion counts as one move.
    ApplyMoveToBoard(fr, ff, tr, tf, 0, next, VariantNormal);
    Walk child{walk.ply + 1, walk.depth - 1};
    WalkFrom(next, child);
    walk.leaves += child.leaves;
}

TEST(PerftRules, VisitorInterfaceWalksTheSameTree) {
    for (const char* fen : {kKiwipete, kPromotionsMirrored, "8/8/8/8/k2Pp2Q/8/8/2K5 b"}) {
        BoardSquares board;
        bool white = true;
        ASSERT_TRUE(ReadPerftPosition(fen, board, white));
        Walk walk{white ? 0 : 1, 3};
        WalkFrom(board, walk);
        EXPECT_EQ(walk.leaves, Perft(board, walk.ply, 3, VariantNormal)) << fen;
    }
}

// The legality filter must agree with the plain method: play each pseudo-legal move, find the
// own king file by file, and count the opponent's pseudo-legal moves onto it.
struct TargetCount {
    int rank, file, count = 0;
};

void CountOnto(BoardSquares&, RuleFlags, MoveKind, int, int, int tr, int tf, void* closure) {
    auto& t = *static_cast<TargetCount*>(closure);
    // The comparison adds 1 for a move that lands on the target square and 0 otherwise.
    t.count += tr == t.rank && tf == t.file;
}

// Takes the board by value, so the trial move leaves the caller's position alone. The answer is
// the number of opposing moves that would land on the mover's king after the move, or 0 when the
// mover has no king.
int PlainAttackCount(BoardSquares board, RuleFlags flags, int fr, int ff, int tr, int tf, bool ep) {
    // The pawn taken en passant stands on the capturer's rank and the target file: for e5 to d6
    // that is d5, rank 4 and file 3.
    if (ep) board[fr][tf] = EmptySquare;
    board[tr][tf] = board[fr][ff];
    board[fr][ff] = EmptySquare;
    const PieceCode king = (flags & FlagWhiteToMove) ? WhiteKing : BlackKing;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (board[r][f] == king) {
                TargetCount t{r, f};
                // Flipping the side bit generates the opponent's moves. EpNone loses nothing here,
                // because an en-passant capture lands on an empty square and so cannot land on the
                // king.
                ListPseudoMoves(board, flags ^ FlagWhiteToMove, EpNone, CountOnto, &t);
                return t.count;
            }
    return 0;
}

struct Audit {
    int ply, depth;
    ChessVariant variant;
    int pseudo = 0, legal = 0, mismatches = 0;
    std::string first;
};

void AuditNode(BoardSquares& board, Audit& audit);

void AuditPseudo(BoardSquares& board, RuleFlags flags, MoveKind kind, int fr, int ff, int tr,
                 int tf, void* closure) {
    auto& audit = *static_cast<Audit*>(closure);
    const bool ep = kind == WhiteEnPassant || kind == BlackEnPassant;
    ++audit.pseudo;
    const int plain = PlainAttackCount(board, flags, fr, ff, tr, tf, ep);
    const int fast = CountAttacksOnKing(board, flags, fr, ff, tr, tf, ep);
    const MoveKind classified = ClassifyMove(board, flags, EpAnyFile, fr, ff, tr, tf, 0);
    const bool plainLegal = plain == 0 || (flags & FlagIgnoreCheck);
    const bool legalKind = classified != IllegalMove;
    // The attack counts must agree in each variant. Legality is left out for atomic chess, where
    // ClassifyMove also refuses captures for reasons other than an attack on the king, such as an
    // explosion beside it.
    if (plain != fast || (plainLegal != legalKind && !(flags & FlagAtomic))) {
        if (audit.mismatches++ == 0)
            audit.first = std::to_string(fr) + std::to_string(ff) + std::to_string(tr) +
                          std::to_string(tf) + " plain " + std::to_string(plain) + " fast " +
                          std::to_string(fast);
    }
    audit.legal += legalKind;
    // The audit goes on below pseudo-legal moves that ClassifyMove refuses too, so it also covers
    // boards where a king has been left under attack or taken.
    if (audit.depth > 1) {
        BoardSquares next = board;
        ApplyMoveToBoard(fr, ff, tr, tf, 0, next, audit.variant);
        Audit child{audit.ply + 1, audit.depth - 1, audit.variant};
        AuditNode(next, child);
        audit.pseudo += child.pseudo;
        audit.legal += child.legal;
        // This has to run before the child's mismatches are added: it keeps the child's text only
        // while this node has no mismatch of its own or from an earlier child.
        if (child.mismatches && !audit.mismatches) audit.first = child.first;
        audit.mismatches += child.mismatches;
    }
}

void AuditNode(BoardSquares& board, Audit& audit) {
    ListPseudoMoves(board, RuleFlagsForVariant(audit.ply, audit.variant), EpAnyFile, AuditPseudo,
                    &audit);
}

TEST(PerftRules, LegalityFilterAgreesWithPlainOpponentGeneration) {
    struct Case {
        const char* fen;
        ChessVariant variant;
        int depth;
    } cases[] = {
        {kKiwipete, VariantNormal, 2},
        {"8/8/8/8/k2Pp2Q/8/8/2K5 b", VariantNormal, 3},
        {"3k4/3p4/8/K1P4r/8/8/8/8 b", VariantNormal, 3},
        {"rnbqkknr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w", VariantTwoKings, 2},
        {"k1K5/1KP5/8/3pP3/8/8/8/8 w", VariantTwoKings, 3},
        {"P2k3p/8/8/3pP3/8/8/8/p2K3P w", VariantKriegspiel, 3},
        {"r3k2r/8/8/2pPp3/8/8/8/R3K2R w", VariantKriegspiel, 2},
        {"rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR w", VariantAtomic, 2},
    };
    for (const Case& c : cases) {
        BoardSquares board;
        bool white = true;
        ASSERT_TRUE(ReadPerftPosition(c.fen, board, white));
        Audit audit{white ? 0 : 1, c.depth, c.variant};
        AuditNode(board, audit);
        EXPECT_EQ(audit.mismatches, 0) << c.fen << " first: " << audit.first;
        // An audit that visited no moves would also report no mismatches, so at least one legal
        // move is required.
        EXPECT_GT(audit.legal, 0) << c.fen;
    }
}

TEST(PerftPosition, ReadsPlacementAndSide) {
    BoardSquares board;
    bool white = false;
    ASSERT_TRUE(ReadPerftPosition(kStart, board, white));
    EXPECT_TRUE(white);
    EXPECT_EQ(board, standardStartPosition);
    ASSERT_TRUE(ReadPerftPosition("4k3/8/8/8/8/8/8/4K3 b KQ e3 0 1", board, white));
    EXPECT_FALSE(white);
    ASSERT_TRUE(ReadPerftPosition("4k3/8/8/8/8/8/8/4K3", board, white));
    EXPECT_TRUE(white);
    // The placement must have exactly eight ranks of exactly eight squares: "44k" makes nine and
    // "7" leaves one short. An unknown side letter is refused, while a missing side, as in the
    // text above, means White.
    for (const char* bad : {"", "8/8/8/8/8/8/8 w", "8/8/8/8/8/8/8/8/8 w", "9/8/8/8/8/8/8/8 w",
                            "44k/8/8/8/8/8/8/8 w", "7/8/8/8/8/8/8/8 w", "8/8/8/8/8/8/8/7X w",
                            "8/8/8/8/8/8/8/8 x", "ppppppppp/8/8/8/8/8/8/8 w"})
        EXPECT_FALSE(ReadPerftPosition(bad, board, white)) << bad;
}

}  // namespace
}  // namespace pavlor

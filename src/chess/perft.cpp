/*
 * Counts move-tree leaves by mutual recursion: Perft hands the generator a receiver, and
 * TreeWalker plays every move it is given and calls Perft one ply deeper. The rule flags are
 * derived afresh from the ply at each level, so the side to move follows the ply. A separate
 * reader turns FEN text into a starting board.
 */
#include "chess/perft.h"

#include "chess/legal_moves.h"
#include "chess/rules.h"

namespace pavlor {

namespace {

struct LeafCounter {
    uint64_t count = 0;
    bool Wants(int, int, int, int) const { return true; }
    void Take(BoardSquares&, RuleFlags, MoveKind, int, int, int, int) { ++count; }
};

struct TreeWalker {
    int ply, depth;
    ChessVariant variant;
    uint64_t count = 0;
    bool Wants(int, int, int, int) const { return true; }
    // Plays the move on a copy, because `b` is the board the generator is still working on when it
    // calls.
    void Take(BoardSquares& b, RuleFlags, MoveKind, int fr, int ff, int tr, int tf) {
        BoardSquares next = b;
        ApplyMoveToBoard(fr, ff, tr, tf, 0, next, variant);
        count += Perft(next, ply + 1, depth - 1, variant);
    }
};

}  // namespace

uint64_t Perft(const BoardSquares& board, int ply, int depth, ChessVariant variant) {
    if (depth <= 0) return 1;
    BoardSquares b = board;
    const RuleFlags flags = RuleFlagsForVariant(ply, variant);
    // One ply above the leaves the number of legal moves is the answer, so no move is played
    // there.
    if (depth == 1) {
        LeafCounter leaves;
        movegen::GenerateLegal(b, flags, EpAnyFile, leaves);
        return leaves.count;
    }
    TreeWalker walker{ply, depth, variant};
    movegen::GenerateLegal(b, flags, EpAnyFile, walker);
    return walker.count;
}

bool ReadPerftPosition(std::string_view fen, BoardSquares& board, bool& whiteToMove) {
    // Filled apart from `board`, so that a malformed text leaves both outputs untouched.
    BoardSquares placed{};
    int rank = 7, file = 0;
    size_t i = 0;
    for (; i < fen.size() && fen[i] != ' '; ++i) {
        const char c = fen[i];
        if (c == '/') {
            // A slash needs exactly eight files before it: "7/8" fails here with file at 7.
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            for (int n = c - '0'; n > 0; --n) {
                if (file > 7) return false;
                placed[rank][file++] = EmptySquare;
            }
        } else {
            const PieceCode p = PieceFromLetter(c);
            if (p == EmptySquare || file > 7) return false;
            placed[rank][file++] = p;
        }
    }
    if (rank != 0 || file != 8) return false;
    while (i < fen.size() && fen[i] == ' ') ++i;
    if (i < fen.size() && fen[i] != 'w' && fen[i] != 'b') return false;
    whiteToMove = i >= fen.size() || fen[i] == 'w';
    board = placed;
    return true;
}

}  // namespace pavlor

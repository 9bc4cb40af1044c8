// The legality filter over the pseudo-legal generator, and castling. The filter gives the same
// answers as playing each move tentatively and counting the opponent's moves onto the own king,
// but mostly decides from pins found once per position.
#pragma once

#include <cstdint>

#include "chess/move_generator.h"

namespace pavlor::movegen {

// The own king as the check test sees it, and the pieces pinned to it.
struct KingSafety {
    bool white = true;
    int kingCount = 0;
    int kingRank = -1, kingFile = -1;  // the first own king scanning file by file
    int checkers = 0;
    uint64_t pinned = 0;  // bit rank * 8 + file
};

inline uint64_t SquareBit(int r, int f) {
    return uint64_t{1} << (r * 8 + f);
}

inline PieceCode OwnKing(bool white) {
    return white ? WhiteKing : BlackKing;
}

inline bool FindFirstKing(const BoardSquares& b, PieceCode king, int& kr, int& kf) {
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (b[r][f] == king) {
                kr = r;
                kf = f;
                return true;
            }
    return false;
}

inline int AttacksOnFirstKing(const BoardSquares& b, bool white) {
    int kr, kf;
    return FindFirstKing(b, OwnKing(white), kr, kf) ? CountAttackers(b, kr, kf, !white) : 0;
}

inline bool IsSliderAlong(PieceCode p, bool diagonal, bool enemyWhite) {
    const int base = enemyWhite ? WhitePawn : BlackPawn;
    return p == base + WhiteQueen || p == base + (diagonal ? WhiteBishop : WhiteRook);
}

inline uint64_t FindPins(const BoardSquares& b, int kr, int kf, bool white) {
    uint64_t pinned = 0;
    for (int d = 0; d < 8; ++d) {
        const Step s = kKingSteps[d];
        const bool diagonal = d < 4;
        int ownRank = -1, ownFile = -1;
        for (int r = kr + s.rank, f = kf + s.file; OnBoard(r, f); r += s.rank, f += s.file) {
            const PieceCode p = b[r][f];
            if (p == EmptySquare) continue;
            if (ownRank < 0 && IsOwn(p, white)) {
                ownRank = r;
                ownFile = f;
                continue;
            }
            if (ownRank >= 0 && IsSliderAlong(p, diagonal, !white))
                pinned |= SquareBit(ownRank, ownFile);
            break;
        }
    }
    return pinned;
}

inline KingSafety AssessKing(const BoardSquares& b, bool white) {
    KingSafety ks;
    ks.white = white;
    const PieceCode king = OwnKing(white);
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (b[r][f] == king && ks.kingCount++ == 0) {
                ks.kingRank = r;
                ks.kingFile = f;
            }
    if (ks.kingCount == 0) return ks;
    ks.checkers = CountAttackers(b, ks.kingRank, ks.kingFile, !white);
    if (ks.kingCount == 1) ks.pinned = FindPins(b, ks.kingRank, ks.kingFile, white);
    return ks;
}

inline int Sign(int x) {
    return (x > 0) - (x < 0);
}

// Whether `to` lies on the ray from the king through `from`.
inline bool StaysOnPinLine(const KingSafety& ks, int fr, int ff, int tr, int tf) {
    const int dr = Sign(fr - ks.kingRank), df = Sign(ff - ks.kingFile);
    const int vr = tr - ks.kingRank, vf = tf - ks.kingFile;
    if (Sign(vr) != dr || Sign(vf) != df) return false;
    return dr == 0 || df == 0 || vr * df == vf * dr;
}

// The attack count on the own king after the move is made tentatively (the general form).
inline int AttacksAfterMove(BoardSquares& b, const KingSafety& ks, int fr, int ff, int tr, int tf,
                            bool epCapture) {
    const PieceCode king = OwnKing(ks.white);
    PieceCode taken = EmptySquare;
    if (epCapture) {
        taken = b[fr][tf];
        b[fr][tf] = EmptySquare;
    }
    const PieceCode moving = b[fr][ff];
    const PieceCode target = b[tr][tf];
    b[tr][tf] = moving;
    b[fr][ff] = EmptySquare;
    int count;
    if (ks.kingCount == 1 && target != king && taken != king)
        count = moving == king ? CountAttackers(b, tr, tf, !ks.white)
                               : CountAttackers(b, ks.kingRank, ks.kingFile, !ks.white);
    else
        count = AttacksOnFirstKing(b, ks.white);
    b[fr][ff] = moving;
    b[tr][tf] = target;
    if (epCapture) b[fr][tf] = taken;
    return count;
}

inline bool LeavesKingSafe(BoardSquares& b, const KingSafety& ks, MoveKind kind, int fr, int ff,
                           int tr, int tf) {
    if (ks.kingCount == 0) return true;
    const bool ep = kind == WhiteEnPassant || kind == BlackEnPassant;
    const PieceCode moving = b[fr][ff];
    if (ks.kingCount == 1 && ks.checkers == 0 && !ep && moving != OwnKing(ks.white) &&
        !SameColour(moving, b[tr][tf]))
        return !(ks.pinned & SquareBit(fr, ff)) || StaysOnPinLine(ks, fr, ff, tr, tf);
    return AttacksAfterMove(b, ks, fr, ff, tr, tf, ep) == 0;
}

inline bool AtomicForbids(const BoardSquares& b, bool white, MoveKind kind, int fr, int ff, int tr,
                          int tf) {
    const bool ep = kind == WhiteEnPassant || kind == BlackEnPassant;
    if (b[tr][tf] == EmptySquare && !ep) return false;
    const PieceCode king = OwnKing(white);
    if (b[fr][ff] == king) return true;
    for (int r = tr - 1; r <= tr + 1; ++r)
        for (int f = tf - 1; f <= tf + 1; ++f)
            if (OnBoard(r, f) && b[r][f] == king) return true;
    return false;
}

// A receiver of legal moves: Wants() lets it skip the legality work for moves it ignores.
struct AllMoves {
    bool Wants(int, int, int, int) const { return true; }
};

template <class Sink>
void TryCastle(BoardSquares& b, RuleFlags flags, const KingSafety& ks, int kf, int rookFile,
               MoveKind kind, Sink& sink) {
    const bool white = ks.white;
    const int R = white ? 0 : 7;
    const int dir = rookFile > kf ? 1 : -1;
    if (b[R][kf] != OwnKing(white) || b[R][rookFile] != (white ? WhiteRook : BlackRook)) return;
    for (int f = kf + dir; f != rookFile; f += dir)
        if (b[R][f] != EmptySquare) return;
    if (!sink.Wants(R, kf, R, kf + 2 * dir)) return;
    if (!(flags & FlagIgnoreCheck) && (AttacksAfterMove(b, ks, R, kf, R, kf + dir, false) ||
                                       AttacksAfterMove(b, ks, R, kf, R, kf + 2 * dir, false)))
        return;
    sink.Take(b, flags, kind, R, kf, R, kf + 2 * dir);
}

template <class Sink>
void GenerateCastling(BoardSquares& b, RuleFlags flags, const KingSafety& ks, Sink& sink) {
    const bool white = ks.white;
    const bool hSide = flags & (white ? FlagWhiteCastleH : FlagBlackCastleH);
    const bool aSide = flags & (white ? FlagWhiteCastleA : FlagBlackCastleA);
    if (hSide) TryCastle(b, flags, ks, 4, 7, white ? WhiteShortCastle : BlackShortCastle, sink);
    if (aSide) TryCastle(b, flags, ks, 4, 0, white ? WhiteLongCastle : BlackLongCastle, sink);
    if (hSide)
        TryCastle(b, flags, ks, 3, 7, white ? WhiteLongCastleFromD : BlackLongCastleFromD, sink);
    if (aSide)
        TryCastle(b, flags, ks, 3, 0, white ? WhiteShortCastleFromD : BlackShortCastleFromD, sink);
}

// Passes every legal move to sink.Take(board, flags, kind, fr, ff, tr, tf); returns 1 when the
// side to move is in check (only tested without FlagIgnoreCheck).
template <class Sink>
int GenerateLegal(BoardSquares& b, RuleFlags flags, int epFile, Sink& sink) {
    const bool white = flags & FlagWhiteToMove;
    const bool checks = !(flags & FlagIgnoreCheck);
    KingSafety ks;
    ks.white = white;
    if (checks) ks = AssessKing(b, white);
    ForEachPseudoMove(b, flags, epFile, [&](MoveKind kind, int fr, int ff, int tr, int tf) {
        if (!sink.Wants(fr, ff, tr, tf)) return;
        if (checks && !LeavesKingSafe(b, ks, kind, fr, ff, tr, tf)) return;
        if ((flags & FlagAtomic) && AtomicForbids(b, white, kind, fr, ff, tr, tf)) return;
        sink.Take(b, flags, kind, fr, ff, tr, tf);
    });
    if (checks && ks.checkers) return 1;
    GenerateCastling(b, flags, ks, sink);
    return 0;
}

}  // namespace pavlor::movegen

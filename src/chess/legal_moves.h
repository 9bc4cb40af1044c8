// The legality filter over the pseudo-legal generator, and castling. The filter gives the same
// answers as playing each move tentatively and counting the opponent's moves onto the own king,
// but mostly decides from pins found once per position.
#pragma once

#include <cstdint>
#include <cstring>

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

// The first of the squares scanning file by file, each file from rank 1 up.
inline bool FirstByFile(uint64_t squares, int& r, int& f) {
    constexpr uint64_t kFileA = 0x0101010101010101ULL;
    for (f = 0; f < 8; ++f) {
        const uint64_t file = squares & (kFileA << f);
        if (file) {
            r = __builtin_ctzll(file) >> 3;
            return true;
        }
    }
    return false;
}

inline bool FindFirstKing(const BoardSquares& b, PieceCode king, int& kr, int& kf) {
    return FirstByFile(SquaresHolding(b, king), kr, kf);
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

// Makes the move tentatively, asks `onSquare` about the single own king's square (or
// `onFirstKing` when kings are many or one is taken), and takes the move back.
template <typename OnSquare, typename OnFirstKing>
[[gnu::always_inline]] inline auto AskAfterMove(BoardSquares& b, const KingSafety& ks, int fr,
                                                int ff, int tr, int tf, bool epCapture,
                                                OnSquare onSquare, OnFirstKing onFirstKing) {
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
    decltype(onFirstKing()) answer;
    if (ks.kingCount == 1 && target != king && taken != king)
        answer = moving == king ? onSquare(tr, tf) : onSquare(ks.kingRank, ks.kingFile);
    else
        answer = onFirstKing();
    b[fr][ff] = moving;
    b[tr][tf] = target;
    if (epCapture) b[fr][tf] = taken;
    return answer;
}

// The attack count on the own king after the move is made tentatively (the general form).
inline int AttacksAfterMove(BoardSquares& b, const KingSafety& ks, int fr, int ff, int tr, int tf,
                            bool epCapture) {
    return AskAfterMove(
        b, ks, fr, ff, tr, tf, epCapture,
        [&](int r, int f) { return CountAttackers(b, r, f, !ks.white); },
        [&] { return AttacksOnFirstKing(b, ks.white); });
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

// For each direction and square, the squares beyond it to the board's edge. Directions 0-3 go
// to higher square numbers (north, east, north-east, north-west), 4-7 to lower ones.
struct RayMasks {
    uint64_t ray[8][64];
};

constexpr RayMasks MakeRayMasks() {
    constexpr int kRankStep[8] = {1, 0, 1, 1, -1, 0, -1, -1};
    constexpr int kFileStep[8] = {0, 1, 1, -1, 0, -1, -1, 1};
    RayMasks masks{};
    for (int d = 0; d < 8; ++d)
        for (int square = 0; square < 64; ++square)
            for (int r = square / 8 + kRankStep[d], f = square % 8 + kFileStep[d]; OnBoard(r, f);
                 r += kRankStep[d], f += kFileStep[d])
                masks.ray[d][square] |= uint64_t{1} << (r * 8 + f);
    return masks;
}

inline constexpr RayMasks kRayMasks = MakeRayMasks();

// The squares a knight or a king reaches from each square, and those from which a pawn of each
// colour (index 1: White) takes on it.
struct StepMasks {
    uint64_t knight[64], king[64], pawnFrom[2][64];
};

constexpr StepMasks MakeStepMasks() {
    StepMasks masks{};
    for (int square = 0; square < 64; ++square) {
        const int r = square / 8, f = square % 8;
        for (const Step& s : kKnightSteps)
            if (OnBoard(r + s.rank, f + s.file))
                masks.knight[square] |= uint64_t{1} << ((r + s.rank) * 8 + f + s.file);
        for (const Step& s : kKingSteps)
            if (OnBoard(r + s.rank, f + s.file))
                masks.king[square] |= uint64_t{1} << ((r + s.rank) * 8 + f + s.file);
        for (int side = 0; side < 2; ++side)
            for (int df : {-1, 1}) {
                const int pr = side ? r - 1 : r + 1;
                if (OnBoard(pr, f + df))
                    masks.pawnFrom[side][square] |= uint64_t{1} << (pr * 8 + f + df);
            }
    }
    return masks;
}

inline constexpr StepMasks kStepMasks = MakeStepMasks();

// Whether any piece of the side attacks the occupied square [r][f]; CountAttackers() != 0.
// The sliders are found through the first occupied square of each ray.
inline bool Attacked(const BoardSquares& b, int r, int f, bool byWhite) {
    const int base = byWhite ? WhitePawn : BlackPawn;
    const int square = r * 8 + f;
    const PackedSquares packed(b);
    if ((kStepMasks.knight[square] & packed.Holding(base + WhiteKnight)) ||
        (kStepMasks.king[square] & packed.Holding(base + WhiteKing)) ||
        (kStepMasks.pawnFrom[byWhite][square] & packed.Holding(base + WhitePawn)))
        return true;
    const uint64_t occupied = ~packed.Holding(EmptySquare);
    const int queen = base + WhiteQueen, rook = base + WhiteRook, bishop = base + WhiteBishop;
    for (int d = 0; d < 8; ++d) {
        const uint64_t blockers = kRayMasks.ray[d][square] & occupied;
        if (!blockers) continue;
        const int first = d < 4 ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        const int p = b[first >> 3][first & 7];
        const bool line = (0x33 >> d) & 1;
        if (p == queen || p == (line ? rook : bishop)) return true;
    }
    return false;
}

// AttacksAfterMove() != 0.
inline bool AttackedAfterMove(BoardSquares& b, const KingSafety& ks, int fr, int ff, int tr, int tf,
                              bool epCapture) {
    return AskAfterMove(
        b, ks, fr, ff, tr, tf, epCapture,
        [&](int r, int f) { return Attacked(b, r, f, !ks.white); },
        [&] { return AttacksOnFirstKing(b, ks.white) != 0; });
}

// Whether the piece on [fr][ff] is pinned to the single own king.
inline bool Pinned(const BoardSquares& b, const KingSafety& ks, int fr, int ff) {
    const int dr = fr - ks.kingRank, df = ff - ks.kingFile;
    if (dr != 0 && df != 0 && dr != df && dr != -df) return false;
    const int sr = Sign(dr), sf = Sign(df);
    for (int r = ks.kingRank + sr, f = ks.kingFile + sf; r != fr || f != ff; r += sr, f += sf)
        if (b[r][f] != EmptySquare) return false;
    for (int r = fr + sr, f = ff + sf; OnBoard(r, f); r += sr, f += sf) {
        const PieceCode p = b[r][f];
        if (p != EmptySquare) return IsSliderAlong(p, sr != 0 && sf != 0, !ks.white);
    }
    return false;
}

// A move that cannot expose the single, unchecked own king, decided as the pin filter of
// LeavesKingSafe() decides it; false leaves the question to the tentative move.
inline bool QuicklySafe(const BoardSquares& b, const KingSafety& ks, bool ep, int fr, int ff,
                        int tr, int tf) {
    const PieceCode moving = b[fr][ff];
    if (ks.kingCount != 1 || ks.checkers || ep || moving == OwnKing(ks.white) ||
        SameColour(moving, b[tr][tf]))
        return false;
    return !Pinned(b, ks, fr, ff) || StaysOnPinLine(ks, fr, ff, tr, tf);
}

// The own kings only: enough for the general test of a move, without the cost of pins and checks.
inline KingSafety FindKings(const BoardSquares& b, bool white) {
    KingSafety ks;
    ks.white = white;
    const uint64_t kings = SquaresHolding(b, OwnKing(white));
    ks.kingCount = kings == 0 ? 0 : (kings & (kings - 1)) ? 2 : 1;  // 2: more than one
    FirstByFile(kings, ks.kingRank, ks.kingFile);
    return ks;
}

// The own kings, and for a single king whether it is attacked (checkers 1) or not.
inline KingSafety KingsAndCheck(const BoardSquares& b, bool white) {
    KingSafety ks = FindKings(b, white);
    if (ks.kingCount == 1) ks.checkers = Attacked(b, ks.kingRank, ks.kingFile, !white);
    return ks;
}

// The same, remembered for the last two positions: a game being loaded asks about each
// position several times in a row (reading the move, writing its SAN, the check mark).
inline KingSafety KnownKings(const BoardSquares& b, bool white) {
    struct Memo {
        BoardSquares board;
        bool white;
        KingSafety ks;
    };
    thread_local Memo memos[2] = {{{}, true, KingsAndCheck(BoardSquares{}, true)},
                                  {{}, false, KingsAndCheck(BoardSquares{}, false)}};
    thread_local int older = 0;
    for (const Memo& memo : memos)
        if (memo.white == white && std::memcmp(&memo.board, &b, sizeof b) == 0) return memo.ks;
    Memo& memo = memos[older];
    older ^= 1;
    memo.board = b;
    memo.white = white;
    memo.ks = KingsAndCheck(b, white);
    return memo.ks;
}

// The same moves as GenerateLegal for a receiver that asks about a few pieces only: it also has
// From(board, white), the squares whose pieces it asks about, and Done(), which ends the walk
// early, and Target(rank, file), true when every move it wants ends on that square. The king is
// looked at only once a wanted move needs it, and only the moving piece is looked at for a pin.
// When asked, also tells whether the side to move is in check, as GenerateLegal() returns it.
template <class Sink>
void GenerateLegalFrom(BoardSquares& b, RuleFlags flags, int epFile, Sink& sink,
                       bool* inCheck = nullptr) {
    const bool white = flags & FlagWhiteToMove;
    const bool checks = !(flags & FlagIgnoreCheck);
    KingSafety ks;
    ks.white = white;
    bool kingsKnown = false;
    const auto knowKings = [&] {
        if (kingsKnown) return;
        kingsKnown = true;
        ks = KnownKings(b, white);
    };
    const auto checked = [&] {
        knowKings();
        return ks.kingCount == 1
                   ? ks.checkers != 0
                   : ks.kingCount && CountAttackers(b, ks.kingRank, ks.kingFile, !white);
    };
    const uint64_t from = sink.From(b, white);
    const auto take = [&](MoveKind kind, int fr, int ff, int tr, int tf) -> bool {
        if (!sink.Wants(fr, ff, tr, tf)) return false;
        if (checks) {
            knowKings();
            const bool ep = kind == WhiteEnPassant || kind == BlackEnPassant;
            if (ks.kingCount && !QuicklySafe(b, ks, ep, fr, ff, tr, tf) &&
                AttackedAfterMove(b, ks, fr, ff, tr, tf, ep))
                return false;
        }
        if ((flags & FlagAtomic) && AtomicForbids(b, white, kind, fr, ff, tr, tf)) return false;
        sink.Take(b, flags, kind, fr, ff, tr, tf);
        return sink.Done();
    };
    int targetRank, targetFile;
    const bool targeted = sink.Target(targetRank, targetFile);
    const int base = white ? WhitePawn : BlackPawn;
    for (uint64_t squares = from; squares; squares &= squares - 1) {
        const int square = __builtin_ctzll(squares);
        const int r = square >> 3, f = square & 7;
        const int type = b[r][f] - base;
        if (static_cast<unsigned>(type) > WhiteKing) continue;
        if (sink.Done()) break;
        if (targeted)
            EmitPieceMovesTo(b, flags, epFile, r, f, type, white, targetRank, targetFile, take);
        else
            EmitPieceMoves(b, flags, epFile, r, f, type, white, take);
    }
    const bool hSide = flags & (white ? FlagWhiteCastleH : FlagBlackCastleH);
    const bool aSide = flags & (white ? FlagWhiteCastleA : FlagBlackCastleA);
    const int R = white ? 0 : 7;
    const PieceCode king = OwnKing(white);
    if ((hSide || aSide) && !sink.Done() &&
        ((b[R][4] == king && (from & SquareBit(R, 4))) ||
         (b[R][3] == king && (from & SquareBit(R, 3)))) &&
        !(checks && checked()))
        GenerateCastling(b, flags, ks, sink);
    if (inCheck) *inCheck = checks && checked();
}

}  // namespace pavlor::movegen

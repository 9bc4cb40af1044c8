// The pseudo-legal generator and the attack count shared by the rule functions and perft.
// Templates over the receiver so that the hot paths inline; nothing here allocates.
#pragma once

#include <type_traits>

#include "chess/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pavlor::movegen {

constexpr bool OnBoard(int rank, int file) {
    return static_cast<unsigned>(rank) < 8 && static_cast<unsigned>(file) < 8;
}

struct Step {
    int rank, file;
};

// The visit order of a knight's targets is part of the observable behaviour.
inline constexpr Step kKnightSteps[8] = {{-1, -2}, {-2, -1}, {-1, 2}, {-2, 1},
                                         {1, -2},  {2, -1},  {1, 2},  {2, 1}};
inline constexpr Step kDiagonals[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
inline constexpr Step kLines[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
inline constexpr Step kKingSteps[8] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1},
                                       {1, 0}, {-1, 0}, {0, 1},  {0, -1}};

inline bool IsOwn(PieceCode square, bool white) {
    return white ? IsWhitePiece(square) : IsBlackPiece(square);
}

// A receiver that returns true ends the walk over the piece's moves.
template <class Emit>
bool Emitted(Emit& emit, MoveKind kind, int r, int f, int tr, int tf) {
    if constexpr (std::is_same_v<decltype(emit(kind, r, f, tr, tf)), bool>) {
        return emit(kind, r, f, tr, tf);
    } else {
        emit(kind, r, f, tr, tf);
        return false;
    }
}

template <class Emit>
bool EmitPawnTarget(const BoardSquares& b, RuleFlags flags, int epFile, int r, int f, int t,
                    bool white, MoveKind stepKind, Emit& emit) {
    const int ahead = white ? r + 1 : r - 1;
    const bool canStep = white ? r < 7 : r > 0;
    if (canStep && ((flags & FlagPawnTries) || IsOwn(b[ahead][t], !white)) &&
        Emitted(emit, stepKind, r, f, ahead, t))
        return true;
    const int epRank = white ? 4 : 3;
    return r == epRank && (epFile == t || epFile == EpAnyFile) &&
           b[r][t] == (white ? BlackPawn : WhitePawn) && b[ahead][t] == EmptySquare &&
           Emitted(emit, white ? WhiteEnPassant : BlackEnPassant, r, f, ahead, t);
}

template <class Emit>
void EmitPawnMoves(const BoardSquares& b, RuleFlags flags, int epFile, int r, int f, bool white,
                   Emit& emit) {
    const int dir = white ? 1 : -1;
    const int lastStepFrom = white ? 6 : 1;
    const MoveKind stepKind =
        r == lastStepFrom ? (white ? WhitePromotesQueen : BlackPromotesQueen) : PlainMove;
    const bool canStep = white ? r < 7 : r > 0;
    if (canStep && b[r + dir][f] == EmptySquare && Emitted(emit, stepKind, r, f, r + dir, f))
        return;
    const int home = white ? 1 : 6;
    if (r == home && b[r + dir][f] == EmptySquare && b[r + 2 * dir][f] == EmptySquare &&
        Emitted(emit, PlainMove, r, f, r + 2 * dir, f))
        return;
    if (f > 0 && EmitPawnTarget(b, flags, epFile, r, f, f - 1, white, stepKind, emit)) return;
    if (f < 7) EmitPawnTarget(b, flags, epFile, r, f, f + 1, white, stepKind, emit);
}

template <class Emit>
void EmitSteps(const BoardSquares& b, int r, int f, bool white, const Step (&steps)[8],
               Emit& emit) {
    for (const Step& s : steps) {
        const int tr = r + s.rank, tf = f + s.file;
        if (OnBoard(tr, tf) && !IsOwn(b[tr][tf], white) && Emitted(emit, PlainMove, r, f, tr, tf))
            return;
    }
}

template <class Emit, int N>
void EmitRays(const BoardSquares& b, int r, int f, bool white, const Step (&rays)[N], Emit& emit) {
    for (const Step& s : rays) {
        for (int tr = r + s.rank, tf = f + s.file; OnBoard(tr, tf); tr += s.rank, tf += s.file) {
            const PieceCode target = b[tr][tf];
            if (IsOwn(target, white)) break;
            if (Emitted(emit, PlainMove, r, f, tr, tf)) return;
            if (target != EmptySquare) break;
        }
    }
}

template <class Emit>
void EmitPieceMoves(const BoardSquares& b, RuleFlags flags, int epFile, int r, int f, int type,
                    bool white, Emit& emit) {
    switch (type) {
        case WhitePawn:
            EmitPawnMoves(b, flags, epFile, r, f, white, emit);
            break;
        case WhiteKnight:
            EmitSteps(b, r, f, white, kKnightSteps, emit);
            break;
        case WhiteBishop:
            EmitRays(b, r, f, white, kDiagonals, emit);
            break;
        case WhiteRook:
            EmitRays(b, r, f, white, kLines, emit);
            break;
        case WhiteQueen:
            EmitRays(b, r, f, white, kKingSteps, emit);
            break;
        default:
            EmitSteps(b, r, f, white, kKingSteps, emit);
            break;
    }
}

// The moves of one piece that end on [tr][tf], the same and in the same order as
// EmitPieceMoves gives them: a piece other than a pawn has at most one.
template <class Emit>
void EmitPieceMovesTo(const BoardSquares& b, RuleFlags flags, int epFile, int r, int f, int type,
                      bool white, int tr, int tf, Emit& emit) {
    if (type == WhitePawn) {
        EmitPawnMoves(b, flags, epFile, r, f, white, emit);
        return;
    }
    if (!OnBoard(tr, tf) || IsOwn(b[tr][tf], white)) return;
    const int dr = tr - r, df = tf - f;
    const int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
    if (type == WhiteKnight) {
        if (adr * adf == 2) emit(PlainMove, r, f, tr, tf);
        return;
    }
    if (type == WhiteKing) {
        if ((adr | adf) == 1) emit(PlainMove, r, f, tr, tf);
        return;
    }
    const bool line = (adr == 0) != (adf == 0);
    const bool diagonal = adr == adf && adr != 0;
    if (!(type == WhiteQueen ? line || diagonal : type == WhiteRook ? line : diagonal)) return;
    const int sr = (dr > 0) - (dr < 0), sf = (df > 0) - (df < 0);
    for (int pr = r + sr, pf = f + sf; pr != tr || pf != tf; pr += sr, pf += sf)
        if (b[pr][pf] != EmptySquare) return;
    emit(PlainMove, r, f, tr, tf);
}

// Bit rank * 8 + file set for every square holding a piece code from `low` to `high`.
inline uint64_t SquaresInRange(const BoardSquares& b, int low, int high) {
    static_assert(sizeof(BoardSquares) == 64 * sizeof(PieceCode), "squares are contiguous");
#if defined(__SSE2__)
    // Sixteen squares at a time, narrowed to bytes; a code outside the byte range saturates to
    // one that matches no piece.
    const auto* words = reinterpret_cast<const __m128i*>(b.data());
    const __m128i below = _mm_set1_epi8(static_cast<char>(low - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(high + 1));
    uint64_t squares = 0;
    for (int chunk = 0; chunk < 4; ++chunk) {
        const __m128i* w = words + chunk * 4;
        const __m128i bytes =
            _mm_packs_epi16(_mm_packs_epi32(_mm_loadu_si128(w), _mm_loadu_si128(w + 1)),
                            _mm_packs_epi32(_mm_loadu_si128(w + 2), _mm_loadu_si128(w + 3)));
        const __m128i inside =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmplt_epi8(bytes, above));
        squares |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(inside)))
                   << (chunk * 16);
    }
    return squares;
#else
    uint64_t squares = 0;
    for (int i = 0; i < 64; ++i) {
        const int code = b[i >> 3][i & 7];
        squares |= uint64_t{code >= low && code <= high} << i;
    }
    return squares;
#endif
}

#if defined(__SSE2__)
// The 64 codes saturated to a byte each, sixteen squares a chunk.
inline void PackBoard(const BoardSquares& b, __m128i (&chunks)[4]) {
    const auto* words = reinterpret_cast<const __m128i*>(b.data());
    for (int chunk = 0; chunk < 4; ++chunk) {
        const __m128i* w = words + chunk * 4;
        chunks[chunk] =
            _mm_packs_epi16(_mm_packs_epi32(_mm_loadu_si128(w), _mm_loadu_si128(w + 1)),
                            _mm_packs_epi32(_mm_loadu_si128(w + 2), _mm_loadu_si128(w + 3)));
    }
}
#endif

// The board narrowed to a byte a square, to find several pieces' squares from one read.
struct PackedSquares {
#if defined(__SSE2__)
    __m128i chunks[4];
    explicit PackedSquares(const BoardSquares& b) {
        PackBoard(b, chunks);
    }
    uint64_t Holding(int code) const {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(code));
        uint64_t squares = 0;
        for (int chunk = 0; chunk < 4; ++chunk)
            squares |= static_cast<uint64_t>(static_cast<uint16_t>(
                           _mm_movemask_epi8(_mm_cmpeq_epi8(chunks[chunk], wanted))))
                       << (chunk * 16);
        return squares;
    }
#else
    const BoardSquares& board;
    explicit PackedSquares(const BoardSquares& b) : board(b) {}
    uint64_t Holding(int code) const {
        return SquaresInRange(board, code, code);
    }
#endif
};

inline uint64_t SquaresHolding(const BoardSquares& b, PieceCode piece) {
    return SquaresInRange(b, piece, piece);
}

inline uint64_t SquaresOfSide(const BoardSquares& b, bool white) {
    const int base = white ? WhitePawn : BlackPawn;
    return SquaresInRange(b, base, base + WhiteKing);
}

// The pseudo-legal moves of the side to move from the given squares (bit rank * 8 + file),
// squares in rank-then-file order; `stop()` is asked before each piece. Squares without a piece
// of the side to move have no moves.
template <class Stop, class Emit>
void ForEachPseudoMoveIn(const BoardSquares& b, RuleFlags flags, int epFile, uint64_t squares,
                         Stop&& stop, Emit&& emit) {
    const bool white = flags & FlagWhiteToMove;
    const int base = white ? WhitePawn : BlackPawn;
    for (; squares; squares &= squares - 1) {
        const int square = __builtin_ctzll(squares);
        const int r = square >> 3, f = square & 7;
        const int type = b[r][f] - base;
        if (static_cast<unsigned>(type) > WhiteKing) continue;
        if (stop()) return;
        EmitPieceMoves(b, flags, epFile, r, f, type, white, emit);
    }
}

// Calls emit(kind, fromRank, fromFile, toRank, toFile) for every pseudo-legal move of the side
// to move, castling excluded, squares in rank-then-file order.
template <class Emit>
void ForEachPseudoMove(const BoardSquares& b, RuleFlags flags, int epFile, Emit&& emit) {
    const bool white = flags & FlagWhiteToMove;
    const int base = white ? WhitePawn : BlackPawn;
    for (int r = 0; r < 8; ++r) {
        for (int f = 0; f < 8; ++f) {
            const int type = b[r][f] - base;
            if (static_cast<unsigned>(type) > WhiteKing) continue;
            EmitPieceMoves(b, flags, epFile, r, f, type, white, emit);
        }
    }
}

inline int CountStepAttackers(const BoardSquares& b, int r, int f, const Step (&steps)[8],
                              PieceCode attacker) {
    int count = 0;
    for (const Step& s : steps) {
        const int ar = r + s.rank, af = f + s.file;
        count += OnBoard(ar, af) && b[ar][af] == attacker;
    }
    return count;
}

inline int CountRayAttackers(const BoardSquares& b, int r, int f, const Step (&rays)[4],
                             PieceCode slider, PieceCode queen) {
    int count = 0;
    for (const Step& s : rays) {
        for (int ar = r + s.rank, af = f + s.file; OnBoard(ar, af); ar += s.rank, af += s.file) {
            const PieceCode p = b[ar][af];
            if (p == EmptySquare) continue;
            count += p == slider || p == queen;
            break;
        }
    }
    return count;
}

// How many of the given side's pseudo-legal moves reach the occupied square [r][f]. Each
// attacking piece has exactly one such move, so counting attackers gives the same number.
inline int CountAttackers(const BoardSquares& b, int r, int f, bool byWhite) {
    const int base = byWhite ? WhitePawn : BlackPawn;
    const auto piece = [base](int type) { return static_cast<PieceCode>(base + type); };
    int count = 0;
    const int pawnRank = byWhite ? r - 1 : r + 1;
    if (static_cast<unsigned>(pawnRank) < 8) {
        if (f > 0) count += b[pawnRank][f - 1] == piece(WhitePawn);
        if (f < 7) count += b[pawnRank][f + 1] == piece(WhitePawn);
    }
    count += CountStepAttackers(b, r, f, kKnightSteps, piece(WhiteKnight));
    count += CountStepAttackers(b, r, f, kKingSteps, piece(WhiteKing));
    count += CountRayAttackers(b, r, f, kLines, piece(WhiteRook), piece(WhiteQueen));
    count += CountRayAttackers(b, r, f, kDiagonals, piece(WhiteBishop), piece(WhiteQueen));
    return count;
}

}  // namespace pavlor::movegen

// The rule questions answered from sets of squares for the usual board: every square holds a
// known code, the side to move has one king, and neither atomic captures, pawn tries nor
// ignored checks apply. Each answer is the one the walks of legal_moves.h give; where a question
// falls outside what is done here the caller asks those walks instead.
#pragma once

#include <cstdint>

#include "chess/legal_moves.h"

namespace pavlor::movegen {

inline constexpr uint64_t kFileASquares = 0x0101010101010101ULL;

inline uint64_t Bit(int square) {
    return uint64_t{1} << square;
}

// For each square the squares on its lines (rank and file) and on its diagonals, and for each
// pair of squares the direction of kRayMasks from the first to the second, or -1.
struct LineMasks {
    uint64_t lines[64], diagonals[64];
    int8_t direction[64][64];
};

constexpr LineMasks MakeLineMasks() {
    LineMasks masks{};
    for (int from = 0; from < 64; ++from) {
        for (int to = 0; to < 64; ++to) masks.direction[from][to] = -1;
        for (int d = 0; d < 8; ++d) {
            const uint64_t ray = kRayMasks.ray[d][from];
            ((0x33 >> d) & 1 ? masks.lines : masks.diagonals)[from] |= ray;
            for (int to = 0; to < 64; ++to)
                if (ray >> to & 1) masks.direction[from][to] = static_cast<int8_t>(d);
        }
    }
    return masks;
}

inline constexpr LineMasks kLineMasks = MakeLineMasks();

// The squares strictly between two squares on one line or diagonal.
inline uint64_t Between(int from, int to) {
    const int d = kLineMasks.direction[from][to];
    return kRayMasks.ray[d][from] & ~kRayMasks.ray[d][to] & ~Bit(to);
}

// The opponent's pieces as the attack test needs them.
struct EnemySets {
    uint64_t pawns, knights, kings, lines, diagonals;  // lines: rooks and queens
    EnemySets Without(uint64_t squares) const {
        const uint64_t keep = ~squares;
        return {pawns & keep, knights & keep, kings & keep, lines & keep, diagonals & keep};
    }
    // The sliders that would reach the square over an empty board.
    uint64_t SlidersAimingAt(int square) const {
        return (kLineMasks.lines[square] & lines) | (kLineMasks.diagonals[square] & diagonals);
    }
    uint64_t SteppersOn(int square, bool byWhite) const {
        return (kStepMasks.knight[square] & knights) | (kStepMasks.king[square] & kings) |
               (kStepMasks.pawnFrom[byWhite][square] & pawns);
    }
};

// Attacked() over the sets: byWhite tells the attacking side. A slider attacks when nothing
// stands between it and the square, as the first occupied square of the ray is then its own.
inline bool AttackedIn(int square, uint64_t occupied, const EnemySets& e, bool byWhite) {
    if (e.SteppersOn(square, byWhite)) return true;
    for (uint64_t sliders = e.SlidersAimingAt(square); sliders; sliders &= sliders - 1)
        if (!(Between(square, __builtin_ctzll(sliders)) & occupied)) return true;
    return false;
}

// The board as four sets of squares, one for each bit of the codes. When every code is a piece
// or the empty square (`usual`), they tell the board exactly.
struct CodePlanes {
    uint64_t bit[4] = {};
    bool usual = false;
    uint64_t Holding(int code) const {
        uint64_t squares = ~uint64_t{0};
        for (int i = 0; i < 4; ++i) squares &= (code >> i & 1) ? bit[i] : ~bit[i];
        return squares;
    }
};

static_assert(sizeof(BoardSquares) == 64 * sizeof(PieceCode), "squares are contiguous");
static_assert(EmptySquare == 12, "the codes fit in four bits");

// The board narrowed to a byte a square: equal keys of usual boards are equal boards.
struct BoardKey {
#if defined(__SSE2__)
    __m128i chunks[4] = {};
    BoardKey() = default;
    explicit BoardKey(const BoardSquares& b) {
        PackBoard(b, chunks);
    }
    bool operator==(const BoardKey& o) const {
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(chunks[0], o.chunks[0]),
                                                         _mm_cmpeq_epi8(chunks[1], o.chunks[1])),
                                           _mm_and_si128(_mm_cmpeq_epi8(chunks[2], o.chunks[2]),
                                                         _mm_cmpeq_epi8(chunks[3], o.chunks[3])));
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
    // A code outside the byte range saturates to one above 12; a shift brings each bit to the
    // top of its byte, where the mask reads it.
    CodePlanes Planes() const {
        CodePlanes planes;
        __m128i above = _mm_setzero_si128();
        const auto top = [](__m128i v) {
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v)));
        };
        for (int chunk = 0; chunk < 4; ++chunk) {
            const __m128i bytes = chunks[chunk];
            above = _mm_or_si128(above, _mm_subs_epu8(bytes, _mm_set1_epi8(EmptySquare)));
            const int shift = chunk * 16;
            planes.bit[0] |= top(_mm_slli_epi16(bytes, 7)) << shift;
            planes.bit[1] |= top(_mm_slli_epi16(bytes, 6)) << shift;
            planes.bit[2] |= top(_mm_slli_epi16(bytes, 5)) << shift;
            planes.bit[3] |= top(_mm_slli_epi16(bytes, 4)) << shift;
        }
        planes.usual = _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) == 0xFFFF;
        return planes;
    }
#else
    CodePlanes planes;
    BoardKey() = default;
    explicit BoardKey(const BoardSquares& b) {
        planes.usual = true;
        for (int i = 0; i < 64; ++i) {
            const int code = b[i >> 3][i & 7];
            if (code < WhitePawn || code > EmptySquare) planes.usual = false;
            for (int k = 0; k < 4; ++k) planes.bit[k] |= uint64_t{(code >> k & 1) != 0} << i;
        }
    }
    bool operator==(const BoardKey& o) const {
        for (int k = 0; k < 4; ++k)
            if (planes.bit[k] != o.planes.bit[k]) return false;
        return true;
    }
    CodePlanes Planes() const {
        return planes;
    }
#endif
};

struct SquareSets {
    const BoardSquares* board = nullptr;
    CodePlanes planes;
    bool white = true;
    int king = 0;  // the square (rank * 8 + file) of the side's one king
    bool checked = false;
    uint64_t occupied = 0, own = 0;
    uint64_t pinned = 0;
    EnemySets enemy{};

    PieceCode At(int square) const { return (*board)[square >> 3][square & 7]; }

    // Whether the own king is safe once the piece on `from` stands on `to`; `taken` is the
    // square of a pawn taken en passant, or -1.
    bool SafeAfter(int from, int to, int taken) const {
        const uint64_t gone = Bit(to) | (taken >= 0 ? Bit(taken) : 0);
        const uint64_t after = ((occupied & ~Bit(from)) & ~gone) | Bit(to);
        const int kingAfter = from == king ? to : king;
        return !AttackedIn(kingAfter, after, enemy.Without(gone), !white);
    }

    // LeavesKingSafe() for a pseudo-legal move onto a square not of the own side.
    bool Legal(MoveKind kind, int from, int to) const {
        const bool ep = kind == WhiteEnPassant || kind == BlackEnPassant;
        if (!checked && !ep && from != king && !(pinned & Bit(from))) return true;
        return SafeAfter(from, to, ep ? (from & ~7) | (to & 7) : -1);
    }
};

// Fills the sets from usual planes; false without exactly one own king.
inline bool ReadSquareSets(const CodePlanes& p, bool white, SquareSets& s) {
    const int base = white ? WhitePawn : BlackPawn;
    const int other = white ? BlackPawn : WhitePawn;
    const uint64_t kings = p.Holding(base + WhiteKing);
    if (kings == 0 || (kings & (kings - 1))) return false;
    s.planes = p;
    s.white = white;
    s.king = __builtin_ctzll(kings);
    s.occupied = ~(p.bit[3] & p.bit[2]);                              // only 12 has both
    const uint64_t whitePieces = ~p.bit[3] & ~(p.bit[2] & p.bit[1]);  // codes 0 to 5
    s.own = white ? whitePieces : s.occupied & ~whitePieces;
    const uint64_t queens = p.Holding(other + WhiteQueen);
    s.enemy = {p.Holding(other + WhitePawn), p.Holding(other + WhiteKnight),
               p.Holding(other + WhiteKing), p.Holding(other + WhiteRook) | queens,
               p.Holding(other + WhiteBishop) | queens};
    // A slider with nothing between it and the king checks; with one own piece between, pins it.
    bool checked = s.enemy.SteppersOn(s.king, !white) != 0;
    uint64_t pinned = 0;
    for (uint64_t sliders = s.enemy.SlidersAimingAt(s.king); sliders; sliders &= sliders - 1) {
        const uint64_t between = Between(s.king, __builtin_ctzll(sliders)) & s.occupied;
        if (!between)
            checked = true;
        else if (!(between & (between - 1)))
            pinned |= between & s.own;
    }
    s.checked = checked;
    s.pinned = pinned;
    return true;
}

// The sets of the board for the side to move, remembered for the last two boards asked about:
// a game being loaded asks about each position several times in a row (reading the move,
// writing its SAN, the check mark). Null when the board or the flags are not the usual ones.
inline const SquareSets* KnownSquareSets(const BoardSquares& b, RuleFlags flags) {
    if (flags & (FlagIgnoreCheck | FlagAtomic | FlagPawnTries)) return nullptr;
    struct Memo {
        BoardKey key;
        bool filled = false;  // a usual board
        bool white = false;
        bool oneKing = false;
        SquareSets sets;
    };
    thread_local Memo memos[2];
    thread_local int newest = 0;
    const BoardKey key(b);
    const bool white = flags & FlagWhiteToMove;
    for (int k : {newest, newest ^ 1}) {
        Memo& memo = memos[k];
        if (memo.filled && memo.white == white && memo.key == key) {
            memo.sets.board = &b;
            return memo.oneKing ? &memo.sets : nullptr;
        }
    }
    const CodePlanes planes = key.Planes();
    if (!planes.usual) return nullptr;
    newest ^= 1;
    Memo& memo = memos[newest];
    memo.key = key;
    memo.filled = true;
    memo.white = white;
    memo.sets.board = &b;
    memo.oneKing = ReadSquareSets(planes, white, memo.sets);
    return memo.oneKing ? &memo.sets : nullptr;
}

// The kind EmitPawnMoves() gives the pawn's move from `from` to `to`, or ImpossibleMove.
inline MoveKind PawnMoveKind(const SquareSets& s, int epFile, int from, int to) {
    const BoardSquares& b = *s.board;
    const bool white = s.white;
    const int r = from >> 3, f = from & 7, tr = to >> 3, tf = to & 7;
    const int dir = white ? 1 : -1;
    const bool canStep = white ? r < 7 : r > 0;
    if (!canStep || tr != r + dir) {
        const int home = white ? 1 : 6;
        if (r == home && tf == f && tr == r + 2 * dir && b[r + dir][f] == EmptySquare &&
            b[tr][f] == EmptySquare)
            return PlainMove;
        return ImpossibleMove;
    }
    const MoveKind stepKind =
        r == (white ? 6 : 1) ? (white ? WhitePromotesQueen : BlackPromotesQueen) : PlainMove;
    if (tf == f) return b[tr][f] == EmptySquare ? stepKind : ImpossibleMove;
    if (tf != f - 1 && tf != f + 1) return ImpossibleMove;
    if (IsOwn(b[tr][tf], !white)) return stepKind;
    if (r == (white ? 4 : 3) && (epFile == tf || epFile == EpAnyFile) &&
        b[r][tf] == (white ? BlackPawn : WhitePawn) && b[tr][tf] == EmptySquare)
        return white ? WhiteEnPassant : BlackEnPassant;
    return ImpossibleMove;
}

// Whether a piece of the type (a White code) on `from` reaches `to` as EmitPieceMovesTo() finds
// it; pawns aside.
inline bool PieceReaches(const SquareSets& s, int type, int from, int to) {
    if (s.own >> to & 1) return false;
    const int dr = (to >> 3) - (from >> 3), df = (to & 7) - (from & 7);
    const int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
    if (type == WhiteKnight) return adr * adf == 2;
    if (type == WhiteKing) return (adr | adf) == 1;
    const bool line = (adr == 0) != (adf == 0);
    const bool diagonal = adr == adf && adr != 0;
    if (!(type == WhiteQueen ? line || diagonal : type == WhiteRook ? line : diagonal))
        return false;
    return !(Between(from, to) & s.occupied);
}

// The kind of the pseudo-legal move, or ImpossibleMove; castling is not asked about here.
inline MoveKind PseudoMoveKind(const SquareSets& s, int epFile, int from, int to) {
    const int type = s.At(from) - (s.white ? WhitePawn : BlackPawn);
    if (type == WhitePawn) return PawnMoveKind(s, epFile, from, to);
    return PieceReaches(s, type, from, to) ? PlainMove : ImpossibleMove;
}

// The squares a piece other than the king may move to against the check: the checker's and
// those between it and the king; none against two checkers.
inline uint64_t CheckBlockingSquares(const SquareSets& s) {
    const EnemySets& e = s.enemy;
    uint64_t squares = e.SteppersOn(s.king, !s.white);
    int checkers = squares ? 1 + ((squares & (squares - 1)) != 0) : 0;
    for (uint64_t sliders = e.SlidersAimingAt(s.king); sliders; sliders &= sliders - 1) {
        const int slider = __builtin_ctzll(sliders);
        const uint64_t between = Between(s.king, slider);
        if (between & s.occupied) continue;
        ++checkers;
        squares |= between | Bit(slider);
    }
    return checkers == 1 ? squares : 0;
}

// Against a check: a pawn move (en passant too) or a move onto a blocking square.
inline bool QuickEvasionExists(const SquareSets& s, int epFile) {
    const int base = s.white ? WhitePawn : BlackPawn;
    const uint64_t blocking = CheckBlockingSquares(s);
    for (uint64_t pieces = s.own & ~Bit(s.king); pieces; pieces &= pieces - 1) {
        const int from = __builtin_ctzll(pieces);
        uint64_t targets = blocking;
        if (s.At(from) == base + WhitePawn) {
            const int ahead = from + (s.white ? 8 : -8);
            if (ahead < 0 || ahead > 63) continue;
            targets = kStepMasks.king[from] & (uint64_t{0xFF} << (ahead & 56));
            if ((from >> 3) == (s.white ? 1 : 6)) targets |= Bit(ahead + ahead - from);
        }
        for (; targets; targets &= targets - 1) {
            const int to = __builtin_ctzll(targets);
            const MoveKind kind = PseudoMoveKind(s, epFile, from, to);
            if (kind != ImpossibleMove && s.Legal(kind, from, to)) return true;
        }
    }
    return false;
}

// Whether an unpinned piece other than the king has a move, while not in check: each is legal.
inline bool FreePieceCanMove(const SquareSets& s) {
    const CodePlanes& p = s.planes;
    const int base = s.white ? WhitePawn : BlackPawn;
    const uint64_t free = ~s.own;
    const uint64_t loose = ~s.pinned;
    const uint64_t pawns = p.Holding(base + WhitePawn) & loose;
    const uint64_t empty = ~s.occupied;
    const uint64_t enemy = s.occupied & ~s.own;
    constexpr uint64_t kFileH = kFileASquares << 7;
    if (s.white) {
        if (((pawns << 8) & empty) || (((pawns & ~kFileASquares) << 7) & enemy) ||
            (((pawns & ~kFileH) << 9) & enemy))
            return true;
    } else {
        if (((pawns >> 8) & empty) || (((pawns & ~kFileH) >> 7) & enemy) ||
            (((pawns & ~kFileASquares) >> 9) & enemy))
            return true;
    }
    for (uint64_t n = p.Holding(base + WhiteKnight) & loose; n; n &= n - 1)
        if (kStepMasks.knight[__builtin_ctzll(n)] & free) return true;
    const uint64_t queens = p.Holding(base + WhiteQueen);
    const uint64_t lines = (p.Holding(base + WhiteRook) | queens) & loose;
    const uint64_t diagonals = (p.Holding(base + WhiteBishop) | queens) & loose;
    for (uint64_t sliders = lines | diagonals; sliders; sliders &= sliders - 1) {
        const int square = __builtin_ctzll(sliders);
        const uint64_t straight =
            (kFileASquares << (square & 7)) | (uint64_t{0xFF} << (square & 56));
        uint64_t near = 0;
        if (lines >> square & 1) near |= straight;
        if (diagonals >> square & 1) near |= ~straight;
        if (kStepMasks.king[square] & near & free) return true;
    }
    return false;
}

// Whether some legal move is found quickly: out of check the moves of unpinned pieces, king
// moves, and against a check the other moves that can meet it. False says nothing.
inline bool QuickLegalMoveExists(const SquareSets& s, int epFile) {
    if (!s.checked && FreePieceCanMove(s)) return true;
    for (uint64_t targets = kStepMasks.king[s.king] & ~s.own; targets; targets &= targets - 1)
        if (s.SafeAfter(s.king, __builtin_ctzll(targets), -1)) return true;
    return s.checked && QuickEvasionExists(s, epFile);
}

}  // namespace pavlor::movegen

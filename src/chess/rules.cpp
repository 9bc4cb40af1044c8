/*
 * Answers questions about moves by giving small receivers, the sinks, to the shared legal-move
 * generator and reading what their Take methods recorded. Classifying, resolving and SAN writing
 * first try the square sets known for the board and use the general walk when there are none or
 * the quick path declines. Where a move fails, SAN and resolving ask again with check ignored, to
 * tell a move that merely leaves the king in check from one that cannot be made. Playing a move is
 * separate and does not ask whether it is legal.
 */
#include "chess/rules.h"

#include <cstring>

#include "chess/legal_moves.h"
#include "chess/square_sets.h"
#include "chess/text_helpers.h"

namespace pavlor {

using movegen::OnBoard;

namespace {

// A promotion arrives from the generator with the queen kind whatever piece will be chosen.
// Callers holding a promotion letter use this test before replacing that kind with the letter's
// own.
bool IsGenericPromotion(MoveKind kind) {
    return kind == WhitePromotesQueen || kind == BlackPromotesQueen;
}

// Relies on the piece codes running without a gap from WhitePawn up to EmptySquare, which comes
// after the last piece.
bool IsValidPiece(int piece) {
    return piece >= WhitePawn && piece < EmptySquare;
}

bool IsPawn(PieceCode p) {
    return p == WhitePawn || p == BlackPawn;
}

// Both 0 and 'x' mean that no promotion piece was given; after this call the rest of the code has
// just 0 to test for.
char NoPromotion(char letter) {
    return letter == 'x' ? 0 : letter;
}

// Adapts a caller's visitor to the generator's receiver interface.
struct VisitorSink {
    MoveVisitor visitor;
    void* closure;
    bool Wants(int, int, int, int) const { return true; }
    void Take(BoardSquares& b, RuleFlags flags, MoveKind kind, int fr, int ff, int tr, int tf) {
        visitor(b, flags, kind, fr, ff, tr, tf, closure);
    }
};

// Asks about one exact move. The result stays IllegalMove unless Take is called, and a later Take
// overwrites an earlier one, so when a move is offered under two kinds the last kind stands.
struct ClassifySink {
    int fr, ff, tr, tf;
    MoveKind result = IllegalMove;
    uint64_t From(const BoardSquares&, bool) const { return movegen::SquareBit(fr, ff); }
    bool Target(int& r, int& f) const { return r = tr, f = tf, true; }
    bool Done() const { return false; }
    bool Wants(int r1, int f1, int r2, int f2) const {
        return r1 == fr && f1 == ff && r2 == tr && f2 == tf;
    }
    void Take(BoardSquares&, RuleFlags, MoveKind kind, int, int, int, int) { result = kind; }
};

// Stops at the first legal move.
struct AnyMoveSink {
    bool found = false;
    static uint64_t From(const BoardSquares& b, bool white) {
        return movegen::SquaresOfSide(b, white);
    }
    // There is no single target square to aim at, so the arguments are left unset and the caller
    // must not read them.
    static bool Target(int&, int&) { return false; }
    bool Done() const { return found; }
    bool Wants(int, int, int, int) const { return !found; }
    void Take(BoardSquares&, RuleFlags, MoveKind, int, int, int, int) { found = true; }
};

// Matches moves against a partly filled query, in which -1 for a coordinate and EmptySquare for
// the piece mean "any". Take writes straight into the query, so after a walk the found fields
// describe the last match while `count` tells how many different moves matched.
struct ResolveSink {
    MoveQuery& query;
    const BoardSquares& board;
    int lastFromRank = -1, lastFromFile = -1, lastToRank = -1, lastToFile = -1;
    static bool Fits(int wanted, int actual) { return wanted == -1 || wanted == actual; }
    // Builds the set of possible starting squares, with bit rank * 8 + file for a square. For
    // example fromRank 1 keeps bits 8 to 15, and fromFile 4 keeps bits 4, 12 and so on up to 60. A
    // rank or file off the board gives the empty set, which also avoids shifting by an invalid
    // amount.
    uint64_t From(const BoardSquares& b, bool white) const {
        uint64_t squares = query.piece == EmptySquare ? movegen::SquaresOfSide(b, white)
                                                      : movegen::SquaresHolding(b, query.piece);
        if (query.fromRank != -1)
            squares &= OnBoard(query.fromRank, 0) ? 0xFFULL << (query.fromRank * 8) : 0;
        if (query.fromFile != -1)
            squares &= OnBoard(0, query.fromFile) ? 0x0101010101010101ULL << query.fromFile : 0;
        return squares;
    }
    // Both coordinates are written in any case, but they name a square only when the result is
    // true; with a rank or file alone given, Wants does the filtering.
    bool Target(int& r, int& f) const {
        r = query.toRank, f = query.toFile;
        return r != -1 && f != -1;
    }
    bool Done() const { return false; }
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
        // Compares with the previous move alone, so this counts correctly as long as both kinds of
        // one move arrive one after the other.
        if (!repeat) ++query.count;
        lastFromRank = fr, lastFromFile = ff, lastToRank = tr, lastToFile = tf;
        query.kind = kind;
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
    // Rivals are sorted by what they share with the moving piece: its rank, its file or neither.
    // PieceSan tests these for zero and does not use their size.
    int sameRank = 0, sameFile = 0, other = 0;
    const BoardSquares& board;
    uint64_t From(const BoardSquares& b, bool) const { return movegen::SquaresHolding(b, piece); }
    bool Target(int& r, int& f) const { return r = tr, f = tf, true; }
    bool Done() const { return false; }
    bool Wants(int r1, int f1, int r2, int f2) const {
        return r2 == tr && f2 == tf && board[r1][f1] == piece;
    }
    void Take(BoardSquares&, RuleFlags, MoveKind k, int r1, int f1, int, int) {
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

// Appends to the caller's buffer and keeps it NUL-terminated after each character. Characters
// beyond kRoom are dropped, which leaves the last of the 16 bytes for the terminator. The longest
// text built here has eight characters, such as Ng1xf3=Q from FallbackSan.
struct TextOut {
    char* out;
    int length = 0;
    static constexpr int kRoom = 15;
    void Put(char c) {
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

// Writes the long form, with both squares, for a move that cannot be made even when check is
// ignored. Nothing needs disambiguating then, and an empty starting square simply gives no piece
// letter, as in e3e4.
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

// A pawn move that fails only because of check still gets the usual short text, but the returned
// kind stays IllegalMove. The second question is skipped when the flags already ignore check,
// since it would be the same one.
MoveKind PawnSan(BoardSquares& b, RuleFlags flags, int epFile, int fr, int ff, int tr, int tf,
                 char letter, TextOut& text) {
    MoveKind kind = ClassifyMove(b, flags, epFile, fr, ff, tr, tf, letter);
    if (kind == IllegalMove) {
        if ((flags & FlagIgnoreCheck) ||
            ClassifyMove(b, flags | FlagIgnoreCheck, epFile, fr, ff, tr, tf, letter) == IllegalMove)
            return FallbackSan(b, fr, ff, tr, tf, letter, text);
    }
    text.Put(static_cast<char>('a' + ff));
    // The change of file marks the capture, not an occupied target, so en passant gets its 'x'
    // too: file 4 to file 3 on rank index 5 gives exd6.
    if (tf != ff) {
        text.Put('x');
        text.Put(static_cast<char>('a' + tf));
    }
    text.Put(static_cast<char>('1' + tr));
    text.PutPromotion(letter);
    return kind;
}

// Looks at the shape alone; legality is asked separately. The king may start on the e-file (4),
// going to g or c, or on the d-file (3), going to b or f.
bool IsCastlingShape(PieceCode piece, int fr, int ff, int tr, int tf) {
    const int home = piece == WhiteKing ? 0 : piece == BlackKing ? 7 : -1;
    if (home < 0 || fr != home || tr != home) return false;
    return (ff == 4 && (tf == 6 || tf == 2)) || (ff == 3 && (tf == 1 || tf == 5));
}

// The legal moves of the moving piece's kind onto the target, from the square sets; false when
// the move itself is not legal (the general walk then tells the rest).
bool QuickSanSink(const movegen::SquareSets& s, SanSink& sink) {
    const int from = sink.fr * 8 + sink.ff, to = sink.tr * 8 + sink.tf;
    // Each return of false comes before the sink is changed, so the general walk can start with
    // the same sink and its counts at zero.
    if (!(s.own >> from & 1)) return false;
    // Subtracting the own pawn's code gives a type without colour, so the pieces of both colours
    // must be numbered in the same order.
    const int type = sink.piece - (s.white ? WhitePawn : BlackPawn);
    if (!movegen::PieceReaches(s, type, from, to) || !s.Legal(PlainMove, from, to)) return false;
    sink.found = true;
    sink.kind = PlainMove;
    // The moving piece is taken out of the set so that it is not its own rival. `others &= others
    // - 1` clears the lowest bit, giving one square per round. A rival that reaches the target but
    // may not legally go there, for example because it is pinned, does not count.
    for (uint64_t others = s.planes.Holding(sink.piece) & ~movegen::Bit(from); others;
         others &= others - 1) {
        const int square = __builtin_ctzll(others);
        if (!movegen::PieceReaches(s, type, square, to) || !s.Legal(PlainMove, square, to))
            continue;
        if (square >> 3 == sink.fr)
            ++sink.sameRank;
        else if ((square & 7) == sink.ff)
            ++sink.sameFile;
        else
            ++sink.other;
    }
    return true;
}

MoveKind PieceSan(BoardSquares& b, RuleFlags flags, int epFile, int fr, int ff, int tr, int tf,
                  char letter, TextOut& text) {
    SanSink sink{b[fr][ff], fr, ff, tr, tf, false, IllegalMove, 0, 0, 0, b};
    const movegen::SquareSets* sets = movegen::KnownSquareSets(b, flags);
    if (!sets || !QuickSanSink(*sets, sink)) movegen::GenerateLegalFrom(b, flags, epFile, sink);
    MoveKind kind = sink.kind;
    // The second walk reuses the sink, so rivals met in the first walk may be counted twice. That
    // does no harm, as the text below depends just on which counts are zero.
    if (!sink.found) {
        if (!(flags & FlagIgnoreCheck))
            movegen::GenerateLegalFrom(b, flags | FlagIgnoreCheck, epFile, sink);
        if (!sink.found) return FallbackSan(b, fr, ff, tr, tf, letter, text);
        kind = IllegalMove;
    }
    text.Put(SanLetter(sink.piece));
    // The file is preferred and the rank is added or used instead when the file does not tell the
    // pieces apart. Knights on b1 and f1 share a rank, giving Nbd2; rooks on a1 and a5 share a
    // file, giving R1a3. With rivals of both sorts both characters are written. A rival sharing
    // neither needs the file, unless the rank is written anyway for another one.
    if (sink.sameRank || (sink.other && !sink.sameFile)) text.Put(static_cast<char>('a' + ff));
    if (sink.sameFile) text.Put(static_cast<char>('1' + fr));
    if (b[tr][tf] != EmptySquare) text.Put('x');
    text.PutSquare(tr, tf);
    return kind;
}

bool MoveOnBoard(int fr, int ff, int tr, int tf) {
    return OnBoard(fr, ff) && OnBoard(tr, tf);
}

// Reads the king from its starting square, so it must run before the king is moved. From e1 to g1
// (file 4 to 6) the rook goes from file 7 to 5; from d1 to b1 (3 to 1) it goes from file 0 to 2.
// Other moves change nothing.
void MoveCastlingRook(BoardSquares& b, int fr, int ff, int tr, int tf) {
    const PieceCode king = b[fr][ff];
    const int home = king == WhiteKing ? 0 : king == BlackKing ? 7 : -1;
    if (home < 0 || fr != home || tr != home) return;
    int rookFrom = -1, rookTo = -1;
    if (ff == 4 && tf == 6) rookFrom = 7, rookTo = 5;
    if (ff == 4 && tf == 2) rookFrom = 0, rookTo = 3;
    if (ff == 3 && tf == 5) rookFrom = 7, rookTo = 4;
    if (ff == 3 && tf == 1) rookFrom = 0, rookTo = 2;
    if (rookFrom < 0) return;
    b[home][rookFrom] = EmptySquare;
    b[home][rookTo] = king == WhiteKing ? WhiteRook : BlackRook;
}

// Removes the pawn taken en passant; true when there was such a capture.
bool TakeEnPassantPawn(BoardSquares& b, int fr, int ff, int tr, int tf) {
    const PieceCode pawn = b[fr][ff];
    // En passant starts from rank index 4 for White and 3 for Black, and is recognised by a pawn
    // changing file onto an empty square. The taken pawn stands beside the start, on the target's
    // file: for e5xd6 the square cleared is d5, b[4][3].
    const bool white = pawn == WhitePawn && fr == 4;
    const bool black = pawn == BlackPawn && fr == 3;
    if (!(white || black) || tf == ff || b[tr][tf] != EmptySquare) return false;
    b[fr][tf] = EmptySquare;
    return true;
}

// The letter is put in the mover's case first, because the case decides the colour PieceFromLetter
// returns. A letter that names no piece gives a queen, and a letter on a move that does not
// promote is ignored.
PieceCode ArrivingPiece(PieceCode moving, int tr, char letter) {
    if (moving == WhitePawn && tr == 7) {
        const PieceCode p = PieceFromLetter(UpperCaseChar(letter));
        return p == EmptySquare ? WhiteQueen : p;
    }
    if (moving == BlackPawn && tr == 0) {
        const PieceCode p = PieceFromLetter(LowerCaseChar(letter));
        return p == EmptySquare ? BlackQueen : p;
    }
    return moving;
}

// Clears the block of three by three squares round the target, cut off at the board's edge. Pawns
// there survive, except on the target itself, which is emptied last whatever stands on it.
void Explode(BoardSquares& b, int tr, int tf) {
    for (int r = tr - 1; r <= tr + 1; ++r)
        for (int f = tf - 1; f <= tf + 1; ++f)
            if (OnBoard(r, f) && !IsPawn(b[r][f])) b[r][f] = EmptySquare;
    b[tr][tf] = EmptySquare;
}

// A castling as GenerateCastling() tries it, for the king two files away from home on its rank;
// false for a king elsewhere.
bool QuickCastle(const movegen::SquareSets& s, RuleFlags flags, ClassifySink& sink) {
    const bool white = s.white;
    const int home = white ? 0 : 7;
    const int kf = sink.ff;
    if (sink.fr != home || (kf != 3 && kf != 4)) return false;
    const int dir = sink.tf > kf ? 1 : -1;
    const int rookFile = dir > 0 ? 7 : 0;
    const bool allowed = flags & (rookFile == 7 ? (white ? FlagWhiteCastleH : FlagBlackCastleH)
                                                : (white ? FlagWhiteCastleA : FlagBlackCastleA));
    // Indexed by whether the king starts on the d-file and whether it goes towards the h-file. For
    // a king on d the long side lies that way, so d1 to f1 picks kinds[1][1], the long castling
    // from d.
    const MoveKind kinds[2][2] = {
        {white ? WhiteLongCastle : BlackLongCastle, white ? WhiteShortCastle : BlackShortCastle},
        {white ? WhiteShortCastleFromD : BlackShortCastleFromD,
         white ? WhiteLongCastleFromD : BlackLongCastleFromD}};
    // From here on the question is settled: each return of true before the end leaves IllegalMove
    // as the answer and spares the general walk.
    sink.result = IllegalMove;
    if (!allowed || s.checked || s.At(home * 8 + rookFile) != (white ? WhiteRook : BlackRook))
        return true;
    // Every square between king and rook must be empty, not just those the king uses: from e1
    // towards a1 these are files 3, 2 and 1.
    for (int f = kf + dir; f != rookFile; f += dir)
        if (s.occupied >> (home * 8 + f) & 1) return true;
    // Tests the square the king passes over and the one it lands on; its starting square was
    // covered by `checked` above.
    if (!s.SafeAfter(s.king, s.king + dir, -1) || !s.SafeAfter(s.king, s.king + 2 * dir, -1))
        return true;
    sink.result = kinds[kf == 3][dir > 0];
    return true;
}

// The kind of a move of an own piece other than a castling, from the square sets; false when
// the general walk must answer.
bool QuickClassify(const movegen::SquareSets& s, RuleFlags flags, int epFile, ClassifySink& sink) {
    const int from = sink.fr * 8 + sink.ff, to = sink.tr * 8 + sink.tf;
    if (!(s.own >> from & 1)) return false;
    // An ordinary king step covers one file at most, so two files along the same rank can only be
    // a castling.
    if (from == s.king && sink.fr == sink.tr && (sink.tf - sink.ff == 2 || sink.ff - sink.tf == 2))
        return QuickCastle(s, flags, sink);
    const MoveKind kind = movegen::PseudoMoveKind(s, epFile, from, to);
    // Turns ImpossibleMove into IllegalMove, so that callers have one value for failure here.
    sink.result = kind != ImpossibleMove && s.Legal(kind, from, to) ? kind : IllegalMove;
    return true;
}

// ResolveMove() for a query with a target square, from the square sets; false when the general
// walk must answer (a castling could fit, or no legal move does).
bool QuickResolve(const movegen::SquareSets& s, int epFile, MoveQuery& query) {
    if (!OnBoard(query.toRank, query.toFile)) return false;
    if (query.piece != EmptySquare && !IsValidPiece(query.piece)) return false;
    uint64_t from = query.piece == EmptySquare ? s.own : s.planes.Holding(query.piece) & s.own;
    if (query.fromRank != -1)
        from &= OnBoard(query.fromRank, 0) ? 0xFFULL << (query.fromRank * 8) : 0;
    if (query.fromFile != -1)
        from &= OnBoard(0, query.fromFile) ? movegen::kFileASquares << query.fromFile : 0;
    const int home = s.white ? 0 : 7;
    // With the king on its d or e home square, files 1, 2, 5 and 6 of the home rank could be
    // reached by castling. The loop below does not try castlings, so such a query goes to the
    // general walk before anything is counted.
    if (query.toRank == home && (from & movegen::Bit(s.king)) && s.king >> 3 == home &&
        ((s.king & 7) == 4 || (s.king & 7) == 3) && query.toFile != 0 && query.toFile != 3 &&
        query.toFile != 4 && query.toFile != 7)
        return false;
    const int to = query.toRank * 8 + query.toFile;
    // Asks for one kind per starting square, so a pawn capturing en passant is counted once
    // without the repeat test that ResolveSink needs.
    for (uint64_t squares = from; squares; squares &= squares - 1) {
        const int square = __builtin_ctzll(squares);
        const MoveKind kind = movegen::PseudoMoveKind(s, epFile, square, to);
        if (kind == ImpossibleMove || !s.Legal(kind, square, to)) continue;
        ++query.count;
        query.kind = kind;
        query.foundPiece = s.At(square);
        query.foundFromRank = square >> 3, query.foundFromFile = square & 7;
        query.foundToRank = query.toRank, query.foundToFile = query.toFile;
    }
    return query.count != 0;
}

// The answer ends up in the sink by either route, so callers need not know which one was taken.
MoveKind QuickOrGeneralClassify(BoardSquares& board, RuleFlags flags, int epFile,
                                ClassifySink& sink) {
    const movegen::SquareSets* sets = movegen::KnownSquareSets(board, flags);
    if (!sets || !QuickClassify(*sets, flags, epFile, sink))
        movegen::GenerateLegalFrom(board, flags, epFile, sink);
    return sink.result;
}

}  // namespace

void ListPseudoMoves(BoardSquares& board, RuleFlags flags, int epFile, MoveVisitor visitor,
                     void* closure) {
    movegen::ForEachPseudoMove(board, flags, epFile,
                               [&](MoveKind kind, int fr, int ff, int tr, int tf) {
                                   visitor(board, flags, kind, fr, ff, tr, tf, closure);
                               });
}

// The sink wants every candidate, so the visitor is called for each legal move, with `closure`
// passed through unchanged.
int ListLegalMoves(BoardSquares& board, RuleFlags flags, int epFile, MoveVisitor visitor,
                   void* closure) {
    VisitorSink sink{visitor, closure};
    return movegen::GenerateLegal(board, flags, epFile, sink);
}

// Counts attacks after the given move, or in the position as it stands when either square is off
// the board. Callers can pass a negative fromRank to ask for the latter.
int CountAttacksOnKing(BoardSquares& board, RuleFlags flags, int fromRank, int fromFile, int toRank,
                       int toFile, bool epCapture) {
    const bool white = flags & FlagWhiteToMove;
    if (fromRank < 0 || !MoveOnBoard(fromRank, fromFile, toRank, toFile))
        return movegen::AttacksOnFirstKing(board, white);
    movegen::KingSafety unknownKing;  // no king count: the general search is used
    unknownKing.white = white;
    unknownKing.kingCount = 2;
    return movegen::AttacksAfterMove(board, unknownKing, fromRank, fromFile, toRank, toFile,
                                     epCapture);
}

MoveKind ClassifyMove(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                      int toRank, int toFile, char promotionLetter) {
    if (!MoveOnBoard(fromRank, fromFile, toRank, toFile)) return IllegalMove;
    ClassifySink sink{fromRank, fromFile, toRank, toFile};
    QuickOrGeneralClassify(board, flags, epFile, sink);
    const char letter = NoPromotion(promotionLetter);
    if (!letter) return sink.result;
    // A letter is accepted only on a move that does promote, so a knight move given with 'q' is
    // IllegalMove. A promotion without a letter was returned above with the queen kind.
    if (IsGenericPromotion(sink.result)) return PromotionKind(flags & FlagWhiteToMove, letter);
    return IllegalMove;
}

MateState GetMateState(BoardSquares& board, RuleFlags flags, int epFile) {
    const movegen::SquareSets* sets = movegen::KnownSquareSets(board, flags);
    // Success here proves that a legal move exists, which rules out mate and stalemate. Failure
    // proves nothing, so the general walk then decides and also reports whether the king is in
    // check.
    if (sets && movegen::QuickLegalMoveExists(*sets, epFile))
        return sets->checked ? InCheck : NotInCheck;
    AnyMoveSink sink;
    bool inCheck = false;
    movegen::GenerateLegalFrom(board, flags, epFile, sink, &inCheck);
    if (!sink.found) return inCheck ? Checkmate : Stalemate;
    return inCheck ? InCheck : NotInCheck;
}

// Finds the one move that fits the query. The kind ends as ImpossibleMove when nothing fits even
// with check ignored, as IllegalMove when moves fit only that way, and as AmbiguousMove when
// several legal moves fit. The found fields describe the last match, so for an ambiguous query
// they are just one of the candidates.
void ResolveMove(BoardSquares& board, RuleFlags flags, int epFile, MoveQuery& query) {
    query.count = 0;
    query.kind = ImpossibleMove;
    query.foundPiece = EmptySquare;
    query.foundFromRank = query.foundFromFile = query.foundToRank = query.foundToFile = 0;
    query.foundPromotionLetter = 0;
    ResolveSink sink{query, board};
    const movegen::SquareSets* sets = movegen::KnownSquareSets(board, flags);
    if (!sets || !QuickResolve(*sets, epFile, query)) {
        query.count = 0;
        movegen::GenerateLegalFrom(board, flags, epFile, sink);
    }
    bool onlyIgnoringCheck = false;
    if (query.count == 0) {
        if (flags & FlagIgnoreCheck) return;
        movegen::GenerateLegalFrom(board, flags | FlagIgnoreCheck, epFile, sink);
        if (query.count == 0) return;
        onlyIgnoringCheck = true;
    }
    const char letter = NoPromotion(query.promotionLetter);
    if (letter) {
        query.kind = IsGenericPromotion(query.kind) ? PromotionKind(flags & FlagWhiteToMove, letter)
                                                    : IllegalMove;
    }
    // Taken before the kind may be replaced below, since AmbiguousMove and IllegalMove no longer
    // tell the promotion piece.
    const PieceCode promoted = PromotionPiece(query.kind);
    query.foundPromotionLetter = promoted == EmptySquare ? 0 : LowerCaseChar(PieceLetter(promoted));
    // The order matters: several moves that all leave the king in check end as IllegalMove, not
    // AmbiguousMove.
    if (query.count > 1) query.kind = AmbiguousMove;
    if (onlyIgnoringCheck) query.kind = IllegalMove;
}

// Writes text even for most moves that are not legal, so the returned kind, not the text, tells
// whether the move can be played. Squares off the board give an empty text, and no sign for check
// or mate is added.
MoveKind MoveToSan(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                   int toRank, int toFile, char promotionLetter, char out[16]) {
    TextOut text{out};
    out[0] = 0;
    // For a drop, fromFile holds the piece code instead of a file. The kind depends on the side to
    // move alone; whether the drop is allowed is not asked here.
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
    if (IsCastlingShape(piece, fromRank, fromFile, toRank, toFile)) {
        // The short side is file 6 for a king from e and file 1 for a king from d.
        const char* castle = (toFile == 6 || toFile == 1) ? "O-O" : "O-O-O";
        for (const char* c = castle; *c; ++c) text.Put(*c);
        return ClassifyMove(board, flags, epFile, fromRank, fromFile, toRank, toFile, letter);
    }
    if (piece == EmptySquare)
        return FallbackSan(board, fromRank, fromFile, toRank, toFile, letter, text);
    return PieceSan(board, flags, epFile, fromRank, fromFile, toRank, toFile, letter, text);
}

// Changes the board in place without asking for legality. Squares off the board, a drop of an
// invalid piece and a move onto its own square leave the board as it was.
void ApplyMoveToBoard(int fromRank, int fromFile, int toRank, int toFile, char promotionLetter,
                      BoardSquares& board, ChessVariant variant) {
    if (!OnBoard(toRank, toFile)) return;
    bool captured = board[toRank][toFile] != EmptySquare;
    if (fromRank == DropRank) {
        if (!IsValidPiece(fromFile)) return;
        board[toRank][toFile] = static_cast<PieceCode>(fromFile);
    } else {
        if (!OnBoard(fromRank, fromFile)) return;
        if (fromRank == toRank && fromFile == toFile) return;
        // Both helpers read the moving piece from its starting square, and the en-passant test
        // needs the target still empty, so they must run before the piece is moved.
        MoveCastlingRook(board, fromRank, fromFile, toRank, toFile);
        captured |= TakeEnPassantPawn(board, fromRank, fromFile, toRank, toFile);
        board[toRank][toFile] = ArrivingPiece(board[fromRank][fromFile], toRank, promotionLetter);
        board[fromRank][fromFile] = EmptySquare;
    }
    // Comes last, so that the arriving piece is removed with the rest. En passant counts as a
    // capture through `captured` although its target was empty.
    if (variant == VariantAtomic && captured) Explode(board, toRank, toFile);
}

}  // namespace pavlor

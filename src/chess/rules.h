// Move generation, legality, check and mate, disambiguation, SAN, playing a move.
// Every answer depends on the arguments only (the kings of the last positions asked about are
// remembered, keyed by the whole board, so that repeated questions are cheap).
#pragma once

#include "chess/types.h"

namespace pavlor {

using MoveVisitor = void (*)(BoardSquares& board, RuleFlags flags, MoveKind kind, int fromRank,
                             int fromFile, int toRank, int toFile, void* closure);

struct MoveQuery {
    PieceCode piece = EmptySquare;
    int fromRank = -1, fromFile = -1, toRank = -1, toFile = -1;
    char promotionLetter = 0;
    MoveKind kind = ImpossibleMove;
    PieceCode foundPiece = EmptySquare;
    int foundFromRank = 0, foundFromFile = 0, foundToRank = 0, foundToFile = 0;
    char foundPromotionLetter = 0;
    int count = 0;
};

enum MateState { NotInCheck = 0, InCheck = 1, Checkmate = 2, Stalemate = 3 };

void ListPseudoMoves(BoardSquares& board, RuleFlags flags, int epFile, MoveVisitor visitor,
                     void* closure);
int ListLegalMoves(BoardSquares& board, RuleFlags flags, int epFile, MoveVisitor visitor,
                   void* closure);
int CountAttacksOnKing(BoardSquares& board, RuleFlags flags, int fromRank, int fromFile, int toRank,
                       int toFile, bool epCapture);
MoveKind ClassifyMove(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                      int toRank, int toFile, char promotionLetter);
MateState GetMateState(BoardSquares& board, RuleFlags flags, int epFile);
void ResolveMove(BoardSquares& board, RuleFlags flags, int epFile, MoveQuery& query);
// `out` has room for at least 10 characters; the text is NUL-terminated.
MoveKind MoveToSan(BoardSquares& board, RuleFlags flags, int epFile, int fromRank, int fromFile,
                   int toRank, int toFile, char promotionLetter, char out[16]);
void ApplyMoveToBoard(int fromRank, int fromFile, int toRank, int toFile, char promotionLetter,
                      BoardSquares& board, ChessVariant variant);

}  // namespace pavlor

// Moves the user makes on the board, through the promotion dialog or by typing them.
#pragma once

#include "chess/types.h"

namespace pavlor {

// A move made while the ICS opponent is to move, sent when the user's turn comes.
struct PremoveStore {
    int fromFile = 0, fromRank = 0, toFile = 0, toRank = 0;
    char promoChar = 0;
    bool premovePending = false;
};
extern PremoveStore premove;
inline bool& premovePending = premove.premovePending;
void ResetUserMoveForTest();

// A to-coordinate of -2: the piece was dragged off the board.
inline constexpr int OffBoard = -2;

bool CanStartUserMove(int fromFile, int fromRank);
bool IsPromotionMove(int fromFile, int fromRank, int toFile, int toRank);
void UserMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar);
void FinishUserMove(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank,
                    char promoChar);
void IcsSendMove(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank);

struct ParsedMove {
    MoveKind kind = EndOfInput;
    int fromFile = 0, fromRank = 0, toFile = 0, toRank = 0;
    char promoChar = 0;
};
// The move a text names at ply; false (and every output 0) when it names none.
bool ParseMoveText(const char* text, int ply, ParsedMove& move);
bool ParseMoveText(const char* text, int ply, MoveKind& kind, int& fromFile, int& fromRank,
                   int& toFile, int& toRank, char& promoChar);

// The user's turn has come on the ICS: the stored premove is played.
void SendPendingPremove();

}  // namespace pavlor

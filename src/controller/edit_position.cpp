/*
 * Lets the user set up a position by hand and drop pieces onto the board. EnterEditPosition moves
 * the current position to index 0 and resets the move counters, EditPositionPiece then changes
 * that board or sends the edit to the chess server, and FinishEditPosition gives the result to the
 * engine and returns to game editing. The parity of currentPly tells whose turn it is, so a setup
 * with Black to move ends at ply 1 instead of 0.
 */
#include "controller/edit_position.h"

#include <cstdio>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"

namespace pavlor {

namespace {

bool OnBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}
bool WhiteToMove() {
    return gameRecord.currentPly % 2 == 0;
}
// Relies on each black piece code being its white counterpart plus 6.
PieceCode BlackCounterpart(PieceCode piece) {
    return static_cast<PieceCode>(piece + 6);
}

// File 4 and rank 3 with the letter x give "x@e4", which empties that square.
void SendIcsSquare(char letter, int file, int rank) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%c@%c%c\n", ics.icsCommandPrefix.c_str(), letter,
                  'a' + file, '1' + rank);
    IcsSend(line);
}

void SendIcsCommand(const char* command) {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend(command);
}

void ClearBoardOnIcs() {
    if (ics.icsServerKind == IcsKindFree) {
        SendIcsCommand("bsetup clear\n");
        return;
    }
    // Other server kinds get one line for each occupied square instead of a single clear command.
    const BoardSquares& board = gameRecord.positions[gameRecord.currentPly];
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (board[rank][file] != EmptySquare) SendIcsSquare('x', file, rank);
}

void EditOnIcs(int choice, int file, int rank) {
    if (choice == MenuClearBoard) {
        ClearBoardOnIcs();
    } else if (choice == MenuWhiteToMove) {
        SendIcsCommand("tomove white\n");
    } else if (choice == MenuBlackToMove) {
        // The range test for pieces needs the codes from WhitePawn to EmptySquare to be
        // contiguous. Squares off the board are ignored.
        SendIcsCommand("tomove black\n");
    } else if (choice >= WhitePawn && choice <= EmptySquare && OnBoard(file, rank)) {
        SendIcsSquare(choice == EmptySquare ? 'x' : PieceLetter(static_cast<PieceCode>(choice)),
                      file, rank);
    }
}

void EditLocally(int choice, int file, int rank) {
    // Index 0 is the board being edited, because EnterEditPosition copied the current position
    // there.
    BoardSquares& board = gameRecord.positions[0];
    if (choice == MenuClearBoard) {
        for (auto& row : board) row.fill(EmptySquare);
    } else if (choice == MenuWhiteToMove || choice == MenuBlackToMove) {
        controller.blackMovesFirst = choice == MenuBlackToMove;
        ShowBothClocks();
    } else if (choice >= WhitePawn && choice <= EmptySquare && OnBoard(file, rank)) {
        board[rank][file] = static_cast<PieceCode>(choice);
    } else {
        return;
    }
    RedrawBoard(false, &board);
}

}  // namespace

void EnterEditPosition() {
    if (gameMode == ModeEditPosition) {
        EnterEditGame();
        return;
    }
    EnterEditGame();
    // EnterEditGame may leave another mode in force; the setup is then abandoned with the record
    // untouched here.
    if (gameMode != ModeEditGame) return;
    gameMode = ModeEditPosition;
    ShowModeInMenu();
    SetGameInfoForMode();
    GameRecord& r = gameRecord;
    // The copy and the side to move both depend on currentPly, so they must come before it is
    // reset. Leaving ply 7, for example, makes Black move first.
    if (r.currentPly > 0) CopyBoardSquares(r.positions[0], r.positions[r.currentPly]);
    controller.blackMovesFirst = r.currentPly % 2 != 0;
    SetClocksToStart();
    r.backwardMost = r.forwardMost = r.currentPly = 0;
    TheFrontEnd().FillHistoryWindow(0, 0, -1);
    ShowMoveWithThinking(-1);
}

void FinishEditPosition() {
    GameRecord& r = gameRecord;
    controller.fromSetupPosition = true;
    InitEngine(firstEngine);
    SendToEngine("force\n", firstEngine);
    // Black to move needs an odd ply, so the board is repeated at index 1 and the move between the
    // two is left blank.
    if (controller.blackMovesFirst) {
        r.moveText[0][0] = 0;
        r.sanText[0][0] = 0;
        r.backwardMost = r.forwardMost = r.currentPly = 1;
        CopyBoardSquares(r.positions[1], r.positions[0]);
    } else {
        r.backwardMost = r.forwardMost = r.currentPly = 0;
    }
    // forwardMost must already hold its new value, since it selects the position to send.
    SendPositionToEngine(firstEngine, r.forwardMost);
    ShowTitle("");
    StoreClocksAt(r.forwardMost);
    gameMode = ModeEditGame;
    ShowModeInMenu();
    RefreshHistoryWindow();
}

void EditPositionPiece(int choice, int file, int rank) {
    if (gameMode == ModeEditPosition)
        EditLocally(choice, file, rank);
    else if (gameMode == ModeIcsExamining)
        EditOnIcs(choice, file, rank);
}

// Callers pass the white form of the piece; the side to move decides its colour. When playing
// against the engine or on the server, only the user's own turn is accepted, while ModeEditGame
// allows either side.
void DropPiece(PieceCode piece, int file, int rank) {
    if (!IsWhitePiece(piece) || !OnBoard(file, rank)) return;
    bool white = WhiteToMove();
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeIcsPlayingBlack:
            if (white) return ShowMoveError("It is White's turn");
            break;
        case ModeMachineBlack:
        case ModeIcsPlayingWhite:
            if (!white) return ShowMoveError("It is Black's turn");
            break;
        case ModeEditGame:
            break;
        default:
            return;
    }
    if (gameRecord.positions[gameRecord.currentPly][rank][file] != EmptySquare)
        return ShowMoveError("That square is occupied");
    PieceCode dropped = white ? piece : BlackCounterpart(piece);
    // A drop has no origin square, so the piece code goes in place of the source file and DropRank
    // in place of the source rank.
    FinishUserMove(white ? WhitePieceDrop : BlackPieceDrop, dropped, DropRank, file, rank, 0);
}

}  // namespace pavlor

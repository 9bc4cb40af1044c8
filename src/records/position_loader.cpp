/*
 * Loads the N-th position of a file, given as FEN lines or old-style diagrams, and makes it the
 * start of a game in edit mode. LoadPositionNumber finds the position's first line, parses the
 * board, then hands it to the record and the engine. The file stays open afterwards, and
 * positionLoader keeps it with the number and title, so that LoadRelativePosition can step from
 * there. The first line read decides the format for the whole search.
 */
#include "records/position_loader.h"

#include <cstring>

#include "chess/fen.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "records/file_lines.h"
#include "records/record_start.h"
#include "settings/app_settings.h"

namespace pavlor {

PositionLoaderState positionLoader;

void ResetPositionLoaderForTest() {
    // Close before the state is overwritten, or the handle would be lost.
    CloseLoadedFile(positionLoader.lastPositionFile);
    positionLoader = PositionLoaderState{};
}

namespace {

bool IsFenLine(const std::string& line) {
    return !line.empty() && std::strchr("12345678BKNPQRbknpqr", line[0]) != nullptr;
}

bool IsHeaderLine(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

bool Fail(const char* message) {
    ShowError(message, 0);
    return false;
}

// Reads lines until one counts as the start of a position; false at the end of the file.
bool NextStart(std::FILE* file, bool fen, std::string& line) {
    while (ReadFileLine(file, line))
        if (fen || IsHeaderLine(line)) return true;
    return false;
}

// The first eight squares of a board line; a shorter line leaves the rest of the rank empty.
void ReadBoardLine(const std::string& line, BoardRank& rank) {
    rank.fill(EmptySquare);
    int file = 0;
    for (char c : line) {
        if (c == '\n' || c == '\r' || file == 8) break;
        if (c == ' ' || c == '\t') continue;
        rank[file++] = PieceFromLetter(c);
    }
}

void ReadOldStylePosition(std::FILE* file, BoardSquares& board, bool& blackToMove) {
    std::string line;
    // The header is already consumed; these two reads skip the players line and the opening dashes
    // that PositionText writes before the board.
    ReadFileLine(file, line);
    ReadFileLine(file, line);
    for (int rank = 7; rank >= 0; --rank) {
        if (!ReadFileLine(file, line)) line.clear();
        ReadBoardLine(line, board[rank]);
    }
    // If the side-to-move line is missing, White is to play. The closing dashes after it stay
    // unread.
    blackToMove = ReadFileLine(file, line) && line.rfind("black", 0) == 0;
}

void StartFromPosition(const BoardSquares& board, bool blackToMove) {
    controller.fromSetupPosition = true;
    SendToEngine("force\n", firstEngine);
    // The record must be set up before the position is sent, since the ply to send is taken from
    // its forwardMost.
    StartRecordAt(board, blackToMove);
    ShowMessage("", blackToMove ? "Black to play" : "White to play");
    SendPositionToEngine(firstEngine, gameRecord.forwardMost);
}

void ShowPositionTitle(const char* title, int number) {
    if (number > 1)
        ShowTitle(std::string(title) + " " + std::to_string(number));
    else
        ShowTitle(title);
}

void EnterEditGameAtStart() {
    gameMode = ModeEditGame;
    ShowModeInMenu();
    SetClocksToStart();
    gameRecord.whiteClockAt[1] = whiteTimeLeft;
    gameRecord.blackClockAt[1] = blackTimeLeft;
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
}

}  // namespace

// A positive number counts positions from 1, and 0 means the first. A negative number is a byte
// offset: -120 seeks to byte 120 and loads what starts there.
bool LoadPositionNumber(std::FILE* file, int number, const char* title) {
    if (gameMode == ModeTraining) SetTrainingMenusOff();
    if (gameMode != ModeBeginning) Reset(false);
    bool sameFile = file == positionLoader.lastPositionFile;
    // Has to be worked out before lastPositionNumber is overwritten below. A newly given file
    // counts as standing before its first position.
    bool nextInOrder = sameFile ? number == positionLoader.lastPositionNumber + 1 : number <= 1;
    if (positionLoader.lastPositionFile && !sameFile)
        CloseLoadedFile(positionLoader.lastPositionFile);
    if (number == 0) number = 1;
    positionLoader.lastPositionFile = file;
    positionLoader.lastPositionNumber = number;
    positionLoader.lastPositionTitle = title ? title : "";
    if (!firstEngine.process && !appSettings.noChessProgram) {
        StartEngine(firstEngine);
        InitEngine(firstEngine);
    }

    int wanted = number;
    bool rewound = false;
    if (number < 0) {
        if (std::fseek(file, -static_cast<long>(number), SEEK_SET) != 0)
            return Fail("Can't seek on position file");
        wanted = 1;
    } else if (CanRewind(file)) {
        rewound = true;
    } else if (nextInOrder) {
        // A stream that cannot go back can only deliver the position it stands before: after
        // number 3, asking for 4 works, but 3 or 5 fails.
        wanted = 1;
    } else {
        return Fail("Can't seek on position file");
    }

    std::string line;
    if (!ReadFileLine(file, line)) return Fail("Position not found in file");
    bool fen = IsFenLine(line);
    // Reading on from where the last old-style position ended: its closing line comes first.
    if (!rewound && number > 0 && !fen && !IsHeaderLine(line) && !NextStart(file, false, line))
        return Fail("Position not found in file");
    if (wanted > 1) {
        // The line already read is position 1 if it starts one. For number 3 of a FEN file, the
        // loop therefore reads two more lines.
        int counted = fen || IsHeaderLine(line) ? 1 : 0;
        while (counted < wanted) {
            if (!NextStart(file, fen, line)) return Fail("Position not found in file");
            ++counted;
        }
    }

    // Parsing goes into a local board, so a bad FEN returns before the record or the engine is
    // given anything, although Reset may already have run.
    BoardSquares board{};
    bool blackToMove = false;
    if (!fen) {
        ReadOldStylePosition(file, board, blackToMove);
    } else if (!ReadFen(board, blackToMove, line.c_str())) {
        return Fail("Bad FEN position in file");
    }
    StartFromPosition(board, blackToMove);
    ShowPositionTitle(title ? title : "", number);
    EnterEditGameAtStart();
    return true;
}

bool OpenAndLoadPosition(const char* path, int number, const char* title) {
    std::FILE* file = OpenForReading(path);
    if (!file) return false;
    if (file == stdin) title = "stdin";
    return LoadPositionNumber(file, number, title);
}

bool LoadRelativePosition(int offset) {
    if (!positionLoader.lastPositionFile) return Fail("No position has been loaded yet");
    int target = positionLoader.lastPositionNumber + offset;
    // Stops targets of 0 and below, which LoadPositionNumber would take as the first position or
    // as a byte offset.
    if (target < 1) return Fail("Can't back up any further");
    // The title is copied because LoadPositionNumber assigns lastPositionTitle and uses its title
    // argument again afterwards; a pointer into that same string might not stay valid.
    std::string title = positionLoader.lastPositionTitle;
    return LoadPositionNumber(positionLoader.lastPositionFile, target, title.c_str());
}

}  // namespace pavlor

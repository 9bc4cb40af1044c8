/*
 * Turns the text of a server's move list into game tags and stored plies. MoveListParser fills the
 * tags, takes the two names off the front, then hands the scanner's tokens one by one to TakeToken
 * until it answers false. The ply in ListReading is the slot the next move goes into; the tags,
 * the game record and the scanner's last token are shared globals. A requested list fills the
 * plies below a board already received, and backwardMost drops to the first ply once the moves
 * join up with it.
 */
#include "ics/move_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "chess/rules.h"
#include "chess/scanner.h"
#include "chess/text_helpers.h"
#include "controller/game_record.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
struct ListReading {
    int ply = 0;
    bool unrequested = false;  // a list nobody asked for stores every move
};

int FirstPly() {
    return controller.blackMovesFirst ? 1 : 0;
}

void FillListTags() {
    // An event already set from the match description is kept; site, date and round are
    // overwritten.
    if (!currentTags.event) currentTags.event = "ICS game";
    currentTags.site = appSettings.internetChessServerHost;
    currentTags.date = PgnDateToday();
    currentTags.round = "-";
}

// "White Black\n...": the names replace the game's; the rest is the moves.
const char* ReadNames(const char* p) {
    // Skips spaces but not a newline, so a missing second name gives an empty string. "Anna
    // Ben\n1. e4" gives Anna and Ben and leaves p at the newline.
    auto word = [&p](const char* stops) {
        while (*p == ' ') ++p;
        size_t n = std::strcspn(p, stops);
        std::string name(p, n);
        p += n;
        return name;
    };
    currentTags.white = word(" \n");
    currentTags.black = word(" \n");
    return p;
}

// Relies on the order of the MoveKind values. IllegalMove is stored too, unlike ImpossibleMove,
// which ends the reading in TakeToken.
bool IsStoredMove(MoveKind kind) {
    return (kind >= WhiteShortCastle && kind <= BlackPieceDrop) || kind == PlainMove ||
           kind == IllegalMove;
}

// The move e2e4 gives file 4, rank 1 to file 4, rank 3. A drop has no from-square: fromFile
// carries the piece, its letter case set by the side, and fromRank the DropRank mark.
void ScannedSquares(MoveKind kind, int& fromFile, int& fromRank, int& toFile, int& toRank,
                    char& promo) {
    toFile = scannedMove[2] - 'a';
    toRank = scannedMove[3] - '1';
    promo = scannedMove[4];
    if (kind == WhitePieceDrop || kind == BlackPieceDrop) {
        char letter =
            kind == WhitePieceDrop ? UpperCaseChar(scannedMove[0]) : LowerCaseChar(scannedMove[0]);
        fromFile = static_cast<int>(PieceFromLetter(letter));
        fromRank = DropRank;
        promo = 0;
        return;
    }
    fromFile = scannedMove[0] - 'a';
    fromRank = scannedMove[1] - '1';
}

bool OnBoard(int n) {
    return n >= 0 && n < 8;
}

// False when the reading stops here.
bool StoreMove(ListReading& list, MoveKind kind) {
    GameRecord& r = gameRecord;
    int p = list.ply;
    // With forwardMost at 40, a requested list stores plies 0 to 39; the next move ends the
    // reading, and the game may now start at its first ply.
    if (p >= r.forwardMost && !list.unrequested) {
        r.backwardMost = FirstPly();
        return false;
    }
    if (p + 1 >= MAX_MOVES) return false;
    int fromFile, fromRank, toFile, toRank;
    char promo;
    ScannedSquares(kind, fromFile, fromRank, toFile, toRank, promo);
    bool drop = fromRank == DropRank;
    if (!OnBoard(toFile) || !OnBoard(toRank) ||
        (!drop && (!OnBoard(fromFile) || !OnBoard(fromRank)))) {
        ShowError(std::string("Illegal move in ICS output: \"") + tokenText + "\"", 0);
        return false;
    }
    char san[16] = {};
    BoardSquares before = r.positions[static_cast<size_t>(p)];
    MoveToSan(before, RuleFlagsForPly(p), EpAnyFile, fromRank, fromFile, toRank, toFile, promo,
              san);
    // The server's own board for the ply it showed is kept as it came.
    if (p + 1 < r.forwardMost || list.unrequested) {
        r.positions[static_cast<size_t>(p + 1)] = r.positions[static_cast<size_t>(p)];
        ApplyMoveToBoard(fromRank, fromFile, toRank, toFile, promo,
                         r.positions[static_cast<size_t>(p + 1)], currentTags.variant);
    }
    std::snprintf(r.moveText[static_cast<size_t>(p)].data(), MoveTextSize, "%s\n", scannedMove);
    list.ply = p + 1;
    BoardSquares after = r.positions[static_cast<size_t>(p + 1)];
    MateState state = GetMateState(after, RuleFlagsForPly(p + 1), EpAnyFile);
    // The sign comes from the position after the move, so this waits until slot p + 1 holds it:
    // Qh5 becomes Qh5+ on check.
    std::snprintf(r.sanText[static_cast<size_t>(p)].data(), SanTextSize, "%s%s", san,
                  state == InCheck     ? "+"
                  : state == Checkmate ? "#"
                                       : "");
    return true;
}

std::string Between(const std::string& text, char open, char close) {
    size_t start = text.find(open);
    if (start == std::string::npos) return {};
    size_t end = text.find(close, start + 1);
    if (end == std::string::npos) return {};
    return text.substr(start + 1, end - start - 1);
}

void StoreResult(MoveKind kind) {
    std::string text(tokenText);
    currentTags.result = kind;
    // Braces win over parentheses: "{White resigns} 1-0" leaves "White resigns". A bare 1-0 or *
    // gives empty details.
    if (text.find('{') != std::string::npos && text.find('}') != std::string::npos)
        currentTags.resultDetails = Between(text, '{', '}');
    else if (text.find('(') != std::string::npos && text.find(')') != std::string::npos)
        currentTags.resultDetails = Between(text, '(', ')');
    else if (!text.empty() && (text[0] == '0' || text[0] == '1' || text[0] == '*'))
        currentTags.resultDetails = "";
    else
        currentTags.resultDetails = text;
}

bool IsResult(MoveKind kind) {
    return kind >= ResultWhiteWins && kind <= ResultUnfinished;
}

void EndOfList(const ListReading& list) {
    GameRecord& r = gameRecord;
    // With backwardMost at 20 and a list of 18 plies, plies 18 and 19 are missing, so backwardMost
    // stays where it is.
    if (list.ply < r.backwardMost) {
        ShowError("Gap in move list", 0);
        return;
    }
    r.backwardMost = FirstPly();
    if (list.ply > r.forwardMost) r.forwardMost = list.ply;
}

// False when the reading stops at this token.
bool TakeToken(ListReading& list, MoveKind kind) {
    if (kind == EndOfInput) {
        EndOfList(list);
        return false;
    }
    if (IsStoredMove(kind)) return StoreMove(list, kind);
    if (kind == AmbiguousMove || kind == ImpossibleMove) {
        const char* what = kind == AmbiguousMove ? "Ambiguous" : "Illegal";
        ShowError(std::string(what) + " move in ICS output: \"" + tokenText + "\"", 0);
        return false;
    }
    if (IsResult(kind)) {
        if (gameMode != ModeIcsExamining) {
            StoreResult(kind);
            return true;
        }
        if (list.ply >= gameRecord.backwardMost) gameRecord.backwardMost = FirstPly();
        return false;
    }
    // A list that starts with Black's move has no move before its first time stamp.
    if (kind == TimeStamp && list.ply > FirstPly()) {
        // The stamp belongs to the move just stored, hence ply - 1. The text is joined in a
        // separate string because snprintf must not read the buffer it writes.
        auto& san = gameRecord.sanText[static_cast<size_t>(list.ply - 1)];
        std::string text = std::string(san.data()) + " " + tokenText;
        std::snprintf(san.data(), SanTextSize, "%s", text.c_str());
    }
    return true;
}
}  // namespace

void MoveListParser(const char* text) {
    DebugLog("Parsing game history: %s\n", text);
    FillListTags();
    const char* moves = ReadNames(text);
    ScanFromString(moves);
    ListReading list;
    list.ply = FirstPly();
    // ObserveUnrequestedList sets this pair of mode and number to mark a list nobody asked for.
    list.unrequested = gameMode == ModeIcsObserving && ics.icsGameNumber == -1;
    for (;;) {
        scanPly = list.ply;
        if (!TakeToken(list, NextGameToken())) break;
    }
}

}  // namespace pavlor

/*
 * Loads one game from a file into the game record and then replays it or jumps to its end.
 * LoadGame finds the game, reads its tags and start position, prepares the engine and feeds the
 * moves token by token until a result, a new game, an error or the end of input. The helpers share
 * one current token: each stops on the first token it does not use, and the next takes over there.
 * The loader state remembers the file, number and title for relative loads, and a game start read
 * too early on a stream that cannot be rewound.
 */
#include "records/game_loader.h"

#include <cstring>

#include "chess/fen.h"
#include "chess/rules.h"
#include "chess/scanner.h"
#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "controller/comments.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "engines/analysis.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/file_lines.h"
#include "records/game_list.h"
#include "records/game_list_window.h"
#include "records/game_tags.h"
#include "records/record_start.h"
#include "records/tags_window.h"
#include "settings/app_settings.h"

namespace pavlor {

GameLoaderState gameLoader;

void ResetGameLoaderForTest() {
    // The file must be closed before the state is overwritten, since the pointer to it is lost
    // then.
    CloseLoadedFile(gameLoader.lastGameFile);
    gameLoader = GameLoaderState{};
}

namespace {

// The token being handled and its text; a held-back game start replaces the scanner's token.
struct CurrentToken {
    MoveKind kind = NoToken;
    // Owns the characters that text points to when a held-back start is replayed; otherwise text
    // points at the scanner's own token text.
    std::string heldText;
    const char* text = "";
};
CurrentToken current;

MoveKind ReadToken(bool usePending) {
    // The ply must be set again before each token, because every recorded move changes it.
    scanPly = gameRecord.forwardMost;
    if (usePending && gameLoader.pendingStartToken != NoToken) {
        current.kind = gameLoader.pendingStartToken;
        current.heldText = std::move(gameLoader.pendingStartText);
        current.text = current.heldText.c_str();
        // Clearing the kind makes the held-back start a one-time token: the next call reads from
        // the scanner again.
        gameLoader.pendingStartToken = NoToken;
        return current.kind;
    }
    current.kind = NextGameToken();
    current.text = tokenText;
    return current.kind;
}

MoveKind ReadToken() {
    return ReadToken(false);
}

bool IsAnalysing() {
    return gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile;
}

// Relies on the result kinds being neighbours in MoveKind, from a White win to an unfinished game.
bool IsResult(MoveKind kind) {
    return kind >= ResultWhiteWins && kind <= ResultUnfinished;
}

// The ranges depend on the order of MoveKind: a kind inserted inside one of them would be played
// as a move.
bool IsRecordableMove(MoveKind kind) {
    return (kind >= WhiteShortCastle && kind <= WhiteShortCastleFromD) ||
           (kind >= BlackShortCastle && kind <= BlackShortCastleFromD) ||
           (kind >= WhitePromotesKnight && kind <= BlackEnPassant) || kind == PlainMove;
}

bool Fail(const char* message) {
    ShowError(message, 0);
    return false;
}

bool FailWithReset(const char* message) {
    Reset(true);
    return Fail(message);
}

// Comments of a file lose their brackets and leading newlines; each ends in one newline.
void AppendFileComment(int ply, const char* text) {
    std::string_view body(text);
    // Only the opening bracket is checked; the last character is then dropped whatever it is. So
    // "{good}" becomes "good", a lone "{" becomes empty, and text without a bracket is kept whole.
    if (!body.empty() && std::strchr("([{", body.front())) {
        body.remove_prefix(1);
        if (!body.empty()) body.remove_suffix(1);
    }
    // Carriage returns are dropped: the line ends around the text are both kinds.
    size_t first = body.find_first_not_of("\r\n");
    // A comment made up only of line ends adds nothing, not even the closing newline.
    if (first == std::string_view::npos) return;
    body = body.substr(first, body.find_last_not_of("\r\n") - first + 1);
    std::string& comment = gameRecord.comments[ply];
    comment.reserve(comment.size() + body.size() + 1);
    // Copies the stretches between carriage returns: "a\r\nb" is appended as "a" and then "\nb".
    for (;;) {
        size_t cr = body.find('\r');
        comment.append(body.substr(0, cr));
        if (cr == std::string_view::npos) break;
        body.remove_prefix(cr + 1);
    }
    comment += '\n';
}

void ParsedComment() {
    DebugLog("Parsed Comment: %s\n", current.text);
    // While moves are being read the current ply follows the end of the record, so a comment
    // belongs to the move before it, or to the start position when there is none.
    AppendFileComment(gameRecord.currentPly, current.text);
}

// What a result token says beside the score: the bracketed text, or the words themselves.
std::string ResultDetailsOf(const char* text) {
    std::string_view token(text);
    // Braces are tried before parentheses, so "{White resigns} 1-0" gives "White resigns" and
    // parentheses inside braces stay in the text. An unclosed bracket takes everything after it.
    for (auto [open, close] : {std::pair{'{', '}'}, std::pair{'(', ')'}}) {
        size_t start = token.find(open);
        if (start == std::string_view::npos) continue;
        size_t end = token.find(close, start + 1);
        return std::string(token.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    }
    // A bare score such as "1-0" or "*" has no details; other text without brackets, such as
    // "White resigns", is returned whole.
    if (!token.empty() && std::strchr("*01", token.front())) return "";
    return std::string(token);
}

// Used when the moves stop without a result token, so that a final mate or stalemate still ends
// the game. At an even ply White is to move, so checkmate there is a win for Black.
void MateCheck() {
    int ply = gameRecord.currentPly;
    BoardSquares board = gameRecord.positions[ply];
    switch (GetMateState(board, RuleFlagsForPly(ply), EpAnyFile)) {
        case Checkmate:
            if (ply % 2 == 0)
                GameEnds(ResultBlackWins, "Black mates", EndByGameFile);
            else
                GameEnds(ResultWhiteWins, "White mates", EndByGameFile);
            break;
        case Stalemate:
            GameEnds(ResultDraw, "Stalemate", EndByGameFile);
            break;
        default:
            break;
    }
}

// The bad move would have been the next one: ply 4 gives "3. " before the text and ply 5 gives
// "3... ".
void ReportBadMove(const char* what) {
    int ply = gameRecord.forwardMost;
    std::string message = std::string(what) + ": " + std::to_string(ply / 2 + 1) + "." +
                          (ply % 2 == 0 ? " " : ".. ") + current.text;
    ShowError(message, 0);
}

// The tests run from left to right, so a string that ends early fails at its NUL and nothing
// beyond it is read.
bool ValidSquare(const char* square) {
    return square[0] >= 'a' && square[0] <= 'h' && square[1] >= '1' && square[1] <= '8';
}

// Plays scannedMove into the record; false when it names no squares (nothing to trust).
bool RecordScannedMove(bool drop) {
    const char* move = scannedMove;
    // A drop has the form "N@f3" and needs one valid square; an ordinary move such as "e2e4" needs
    // two.
    if (drop ? (move[1] != '@' || !ValidSquare(move + 2))
             : (!ValidSquare(move) || !ValidSquare(move + 2)))
        return false;
    thinkingLine.clear();
    if (drop) {
        bool white = gameRecord.forwardMost % 2 == 0;
        // The side to move, not the case used in the file, decides the colour of the dropped
        // piece: upper case for White, lower case for Black.
        char letter = white ? UpperCaseChar(move[0]) : LowerCaseChar(move[0]);
        RecordMove(PieceFromLetter(letter), DropRank, move[2] - 'a', move[3] - '1', 0);
    } else {
        // Files and ranks become 0-based, so "e2e4" is passed as 4, 1, 4, 3; the fifth character
        // goes along unchanged.
        RecordMove(move[0] - 'a', move[1] - '1', move[2] - 'a', move[3] - '1', move[4]);
    }
    gameRecord.currentPly = gameRecord.forwardMost;
    return true;
}

// Ends the feeding of moves: the file pointer is cleared, so LoadNextGameMove reads no more, and
// the constant false can be returned directly by the token handlers. The board and clocks are
// refreshed here only when no delayed replay or pause is in play.
bool StopLoading() {
    bool instant = appSettings.matchMode || (appSettings.timeDelay == 0 && !controller.pauseActive);
    if (instant) {
        RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
        ShowBothClocks();
        if (!controller.matchInProgress) ShowCommentOfPosition(gameRecord.currentPly);
    }
    DisarmReplayTick();
    gameLoader.gameFile = nullptr;
    return false;
}

bool StartOfNextGame(MoveKind kind) {
    DebugLog("Parsed start of next game: %s\n", current.text);
    MateCheck();
    // This token has already been taken from the scanner but belongs to the next game. Its kind
    // and a copy of its text are kept, so that a later load that reads on in the same stream can
    // begin with it.
    gameLoader.pendingStartToken = kind;
    gameLoader.pendingStartText = current.text;
    return StopLoading();
}

// One token's effect on the record: true when more may follow, false when loading stops.
bool HandleGameToken(MoveKind kind, bool& again) {
    // The flag asks LoadNextGameMove for another token within the same call. A move or comment
    // leaves it false and returns true, which ends that call but not the loading.
    again = false;
    if (IsRecordableMove(kind) || kind == WhitePieceDrop || kind == BlackPieceDrop) {
        DebugLog("Parsed %s into %s\n", current.text, scannedMove);
        if (RecordScannedMove(kind == WhitePieceDrop || kind == BlackPieceDrop)) return true;
        ReportBadMove("Illegal move");
        return StopLoading();
    }
    switch (kind) {
        case IllegalMove:
            // With legality testing off, a move the scanner calls illegal is still played as long
            // as its text names two valid squares.
            if (appSettings.testLegality) {
                DebugLog("Parsed IllegalMove: %s\n", current.text);
                ReportBadMove("Illegal move");
                return StopLoading();
            }
            DebugLog("Parsed %s into IllegalMove %s\n", current.text, scannedMove);
            if (RecordScannedMove(false)) return true;
            ReportBadMove("Illegal move");
            return StopLoading();
        case AmbiguousMove:
            DebugLog("Parsed AmbiguousMove: %s\n", current.text);
            ReportBadMove("Ambiguous move");
            return StopLoading();
        case ResultWhiteWins:
        case ResultBlackWins:
        case ResultDraw:
        case ResultUnfinished: {
            DebugLog("Parsed game end: %s\n", current.text);
            std::string details = ResultDetailsOf(current.text);
            // The result given in the file is used as it stands; mate is not checked on this path.
            GameEnds(kind, details.c_str(), EndByGameFile);
            return StopLoading();
        }
        case EndOfInput:
            DebugLog("Parser hit end of file\n");
            MateCheck();
            return StopLoading();
        case FirstMoveNumber:
            // A listing game starts at its header line, so a number 1 inside it is ignored. In
            // other games it marks the next game; the number 1 that opens the moves is normally
            // passed over by FeedMoves before it gets here.
            if (gameLoader.gameStartToken != ListingGameStart) return StartOfNextGame(kind);
            [[fallthrough]];
        case PositionDiagram:
        case TimeStamp:
        case NumericGlyph:
            DebugLog("Parser ignoring: '%s' (%d)\n", current.text, static_cast<int>(kind));
            // An ignored token leaves the record as it is, so the next one is read at once.
            again = true;
            return true;
        case ListingGameStart:
        case FileGameStart:
        case PGNTag:
            return StartOfNextGame(kind);
        case Comment:
            ParsedComment();
            return true;
        default:
            DebugLog("Parsed ImpossibleMove: %s\n", current.text);
            ReportBadMove("Illegal move");
            return StopLoading();
    }
}

// A stream that cannot be rewound only moves forward: after game 3 of the same file only game 4
// can be reached, and a new file must begin with game 1.
bool SequentialReadAllowed(std::FILE* file, std::FILE* previous, int number) {
    if (file == previous) return number == gameLoader.lastGameNumber + 1;
    return number == 1;
}

// Passes `starts` game starts; the last token read is the current one.
bool FindGameStart(int starts, bool usePending) {
    // Records which kind of token opened the latest game, because that decides whether a following
    // tag or number 1 starts another game or belongs to the same one.
    gameLoader.gameStartToken = NoToken;
    while (starts > 0) {
        MoveKind kind = ReadToken(usePending);
        switch (kind) {
            case EndOfInput:
                return FailWithReset("Game not found in file");
            case ListingGameStart:
            case FileGameStart:
                gameLoader.gameStartToken = kind;
                --starts;
                break;
            case FirstMoveNumber:
                // Numbers 1 are counted only in a file of bare games. Once a header or tag has
                // been seen, a number 1 is taken as part of that game, which would otherwise count
                // twice.
                if (gameLoader.gameStartToken == NoToken ||
                    gameLoader.gameStartToken == FirstMoveNumber) {
                    gameLoader.gameStartToken = FirstMoveNumber;
                    --starts;
                }
                break;
            case PGNTag:
                // Tags right after an old-style header belong to the game that header has already
                // counted.
                if (gameLoader.gameStartToken != FileGameStart) --starts;
                gameLoader.gameStartToken = PGNTag;
                // At the wanted game the first tag stays current, so that ReadTags gets the whole
                // block. For an earlier game the block is skipped, which makes it count once
                // however many tags it has.
                if (starts == 0) break;
                while (kind == PGNTag || kind == Comment) kind = ReadToken();
                break;
            default:
                break;
        }
    }
    DebugLog("Parsed game start '%s' (%d)\n", current.text, static_cast<int>(current.kind));
    return true;
}

// An old-style header is followed by the players line: skip to what starts the game proper.
void SkipFileHeader() {
    for (;;) {
        MoveKind kind = ReadToken();
        if (kind == FirstMoveNumber || kind == Comment || kind == PositionDiagram || kind == PGNTag)
            return;
        if (kind == EndOfInput || kind == ListingGameStart || kind == FileGameStart) {
            // The input or the game ended before anything playable came, so the token is turned
            // into an end of input, which NoMovesInGame reports as an empty game.
            current.kind = EndOfInput;
            return;
        }
    }
}

bool SetUpFromFen() {
    BoardSquares board{};
    bool blackToMove = false;
    bool ok = ReadFen(board, blackToMove, currentTags.fen->c_str());
    // The tag is used up here, good or bad; otherwise ReadTags would set the position up again
    // after every later tag of the block.
    currentTags.fen.reset();
    if (!ok) return FailWithReset("Bad FEN position in file");
    // Also tells ReadDiagram to leave the position alone and PrepareEngine to send it to the
    // engine.
    controller.fromSetupPosition = true;
    StartRecordAt(board, blackToMove);
    return true;
}

// Server games name their variant in the event ("rated wild 22 game"). Only such a name
// counts: a tournament called "Moscow4" or "Frankfurt" is no variant game.
bool EventNamesVariant() {
    if (!currentTags.event) return false;
    // The names are in lower case: one lowered copy serves every search.
    std::string event = *currentTags.event;
    for (char& c : event) c = LowerCaseChar(c);
    if (std::strstr(event.c_str(), "wild")) return true;
    // Walks the variants in enumeration order up to VariantUnknown, so a variant placed outside
    // that range is not searched for.
    for (int v = VariantWildCastle; v < VariantUnknown; ++v)
        if (std::strstr(event.c_str(), VariantName(static_cast<ChessVariant>(v)))) return true;
    return false;
}

// The tag block and the comments around it; false after a bad FEN.
bool ReadTags(bool listingGame) {
    int stored = 0;
    // Comments count as part of the block only once a tag has been seen; a comment that comes
    // first is left for NoMovesInGame.
    bool sawTags = current.kind == PGNTag;
    while (current.kind == PGNTag || (sawTags && current.kind == Comment)) {
        if (current.kind == Comment) {
            ParsedComment();
        } else {
            DebugLog("Parsed PGNTag: %s\n", current.text);
            if (ReadPgnTag(current.text, currentTags) == 0) ++stored;
            // Tested after every tag, so the position is set up as soon as its FEN arrives.
            if (currentTags.fen && !SetUpFromFen()) return false;
        }
        ReadToken();
    }
    if (stored == 0) {
        // Saved first because the next call fills in the game information anew.
        std::optional<std::string> listingEvent = currentTags.event;
        SetGameInfoForMode();
        // The listing's header line names the game; keep it as the event.
        if (listingGame) currentTags.event = listingEvent;
        HideTagsWindow();
        return true;
    }
    // A variant given by the tags wins; the event name is consulted only when they leave the game
    // normal.
    if (currentTags.variant == VariantNormal && EventNamesVariant())
        currentTags.variant = VariantFromName(currentTags.event->c_str());
    if (!controller.matchInProgress) ShowTags(TagsText(currentTags));
    return true;
}

// Squares of a diagram, rank 8 first; what follows them tells the side to move.
void SetUpFromDiagram(const char* text) {
    BoardSquares board{};
    // Squares that a short diagram does not reach stay empty.
    for (auto& rank : board) rank.fill(EmptySquare);
    const char* p = text;
    for (int square = 0; square < 64 && *p; ++p) {
        // The braced form starts with '{', which is no square either.
        if (std::strchr("\t\n\r -[{", *p)) continue;
        // Square 0 is a8, stored at rank index 7 and file 0; square 63 is h1, at rank index 0 and
        // file 7.
        board[7 - square / 8][square % 8] = PieceFromLetter(*p);
        ++square;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    controller.fromSetupPosition = true;
    // Only the lower-case word "black" directly after the squares gives Black the move; anything
    // else means White.
    StartRecordAt(board, std::strncmp(p, "black", 5) == 0);
}

void ReadDiagram() {
    if (current.kind != PositionDiagram) return;
    DebugLog("Parsed PositionDiagram: %s\n", current.text);
    // A position from a FEN tag has priority, but the diagram token is still passed over.
    if (!controller.fromSetupPosition) SetUpFromDiagram(current.text);
    ReadToken();
}

void PrepareEngine() {
    if (!appSettings.noChessProgram) {
        if (!firstEngine.process) StartEngine(firstEngine);
        InitEngine(firstEngine);
        // In force mode the engine accepts moves without answering them, which is needed while
        // moves from a file are sent to it.
        SendToEngine("force\n", firstEngine);
    }
    if (controller.fromSetupPosition) {
        SendPositionToEngine(firstEngine, gameRecord.forwardMost);
        ShowBothClocks();
    }
}

bool NoMovesInGame() {
    // Comments before the first move are stored at the start position, and the token after them
    // stays current for FeedMoves.
    while (current.kind == Comment) {
        ParsedComment();
        ReadToken();
    }
    // A result with no move before it also counts as an empty game.
    if (current.kind != EndOfInput && !IsResult(current.kind)) return false;
    ShowMessage("", "No moves in game");
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
    ShowBothClocks();
    gameMode = ModeEditGame;
    ShowModeInMenu();
    gameLoader.gameFile = nullptr;
    return true;
}

void ShowStartComment() {
    int ply = gameRecord.currentPly;
    bool replaying = appSettings.timeDelay != 0;
    if (controller.matchInProgress) return;
    if (!gameRecord.comments[ply].empty() && (controller.pauseActive || replaying))
        ShowCommentOfPosition(ply);
    if (replaying) RedrawBoard(false, &gameRecord.positions[ply]);
}

// Called after every loading step, so each newly recorded position gets both clock values.
void StoreClocksAtEnd() {
    gameRecord.whiteClockAt[gameRecord.forwardMost] = whiteTimeLeft;
    gameRecord.blackClockAt[gameRecord.forwardMost] = blackTimeLeft;
}

void FeedMoves() {
    bool more = true;
    // The current token was read by the earlier steps and must be handed over, or the first move
    // would be lost. A number 1 carries no move and is dropped.
    if (current.kind != FirstMoveNumber) {
        more = LoadNextGameMove(current.kind);
        StoreClocksAtEnd();
    }
    while (more) {
        more = LoadNextGameMove(NoToken);
        StoreClocksAtEnd();
    }
}

// Player names come only from a list entry, because the file's tags have not been read yet.
// Otherwise game 3 of "games" is titled "games 3", and game 1 just "games".
void ShowGameTitle(const IndexedGame* entry, const std::string& title, int number) {
    if (entry && entry->info.white && entry->info.black) {
        ShowTitle(*entry->info.white + " vs. " + *entry->info.black);
    } else if (!title.empty()) {
        ShowTitle(number < 2 ? title : title + " " + std::to_string(number));
    }
}

// Starts from the standard position; a FEN tag or a diagram read later replaces it.
void EmptyRecord() {
    gameRecord.backwardMost = gameRecord.forwardMost = gameRecord.currentPly = 0;
    gameRecord.positions[0] = standardStartPosition;
    HaltClocks();
}

}  // namespace

bool OpenAndLoadGame(const char* path, int number, const char* title, bool useList) {
    std::FILE* file = OpenForReading(path);
    if (!file) return false;
    if (file == stdin) title = "stdin";
    // Number 0 together with useList asks for the list. CanRewind is tested last and leaves the
    // file at its start; a pipe cannot be indexed and falls through to game 1.
    if (useList && number == 0 && CanRewind(file)) {
        int error = BuildGameList(file);
        if (error != 0) ShowError("Cannot build game list", error);
        if (gameListEntries.size() > 1) {
            std::FILE* shown = gameListWindow.gameListFile;
            // The old list's file is closed only if the loader does not hold it as well, since
            // LoadGame closes that one itself.
            if (shown && shown != file && shown != gameLoader.lastGameFile) CloseLoadedFile(shown);
            ShowGameList(file, title);
            return true;
        }
        // One game, none or a failed index makes a list pointless, so the first game is loaded
        // directly.
        HideGameList();
        number = 1;
    }
    if (number == 0) number = 1;
    return LoadGame(file, number, title, false);
}

bool LoadGame(std::FILE* file, int number, const char* titleText, bool useList) {
    std::string title = titleText ? titleText : "";
    DebugLog("LoadGame(): on entry, gameMode %d\n", static_cast<int>(gameMode));
    // Saved now because the reset and the loading below change the mode; analysis is resumed from
    // this value at the end.
    GameMode entryMode = gameMode;
    if (gameMode == ModeTraining) SetTrainingMenusOff();
    if (gameMode != ModeBeginning) Reset(false);

    std::FILE* previous = gameLoader.lastGameFile;
    // The same file stays open, which is what lets relative loads go on in it.
    if (previous && previous != file) {
        CloseLoadedFile(previous);
        gameLoader.lastGameFile = nullptr;
    }

    int starts = number;
    bool continuing = false;
    // The next game of a list is mostly still in the scanner's buffer: no seek, no new reading.
    bool held = false;
    const IndexedGame* entry = nullptr;
    if (useList) {
        entry = GameListEntry(number - 1);
        if (!entry) return Fail("Game number out of range");
        held = ScanFromHeldOffset(file, entry->offset);
        if (!held && std::fseek(file, entry->offset, SEEK_SET) != 0)
            return Fail("Can't seek on game file");
        SelectInGameList(number);
        // The list has already led to the start of the game, so just one start is passed; without
        // a list the games are counted from the beginning of the file.
        starts = 1;
    } else {
        std::FILE* listed = gameListWindow.gameListFile;
        // The previous file may have been closed above, so comparing with it prevents a second
        // close.
        if (listed && listed != file && listed != previous) CloseLoadedFile(listed);
        gameListWindow.gameListFile = nullptr;
        DropGameList();
        if (!CanRewind(file)) {
            if (!SequentialReadAllowed(file, previous, number))
                return Fail("Can't seek on game file");
            // The stream already stands before the wanted game, so only one more start has to be
            // passed.
            starts = 1;
            continuing = file == previous;
        }
    }
    // A held-back start fits only the place where reading stopped; after a rewind or in another
    // file it would be counted as a game that is not there.
    if (!continuing) gameLoader.pendingStartToken = NoToken;

    // Remembered before the game is looked for, so relative loads count from this number even if
    // the search fails.
    gameLoader.lastGameFile = file;
    gameLoader.lastGameNumber = number;
    gameLoader.lastGameTitle = title;
    gameLoader.lastGameUseList = useList;
    // Reading on through a pipe: the scanner still holds what it read past the last game.
    if (!held && (!continuing || scanner.input.file != file)) ScanFromFile(file);

    ShowGameTitle(entry, title, number);
    if (!IsAnalysing()) {
        gameMode = ModePlayFromFile;
        ShowModeInMenu();
    }
    EmptyRecord();

    if (!FindGameStart(starts, continuing)) return false;
    bool listingGame = gameLoader.gameStartToken == ListingGameStart;
    if (gameLoader.gameStartToken == FileGameStart) {
        SkipFileHeader();
    } else if (listingGame) {
        currentTags.event = current.text;
        // The header line itself is no move: go on to what follows it.
        ReadToken();
    }

    // Must be cleared before the tags and the diagram are read, since either may set it for this
    // game.
    controller.fromSetupPosition = false;
    if (!ReadTags(listingGame)) return false;
    ReadDiagram();
    // The engine is prepared only now because it may need the start position that the tags or the
    // diagram have set.
    PrepareEngine();
    if (NoMovesInGame()) return true;
    ShowStartComment();
    if (IsAnalysing()) thinkingStats.statusAnswered = true;

    // LoadNextGameMove reads only while this is set, so it comes directly before the moves are
    // fed.
    gameLoader.gameFile = file;
    FeedMoves();

    // Feeding left the current ply at the end of the game; the replay begins at the first
    // position.
    gameRecord.currentPly = gameRecord.backwardMost;
    TheFrontEnd().FillHistoryWindow(gameRecord.backwardMost, gameRecord.forwardMost,
                                    gameRecord.currentPly);
    if (entryMode == ModeAnalysis || entryMode == ModeAnalyzeFile) EnterAnalyzeFileMode();
    // A match or zero delay goes straight to the last position for editing, and a positive delay
    // plays the first replay step. A negative delay does neither and stays at the start.
    if (controller.matchInProgress || appSettings.timeDelay == 0) {
        ToEnd();
        gameMode = ModeEditGame;
        ShowModeInMenu();
    } else if (appSettings.timeDelay > 0) {
        ReplayStep();
    }
    DebugLog("LoadGame(): on exit, gameMode %d\n", static_cast<int>(gameMode));
    return true;
}

bool LoadNextGameMove(MoveKind token) {
    // Leaving these modes during a load stops the feeding.
    if (gameMode != ModeAnalysis && gameMode != ModeAnalyzeFile && gameMode != ModePlayFromFile &&
        gameMode != ModeTraining) {
        gameLoader.gameFile = nullptr;
        return false;
    }
    bool again = true;
    bool more = true;
    while (again) {
        MoveKind kind = token;
        // The given token serves only the first pass; if it is ignored, the following ones come
        // from the file.
        token = NoToken;
        if (kind == NoToken) {
            if (!gameLoader.gameFile) return false;
            kind = ReadToken();
        } else {
            current.kind = kind;
        }
        more = HandleGameToken(kind, again);
    }
    return more;
}

// An offset of 1 loads the next game, -1 the one before and 0 the same game again. Only the lower
// bound is checked here; LoadGame finds out when the number is too high.
bool LoadRelativeGame(int offset) {
    if (!gameLoader.lastGameFile) return Fail("No game has been loaded yet");
    int target = gameLoader.lastGameNumber + offset;
    if (target < 1) return Fail("Can't back up any further");
    std::string title = gameLoader.lastGameTitle;
    return LoadGame(gameLoader.lastGameFile, target, title.c_str(), gameLoader.lastGameUseList);
}

bool AutoPlayOneMove() {
    int ply = gameRecord.currentPly;
    DebugLog("AutoPlayOneMove(): current %d\n", ply);
    if (gameMode != ModePlayFromFile) return false;
    // All recorded moves have been shown, so the game is handed over for editing and ReplayStep
    // ends.
    if (ply >= gameRecord.forwardMost) {
        gameMode = ModeEditGame;
        ShowModeInMenu();
        return false;
    }
    const char* move = gameRecord.moveText[ply].data();
    bool highlight = appSettings.highlightLastMove;
    if (move[1] == '@') {
        // A dropped piece comes from no square, so there is no origin to highlight and nothing to
        // animate.
        if (highlight) SetLastMoveHighlight(-1, -1, move[2] - 'a', move[3] - '1');
    } else {
        int fromX = move[0] - 'a', fromY = move[1] - '1', toX = move[2] - 'a', toY = move[3] - '1';
        // Uses the position before the move, so it comes before the current ply is advanced.
        AnimatePieceMove(gameRecord.positions[ply], fromX, fromY, toX, toY);
        if (highlight) SetLastMoveHighlight(fromX, fromY, toX, toY);
    }
    ShowMoveWithThinking(ply);
    SendMoveToEngine(ply, firstEngine);
    gameRecord.currentPly = ply + 1;
    ShowBothClocks();
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
    ShowCommentOfPosition(gameRecord.currentPly);
    return true;
}

void ReplayStep() {
    while (AutoPlayOneMove()) {
        // In a match or with zero delay the remaining moves are played in this one call.
        if (controller.matchInProgress || appSettings.timeDelay == 0) continue;
        // A delay of 1.5 arms the tick with 1500. With a negative delay no tick is armed, and each
        // call plays one move.
        if (appSettings.timeDelay > 0 && gameMode != ModeAnalyzeFile)
            ArmReplayTick(static_cast<long>(appSettings.timeDelay * 1000));
        return;
    }
}

}  // namespace pavlor

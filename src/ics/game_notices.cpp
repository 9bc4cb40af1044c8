// Server notices about games: observation, examination, rejected moves, clocks, game start and
// end.
#include <cstdlib>
#include <string>

#include "clocks/clocks.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "engines/analysis.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/parser_scan.h"
#include "ics/zippy.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
// Nothing is added after the command, so the caller must supply the newline that ends it.
void SendQuietly(const char* command) {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend(command);
}

// Text without leading digits reads as 0, which differs from the -1 kept when there is no game.
// Anything after the digits is ignored, so "12 (ann" still names game 12.
bool IsGameNumber(const std::string& text) {
    return !text.empty() && std::atoi(text.c_str()) == ics.icsGameNumber;
}

// The group's patterns; NoticeStarts below must name every list.
constexpr const char* ObservationAdded[] = {"Adding game * to observation list"};
constexpr const char* Notification[] = {"Game notification: * (*) vs. * (*)"};
// The second form begins in the middle of a sentence. It can still match because the notices are
// tried at every byte, not just at the start of a line.
constexpr const char* ExamineStart[] = {"Entering examine mode for game *",
                                        "has made you an examiner of game *"};
constexpr const char* RejectedMove[] = {"Illegal move", "Not a legal move", "Your king is in check",
                                        "It isn't your turn", "It is not your move"};
constexpr const char* StillTime[] = {"still have time", "not out of time",
                                     "either player is out of time", "has timeseal; checking"};
constexpr const char* TimeAdded[] = {"added * seconds to", "seconds were added to"};
constexpr const char* ClockPaused[] = {"clock paused"};
constexpr const char* ClockResumed[] = {"clock resumed"};
// Both forms give the names stars 1 and 4 and the ratings stars 2 and 5. In "Creating: ann (1500)
// bob (1600)" the third star is empty. With "[white]" before bob, the first form takes "[white]"
// as star 4, fails on the missing bracket, and the second form matches.
constexpr const char* Creating[] = {"Creating: * (*)* * (*)", "Creating: * (*) [*] * (*)"};
// "{Game 7 (ann vs. bob) ann resigns} 0-1" gives "7", "ann", "bob", "ann resigns" and " 0-1", the
// last with its leading space.
constexpr const char* GameLine[] = {"{Game * (* vs. *) *}*"};
constexpr const char* ObservingEnd[] = {"Removing game * from observation",
                                        "no longer observing game *",
                                        "Game * (*) has no examiners"};
constexpr const char* ExaminingEnd[] = {"no longer examining game *"};

// Evaluated at compile time, so an empty pattern or one that begins with a star stops the build. A
// list left out here would go untried wherever no listed pattern shares its first byte.
constexpr StartBytes NoticeStarts(ObservationAdded, Notification, ExamineStart, RejectedMove,
                                  StillTime, TimeAdded, ClockPaused, ClockResumed, Creating,
                                  GameLine, ObservingEnd, ExaminingEnd);

bool RecogniseObservationAdded(ScanContext& c) {
    if (MatchAny(c, ObservationAdded) < 0) return false;
    icsParser.parseState = ParseAwaitingPrompt;
    return true;
}

// The setting and the mode are tested before the match, so a notice that may not be acted on is
// left for the later recognisers instead of being taken here.
bool RecogniseGameNotification(ScanContext& c) {
    if (!appSettings.autoObserve || (gameMode != ModeIcsIdle && gameMode != ModeBeginning))
        return false;
    if (MatchAny(c, Notification) < 0) return false;
    const std::string &white = Star(1), &black = Star(3);
    // Black is followed only when an escape sequence starts White's rating but not White's name.
    // In every other case White is the player to observe.
    bool takeBlack =
        (white.empty() || white[0] != '\033') && !Star(2).empty() && Star(2)[0] == '\033';
    std::string name = CleanName(takeBlack ? black : white);
    IcsSend((ics.icsCommandPrefix + "observe " + name + "\n").c_str());
    ics.pendingWhite = white.substr(0, 127);
    ics.pendingBlack = black.substr(0, 127);
    // A rating without digits, such as "++++", becomes -1, the same value as a rating that was
    // never set.
    ics.pendingWhiteRating = FirstNumber(Star(2));
    ics.pendingBlackRating = FirstNumber(Star(4));
    DebugLog("Ratings from 'Game notification:' %s %d, %s %d\n", ics.pendingWhite.c_str(),
             ics.pendingWhiteRating, ics.pendingBlack.c_str(), ics.pendingBlackRating);
    return true;
}

bool RecogniseExamineStart(ScanContext& c) {
    if (MatchAny(c, ExamineStart) < 0) return false;
    // Both patterns put the game number in star 1, and a final star runs to the line end, so
    // trailing text may follow the number.
    bool ours = (gameMode == ModeIcsIdle || gameMode == ModeIcsObserving) && IsGameNumber(Star(1));
    if (!ours) {
        // The mode stays as it is. The server is only asked to send the board again, and the
        // notice still counts as recognised.
        SendQuietly("refresh\n");
        return true;
    }
    gameMode = ModeIcsExamining;
    ShowModeInMenu();
    // During a pause the shown position stays put and only the new end is noted. Otherwise the
    // display moves on to the last ply.
    if (controller.pauseActive)
        navigation.pausedExamEnd = gameRecord.forwardMost;
    else if (gameRecord.currentPly < gameRecord.forwardMost)
        ForwardInner(gameRecord.forwardMost);
    return true;
}

// The server refused the move just sent: it is taken back.
bool RecogniseRejectedMove(ScanContext& c) {
    // The flag is tested first, so these phrases mean nothing unless a move is awaiting its
    // answer. Clearing it lets one sent move be taken back at most once.
    if (!ics.moveSentToIcs || MatchAny(c, RejectedMove) < 0) return false;
    ics.moveSentToIcs = false;
    GameRecord& r = gameRecord;
    if (r.forwardMost <= r.backwardMost) return true;
    // With forwardMost 7, both plies become 6: position 6 is drawn and move 5 is shown as the last
    // one. The check above keeps this from going below backwardMost.
    r.forwardMost = r.currentPly = r.forwardMost - 1;
    ShowMoveWithThinking(r.currentPly - 1);
    ShowMoveError("Illegal move (rejected by ICS)");
    RedrawBoard(false, &r.positions[r.currentPly]);
    PassClockAfterMove();
    return true;
}

bool RecogniseClockNotices(ScanContext& c) {
    if (MatchAny(c, StillTime) >= 0) {
        // The notice does not say whose flag was claimed, so both are cleared.
        controller.whiteFlagFell = controller.blackFlagFell = false;
        return true;
    }
    if (MatchAny(c, TimeAdded) >= 0) {
        // The local clocks are not adjusted from the notice. The refreshed board is relied on for
        // the new times.
        SendQuietly("refresh\n");
        return true;
    }
    // The flag makes pause and resume alternate: a second "clock paused" before a resume is not
    // recognised and does not halt the clocks again.
    if (!ics.clockPausedByIcs && MatchAny(c, ClockPaused) >= 0) {
        ics.clockPausedByIcs = true;
        HaltClocks();
        return true;
    }
    if (ics.clockPausedByIcs && MatchAny(c, ClockResumed) >= 0) {
        ics.clockPausedByIcs = false;
        RunClockOfMover();
        return true;
    }
    return false;
}

bool RecogniseCreating(ScanContext& c) {
    if (MatchAny(c, Creating) < 0) return false;
    ics.pendingWhite = CleanName(Star(1)).substr(0, 127);
    ics.pendingBlack = CleanName(Star(4)).substr(0, 127);
    ics.pendingWhiteRating = FirstNumber(Star(2));
    ics.pendingBlackRating = FirstNumber(Star(5));
    DebugLog("Ratings from 'Creating:' %s %d, %s %d\n", ics.pendingWhite.c_str(),
             ics.pendingWhiteRating, ics.pendingBlack.c_str(), ics.pendingBlackRating);
    return true;
}

// " 1-0" is a win for White, "0-1" for Black and "1/2-1/2" a draw, told from "1-0" by the slash
// after the 1. "*" or blank text counts as unfinished.
MoveKind ResultOfText(const std::string& text) {
    size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return ResultUnfinished;
    if (text[p] == '0') return ResultBlackWins;
    if (text[p] == '1')
        return p + 1 < text.size() && text[p + 1] == '/' ? ResultDraw : ResultWhiteWins;
    return ResultUnfinished;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

void GameAnnounced(const std::string& number, const std::string& text, const std::string& white,
                   const std::string& black) {
    ics.announcedGameNumber = std::atoi(number.c_str());
    size_t space = text.find(' ');
    // The first word is dropped: "Creating rated blitz match" leaves "rated blitz match".
    ics.announcedGameDescription = space == std::string::npos ? "" : text.substr(space + 1);
    if (appSettings.zippyPlay) ZippyGameStart(white.c_str(), black.c_str());
}

// Without the automatic player, the finished game is left in place. With it, the engine is started
// if it has no process, and Reset comes last.
void GameEnded(MoveKind result, const std::string& reason) {
    GameEnds(result, reason.c_str(), EndByIcs);
    if (!appSettings.zippyPlay) return;
    ZippyGameEnd(result, reason.c_str());
    if (!firstEngine.process) StartEngine(firstEngine);
    Reset(true);
}

bool RecogniseGameLine(ScanContext& c) {
    if (MatchAny(c, GameLine) < 0) return false;
    // These are copies because Star returns references into captures that later matches overwrite.
    std::string number = Star(1), white = Star(2), black = Star(3), text = Star(4),
                result = Star(5);
    // Starts and ends share one line form, and only the opening word of the fourth star tells them
    // apart.
    if (StartsWith(text, "Creating ") || StartsWith(text, "Continuing ")) {
        GameAnnounced(number, text, white, black);
        return true;
    }
    if (gameMode != ModeIcsIdle && gameMode != ModeBeginning && IsGameNumber(number))
        GameEnded(ResultOfText(result), text);
    return true;
}

// The number -1 keeps later notices about the old game from matching, and the cleared flag keeps a
// late rejection from taking back a move.
void LeaveGame() {
    gameMode = ModeIcsIdle;
    ShowModeInMenu();
    ics.icsGameNumber = -1;
    ics.moveSentToIcs = false;
}

// Notices about other games are recognised too, but change nothing. Clocks are halted only when
// observation ends, not when examining does.
bool RecogniseObservationEnd(ScanContext& c) {
    if (MatchAny(c, ObservingEnd) >= 0) {
        if (gameMode == ModeIcsObserving && IsGameNumber(Star(1))) {
            HaltClocks();
            LeaveGame();
        }
        return true;
    }
    if (MatchAny(c, ExaminingEnd) < 0) return false;
    if (gameMode == ModeIcsExamining && IsGameNumber(Star(1))) LeaveGame();
    return true;
}
}  // namespace

bool RecogniseGameNotices(ScanContext& c) {
    // Tried at every byte; a failed notice changes nothing.
    if (!NoticeStarts.MayStart(c.buffer[c.position])) return false;
    // The chain stops at the first recogniser that accepts, so one notice is handled once.
    return RecogniseObservationAdded(c) || RecogniseGameNotification(c) ||
           RecogniseExamineStart(c) || RecogniseRejectedMove(c) || RecogniseClockNotices(c) ||
           RecogniseCreating(c) || RecogniseGameLine(c) || RecogniseObservationEnd(c);
}

}  // namespace pavlor

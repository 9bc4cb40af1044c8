// Move lists: their header, body and end are found in the stream; the list itself is read by
// MoveListParser.
#include <string>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "engines/analysis.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/move_list.h"
#include "ics/parser_scan.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
// Values of ics.moveListState. A requested list goes from ListRequested through
// ListHeaderOfRequested to ListBody, an unrequested one from ListNone through
// ListHeaderUnrequested to ListBody, and FinishMoveList returns both to ListNone.
// RecogniseBoardStart compares with the bare number 4, so ListBody must keep that value.
enum MoveListState {
    ListNone = 0,
    ListRequested = 1,
    ListHeaderOfRequested = 2,
    ListHeaderUnrequested = 3,
    ListBody = 4,
    ListIgnored = 5
};

void TakeHeaderRatings(const std::string& star2, const std::string& star4) {
    // One missing rating (-1) is enough for both to be replaced.
    if (currentTags.whiteRating != -1 && currentTags.blackRating != -1) return;
    currentTags.whiteRating = FirstNumber(star2);
    currentTags.blackRating = FirstNumber(star4);
    DebugLog("Ratings from header: W %d, B %d\n", currentTags.whiteRating, currentTags.blackRating);
}

bool NamesAre(const std::string& white, const std::string& black) {
    return currentTags.white && currentTags.black && *currentTags.white == white &&
           *currentTags.black == black;
}

void ObserveUnrequestedList() {
    // An unrequested list may take the board only when the mode shows no game there; otherwise
    // ListIgnored lets its body go by.
    if (gameMode != ModeBeginning && gameMode != ModeIcsIdle) {
        ics.moveListState = ListIgnored;
        return;
    }
    Reset(false);
    // Set after Reset, so that nothing it clears can undo them: MoveListParser and FinishMoveList
    // test this mode together with the number -1.
    gameMode = ModeIcsObserving;
    ShowModeInMenu();
    ics.icsGameNumber = -1;
    ics.moveListState = ListHeaderUnrequested;
}

bool EngineIsWhite() {
    return gameMode == ModeIcsPlayingWhite;
}

// The automatic player's engine takes over the game the list describes.
void StartEngineOnList() {
    EngineState& engine = firstEngine;
    int last = gameRecord.forwardMost;
    FeedGameToEngine(engine, last);
    bool white = EngineIsWhite();
    // White moves at even plies: after 12 plies an engine playing White has to start at once.
    bool engineToMove = (gameMode == ModeIcsPlayingWhite && last % 2 == 0) ||
                        (gameMode == ModeIcsPlayingBlack && last % 2 == 1);
    if (engineToMove) {
        if (engine.timeMode != 0) {
            // The opposite colour goes out before the clock times and the engine's own colour
            // after them with "go", so its own colour is the last it receives.
            if (engine.wantsColors) SendToEngine(white ? "black\n" : "white\n", engine);
            SendClockTimes(engine, white);
        }
        if (engine.wantsColors)
            SendToEngine(white ? "white\ngo\n" : "black\ngo\n", engine);
        else
            SendToEngine("go\n", engine);
        engine.thinkingPossible = true;
        return;
    }
    if (gameMode != ModeIcsPlayingWhite && gameMode != ModeIcsPlayingBlack) return;
    // The command playother starts the engine for the side not on move. Without it nothing is sent
    // here and firstMovePending is raised instead.
    if (engine.knowsPlayother) {
        SendToEngine("playother\n", engine);
        controller.firstMovePending = false;
    } else {
        controller.firstMovePending = true;
    }
}

void ShowUnrequestedList() {
    gameRecord.currentPly = gameRecord.forwardMost;
    ClearLastMoveHighlight();
    ClearPremoveHighlight();
    SetFlipView(appSettings.flipView);
    RedrawBoard(true, &gameRecord.positions[gameRecord.currentPly]);
    ShowBothClocks();
    ShowTitle(currentTags.white.value_or("") + " vs. " + currentTags.black.value_or(""));
    // The mode changes last. icsGameNumber is still -1, so staying in observing mode would make
    // the next list count as unrequested.
    gameMode = ModeIcsIdle;
    ShowModeInMenu();
}

void FinishMoveList(ScanContext& c, int start) {
    // The matched end never passed through GatherByte, so it is added here; a closing brace is
    // needed to read the result comment.
    icsParser.gather.append(c.buffer + start, static_cast<size_t>(c.position - start));
    MoveListParser(icsParser.gather.c_str());
    // The engine is fed from the game record, so the list has to be parsed first.
    if (appSettings.zippyPlay) StartEngineOnList();
    if (gameMode == ModeIcsObserving && ics.icsGameNumber == -1)
        ShowUnrequestedList();
    else
        currentTags.resultDetails.reset();
    RefreshHistoryWindow();
    ShowMoveWithThinking(gameRecord.currentPly - 1);
    // Moving the mark past a hidden list keeps its last part off the display. This reads
    // parseState and so comes before the reset below.
    if (icsParser.parseState == ParseHiddenMoveList) c.displayMark = c.position;
    icsParser.parseState = ParseNormal;
    ics.moveListState = ListNone;
}
}  // namespace

bool RecogniseMoveListHeader(ScanContext& c) {
    if (!Match(c, "* *vs. * *--- *")) return false;
    std::string white = Star(1), star2 = Star(2), black = Star(3), star4 = Star(4);
    switch (ics.moveListState) {
        case ListNone:
            ObserveUnrequestedList();
            break;
        case ListRequested:
            // A header with other names leaves the state at ListRequested, and the "Move  " line
            // after it then changes nothing.
            if (NamesAre(white, black)) ics.moveListState = ListHeaderOfRequested;
            break;
        default:
            ShowError("Error gathering move list: two headers", 0);
            ics.moveListState = ListNone;
            break;
    }
    // Waits for the switch, which settles whether the header is for this game and may have called
    // Reset.
    if (ics.moveListState == ListHeaderOfRequested || ics.moveListState == ListHeaderUnrequested)
        TakeHeaderRatings(star2, star4);
    ics.pastLogin = true;
    return true;
}

bool RecogniseMatchDescription(ScanContext& c) {
    if (!Match(c, "* * match, initial time: * minute*, increment: * second")) return false;
    // "Rated blitz match, initial time: ..." gives the event "ICS Rated blitz match", which
    // FillListTags later keeps.
    std::string event = "ICS " + Star(1) + " " + Star(2) + " match";
    currentTags.event = event;
    currentTags.variant = VariantFromName(event.c_str());
    return true;
}

bool RecogniseMoveListBody(ScanContext& c) {
    int start = c.position;
    if (!Match(c, "Move  ")) return false;
    switch (ics.moveListState) {
        case ListHeaderOfRequested:
            ics.moveListState = ListBody;
            icsParser.parseState = ParseHiddenMoveList;
            icsParser.gather.clear();
            ShowTextUpTo(c, start);
            break;
        case ListHeaderUnrequested:
            ics.moveListState = ListBody;
            icsParser.parseState = ParseShownMoveList;
            icsParser.gather.clear();
            break;
        case ListBody:
            ShowError("Error gathering move list: nested", 0);
            ics.moveListState = ListNone;
            break;
        case ListIgnored:
            ics.moveListState = ListNone;
            break;
        default:
            break;
    }
    return true;
}

bool RecogniseListEndOrPrompt(ScanContext& c) {
    int start = c.position;
    int state = icsParser.parseState;
    bool inList = state == ParseHiddenMoveList || state == ParseShownMoveList;
    // The prompt's "% " is taken in any state that reaches here, a closing brace only while a list
    // is being gathered.
    if (!Match(c, "% ") && !(inList && Match(c, "}*"))) return false;
    icsParser.autoCommentContinues = false;
    if (inList) {
        FinishMoveList(c, start);
    } else if (state == ParseAwaitingPrompt) {
        icsParser.parseState = ParseNormal;
        IcsSend(ics.icsCommandPrefix.c_str());
        IcsSend("refresh\n");
    }
    return true;
}

}  // namespace pavlor

// The services the back end calls to reach the user. The back end never sees a toolkit: a front
// end implements FrontEnd and installs it once; the free functions forward to it, after doing the
// work that is the same for every front end (message composition, error texts, menu choices).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chess/types.h"

namespace pavlor {

struct PeerLink;

using DelayedCallback = void (*)();

// Board-display rectangle helpers share this plain geometry.
struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

// --- Added by the settings: window placements for the settings file ---
// One window's normal placement (not minimised or maximised).
struct WindowPlacement {
    bool exists = false;
    bool shown = false;
    WindowRect rect;
};
struct WindowPlacements {
    WindowPlacement main, ics, analysis, comment, history, tags, gameList;
    bool coachPaneHidden = false;  // the analysis window's coach pane
};

// --- Added by the analysis display: the fields of the "Analyze For Blunder" dialog ---
struct BlunderDialogValues {
    std::string timeText;       // "Time per move", seconds
    std::string thresholdText;  // "Score Threshold", 1/100 pawn
    bool whiteMoves = true;
    bool blackMoves = true;
    bool deleteComments = true;
    bool absoluteScore = true;
};

// What a front end must provide. Every operation has a harmless default so that a front end (or a
// test double) overrides only what it shows. Logic shared by all front ends lives in the free
// functions below, not here.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Menus and title. Menu ids are the command ids of the command table.
    virtual void SetMenuItemEnabled(int /*commandId*/, bool /*enabled*/) {}
    virtual void SetMenuItemChecked(int /*commandId*/, bool /*checked*/) {}
    virtual void SetActionMenuEnabled(bool /*enabled*/) {}
    virtual void SetOptionsMenuEntryEnabled(int /*position*/, bool /*enabled*/) {}
    virtual void SetButtonBarEnabled(bool /*enabled*/) {}
    virtual void SetPauseButtonCaption(std::string_view /*caption*/) {}
    virtual void SetWindowTitle(std::string_view /*title*/) {}

    // Messages and boxes. Texts arrive composed (message line cut, error code text appended).
    virtual void DrawMessageLine(std::string_view /*line*/) {}
    virtual void ShowErrorBox(std::string_view /*text*/) {}
    virtual void ShowFatalBox(std::string_view /*caption*/, std::string_view /*text*/,
                              bool /*isError*/) {}
    virtual void ShowInformationBox(std::string_view /*text*/) {}
    virtual void Beep() {}
    virtual bool IsMinimised() const { return false; }

    // Questions and comments.
    // Returns false on Cancel; otherwise the typed text.
    virtual bool AskQuestion(std::string_view /*title*/, std::string_view /*question*/,
                             std::string& /*typed*/) {
        return false;
    }
    virtual void ShowCommentPopup(std::string_view /*title*/, std::string_view /*text*/) {}
    virtual void OpenCommentEditor(int /*moveIndex*/, std::string_view /*title*/,
                                   std::string_view /*text*/) {}
    virtual void HideCommentPopup() {}

    // Board display.
    virtual void DrawBoard(bool /*full*/, const BoardSquares& /*board*/) {}
    virtual void AnimatePieceMove(const BoardSquares& /*board*/, int /*fromX*/, int /*fromY*/,
                                  int /*toX*/, int /*toY*/) {}
    virtual void ClearBoardInteraction() {}
    virtual void RaiseMainWindow() {}
    virtual void FlipStateChanged(bool /*flipped*/) {}

    // Clocks.
    virtual void DrawClock(bool /*white*/, long /*msLeft*/, bool /*highlight*/) {}

    // Timers: the front end's loop calls OnTimer(id) of the back end (see TimerFired below).
    virtual void StartTimer(int /*timerId*/, long /*ms*/, bool /*periodic*/) {}
    virtual void StopTimer(int /*timerId*/) {}

    // Sounds: a sound option's value (file name, "$" for the bell, empty for none).
    virtual void PlaySound(std::string_view /*soundName*/) {}

    // ICS interaction window.
    virtual void ShowIcsOutput(std::string_view /*text*/, bool /*fromUser*/) {}
    virtual void SetIcsTextClass(int /*classIndex*/) {}
    virtual void ShowIcsWindowTitle(std::string_view /*title*/) {}
    virtual void SetTypedTextHidden(bool /*hidden*/) {}

    // Analysis window (title and text as composed by the back end).
    virtual void SetAnalysisText(std::string_view /*title*/, std::string_view /*text*/) {}
    virtual void HideAnalysisWindow() {}

    // Move history window.
    virtual void FillHistoryWindow(int /*backwardMost*/, int /*forwardMost*/, int /*current*/) {}

    // Clipboard.
    virtual bool SetClipboardText(std::string_view /*text*/) { return false; }
    virtual bool GetClipboardText(std::string& /*text*/) { return false; }

    // The save dialog; returns false when cancelled.
    virtual bool ChooseSaveFile(std::string_view /*title*/, std::string_view /*defaultName*/,
                                std::string& /*path*/) {
        return false;
    }
    // The open dialog with its "Index number:" field; false when cancelled. index is 0 when the
    // field was left empty.
    virtual bool ChooseOpenFile(std::string_view /*title*/, std::string_view /*defaultExtension*/,
                                std::string& /*path*/, int& /*index*/) {
        return false;
    }

    // Hand-over from a reader thread: run work on the main thread and return when it is done.
    virtual void RunOnMainThread(const std::function<void()>& work) { work(); }

    // The program ends with this status once the back end has wound down. Never returns in a
    // real front end: callers of ShowFatalError rely on not going on.
    virtual void EndProgram(int status);

    // Screen size for window placement.
    virtual void ScreenSize(int& width, int& height) const {
        width = 1024;
        height = 768;
    }

    // --- Added by the front-end services ---

    // The window icon follows the running clock: true for White's icon.
    virtual void SetClockIcon(bool /*white*/) {}
    // Moves a batch of windows (one call per batch, so the front end can defer the repaint).
    virtual void MoveWindow(int /*windowId*/, const WindowRect& /*rect*/) {}
    // Where the back end wants a piece of user information: a user or a host name.
    virtual bool SystemUserName(std::string& /*name*/) const { return false; }
    virtual bool SystemHostName(std::string& /*name*/) const { return false; }
    // The type-in move dialog; first is the character typed on the board, or 0.
    virtual void OpenTypeInMoveDialog(char /*first*/) {}

    // --- Added by the settings: start-up and the settings file ---
    // Asks what to do when the options leave it open; feeds its choice to ParseOptions.
    virtual void ShowStartupDialog() {}
    // Creates the fonts of every board size and kind from appSettings.fonts.
    virtual void CreateFonts() {}
    // Loads the sound options (relative names are in programDirectory).
    virtual void LoadSounds() {}
    // Builds the ICS window's context menu from the menu list.
    virtual void BuildIcsContextMenu(const std::string& /*menuText*/) {}
    // The settings file is written only while this is true.
    virtual bool HasMainWindow() const { return false; }
    virtual WindowPlacements CurrentWindowPlacements() const { return {}; }

    // --- Added by the front-end services ---
    // The board size the main window is laid out in; -1 without a board on screen.
    virtual int BoardSizeInUse() const { return -1; }
    // A front end without a main window keeps the settings file as the user wrote it on exit;
    // an explicit save still writes it.
    virtual bool SavesSettingsOnExit() const { return true; }
    // Every fatal error, whether or not a box is shown for it (a terminal reports them all).
    virtual void NoteFatalError(std::string_view /*caption*/, std::string_view /*text*/) {}

    // --- Added by the analysis display ---
    // While coaching: the coach pane's text and the window's title with the latest score.
    virtual void SetCoachPane(std::string_view /*title*/, std::string_view /*coachText*/) {}
    // The analysis window gains or loses its coach pane (see CoachPaneResize).
    virtual void SetCoachPaneShown(bool /*shown*/) {}
    // The "Analyze For Blunder" dialog, filled with values; false when cancelled. A dialog checks
    // each OK with BlunderOptionsProblem and stays open on a problem. Without a dialog the values
    // stand as they are.
    virtual bool EditBlunderOptions(BlunderDialogValues& /*values*/) { return true; }
    // A warning box ("Option Error"); the dialog that raised it stays open.
    virtual void ShowWarningBox(std::string_view /*caption*/, std::string_view text) {
        ShowErrorBox(text);
    }
    // A blunder analysis walks the game; a front end without a display holds typed input back
    // until it ends.
    virtual void BlunderWalkRunning(bool /*running*/) {}
};

// Installs the front end (not owned). Without one, a silent default is used.
void InstallFrontEnd(FrontEnd* frontEnd);
FrontEnd& TheFrontEnd();

// Puts the shared service state (message line, menus shown, timers, highlights, delayed event)
// back to its start values.
void ResetFrontEndServices();

// Timer ids.
inline constexpr int ClockTimerId = 51;
inline constexpr int ReplayTimerId = 52;
inline constexpr int AnalysisTimerId = 53;
inline constexpr int DelayedEventTimerId = 55;
// The front end calls this when a timer fires; it dispatches as the timer table says.
void TimerFired(int timerId);
// Whether the service layer thinks the timer is running (one-shot pending, or periodic started).
bool TimerRunning(int timerId);

// Menus and title.
void ShowModeInMenu();
void SetIcsMenus();
void SetNoEngineMenus();
void SetNonIcsMenus();
void SetTrainingMenusOn();
void SetTrainingMenusOff();
void SetEngineThinkingMenus();
void SetUserThinkingMenus();
void ShowTitle(std::string_view text);
// The Mode-menu item checked now (0 = none).
int CheckedModeItem();

// Messages and errors.
void ShowMessage(std::string_view text, std::string_view extra);
void ShowError(std::string_view message, int errorCode);
void ShowMoveError(std::string_view message);
void ShowFatalError(std::string_view message, int errorCode, int exitStatus);
void ShowInformation(std::string_view message);
// The message line as last composed (for repaint and tests).
const std::string& MessageLineText();
bool MoveErrorShown();
void ClearMoveError();

// Questions and comments.
void PromptForReply(std::string_view title, std::string_view question, std::string_view prefix,
                    PeerLink* process);
void ShowCommentPopup(std::string_view title, std::string_view text);
void OpenCommentEditor(int moveIndex, std::string_view title, std::string_view text);
void HideCommentPopup();

// Board display.
void RedrawBoard(bool full, const BoardSquares* board);
void AnimatePieceMove(const BoardSquares& board, int fromX, int fromY, int toX, int toY);
void SetLastMoveHighlight(int fromX, int fromY, int toX, int toY);
void ClearLastMoveHighlight();
void SetPremoveHighlight(int fromX, int fromY, int toX, int toY);
void ClearPremoveHighlight();
void ClearBoardInteraction();
void RaiseMainWindow();
// The display's flip state; a change makes the next redraw full.
void SetFlipView(bool flipped);
bool FlipView();

struct SquareHighlight {
    int fromX = -1, fromY = -1, toX = -1, toY = -1;
};
SquareHighlight LastMoveHighlight();
SquareHighlight PremoveHighlight();
// The board last given to RedrawBoard, or none.
const BoardSquares* DisplayedBoard();

// Clocks and timers.
void ShowWhiteClock(long msLeft, bool highlight);
void ShowBlackClock(long msLeft, bool highlight);
void ArmClockTick(long ms);
bool DisarmClockTick();
void ArmReplayTick(long ms);
bool DisarmReplayTick();
void StartAnalysisTimer();
void StopAnalysisTimer();
void ScheduleDelayedEvent(DelayedCallback callback, long ms);
DelayedCallback PendingDelayedEvent();
void DropDelayedEvent();

// Sounds and the ICS window.
void PlayMoveSound();
void PlayIcsWinSound();
void PlayIcsLossSound();
void PlayIcsDrawSound();
void PlayIcsUnfinishedSound();
void PlayAlarmSound();
void SetIcsTextClass(int classIndex, bool silent);
void ShowIcsWindowTitle(std::string_view text);
void HideTypedText();
void ShowTypedText();
void ShowIcsOutput(const char* text, int count, bool fromUser);
bool TypedTextHidden();

// System and exit.
const char* LocalUserName();
const char* LocalHostName();
void SaveGameDialog();
void FatalArgumentError(std::string_view message, std::string_view argument);
void SaveSettingsIfWanted();
void BeginEngineWait();
void EndEngineWait();
bool EngineWaitActive();
// The last step before the process ends: no reader hands over input any more, and the children
// already told to go are given the time to be ended and reaped, so none outlives the program.
// Every front end calls it from EndProgram.
void CloseChannelsForExit();

// Window placement.
void KeepOnScreen(int& x, int& y);
WindowRect CenterOverOwner(const WindowRect& window, const WindowRect& owner);

// --- Added by the ICS client ---
// Whether the board is laid out in its compact or mini form, where titles take their short forms.
bool CompactTitles();
// The layout forms of a board size (an index of the board sizes; any other value: neither). The
// seven smallest sizes are compact, the four smallest also mini.
bool CompactLayout(int boardSize);
bool MiniLayout(int boardSize);

}  // namespace pavlor

// The free service functions: the shared part of every front end.
#include "frontend/services.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "comms/child_reaper.h"
#include "comms/input_watch.h"
#include "comms/process.h"
#include "controller/game_end.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/error_text.h"
#include "frontend/message_line.h"
#include "frontend/service_state.h"
#include "records/game_writer.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"

namespace pavlor {

namespace {
constexpr int ExitReapWaitMs = 2500;
FrontEnd silentFrontEnd;
// Never null: InstallFrontEnd puts the silent default in place of a null pointer, so the functions
// below call through it without a check.
FrontEnd* installed = &silentFrontEnd;
}  // namespace

ServiceState services;

// The default winds down the channels before std::exit and does not return. An override replaces
// both steps, so it has to call CloseChannelsForExit itself.
void FrontEnd::EndProgram(int status) {
    CloseChannelsForExit();
    std::exit(status);
}

void InstallFrontEnd(FrontEnd* frontEnd) {
    installed = frontEnd ? frontEnd : &silentFrontEnd;
}
FrontEnd& TheFrontEnd() {
    return *installed;
}

// Replaces the stored state only. The installed front end stays, and it is not told to stop timers
// or redraw anything.
void ResetFrontEndServices() {
    services = ServiceState{};
}

// --- Title ---

void ShowTitle(std::string_view text) {
    std::string title(text);
    // An empty text asks for the default title. ICS mode is tested first, so it wins over
    // noChessProgram; the host name appears only when no comm port is set, otherwise the title is
    // "Pavlor: ICS".
    if (title.empty()) {
        if (appSettings.internetChessServerMode) {
            title = "Pavlor: ";
            title += appSettings.internetChessServerCommPort.empty()
                         ? appSettings.internetChessServerHost
                         : std::string("ICS");
        } else if (appSettings.noChessProgram) {
            title = "Pavlor";
        } else {
            title = "Pavlor: " + firstEngine.displayName;
        }
    }
    installed->SetWindowTitle(title);
}

// --- Board layout ---

namespace {
constexpr int CompactSizes = 7;  // "tiny" to "mediocre"
constexpr int MiniSizes = 4;     // "tiny" to "petite"
}  // namespace

// The lower bound matters because BoardSizeInUse gives -1 without a board, which must count as
// neither form. Size 3 is both compact and mini, size 5 is compact only.
bool CompactLayout(int boardSize) {
    return boardSize >= 0 && boardSize < CompactSizes;
}
bool MiniLayout(int boardSize) {
    return boardSize >= 0 && boardSize < MiniSizes;
}
bool CompactTitles() {
    int size = installed->BoardSizeInUse();
    return CompactLayout(size) || MiniLayout(size);
}

// --- Messages and errors ---

void ShowMessage(std::string_view text, std::string_view extra) {
    services.moveErrorShown = false;
    // The line is stored even while the window is minimised, so that a later repaint can fetch it
    // through MessageLineText.
    services.messageLine = ComposeMessageLine(text, extra);
    if (!installed->IsMinimised()) installed->DrawMessageLine(services.messageLine);
}

const std::string& MessageLineText() {
    return services.messageLine;
}
bool MoveErrorShown() {
    return services.moveErrorShown;
}
void ClearMoveError() {
    services.moveErrorShown = false;
}

void ShowError(std::string_view message, int errorCode) {
    installed->Beep();
    installed->ShowErrorBox(ErrorBoxText(message, errorCode));
}

// Drops any half-made board interaction and the last-move highlight, then redraws the stored board
// before reporting. With popupMoveErrors the text goes to an error box, and neither the message
// line nor the move-error flag changes.
void ShowMoveError(std::string_view message) {
    ClearBoardInteraction();
    ClearLastMoveHighlight();
    RedrawBoard(false, nullptr);
    if (appSettings.popupMoveErrors) {
        ShowError(message, 0);
        return;
    }
    ShowMessage(message, "");
    // Must follow ShowMessage, which clears this flag for every ordinary message.
    services.moveErrorShown = true;
}

// The error is logged and passed to NoteFatalError in every case; popupExitMessage decides only
// about the box. An exit status of 0 is presented as "Exiting" and not as an error.
void ShowFatalError(std::string_view message, int errorCode, int exitStatus) {
    const char* caption = exitStatus != 0 ? "Fatal Error" : "Exiting";
    std::string text = ErrorBoxText(message, errorCode);
    DebugLog("%s: %s\n", caption, text.c_str());
    installed->NoteFatalError(caption, text);
    if (appSettings.popupExitMessage) installed->ShowFatalBox(caption, text, exitStatus != 0);
    ExitProgram(exitStatus);
}

void ShowInformation(std::string_view message) {
    installed->ShowInformationBox(message);
}

// --- Questions and comments ---

void PromptForReply(std::string_view title, std::string_view question, std::string_view prefix,
                    PeerLink* process) {
    std::string typed;
    // On Cancel nothing is sent to the process, not even the prefix.
    if (!installed->AskQuestion(title, question, typed)) return;
    std::string reply(prefix);
    if (!reply.empty()) reply += ' ';
    reply += typed;
    // The cut comes before the newline is added, so even an overlong reply ends its line: at most
    // 510 characters plus the newline.
    reply = reply.substr(0, 510) + "\n";
    int error = 0;
    if (WriteToProcess(process, reply.data(), static_cast<int>(reply.size()), error) < 0)
        ShowFatalError("Error writing to chess program", error, 1);
}

void ShowCommentPopup(std::string_view title, std::string_view text) {
    installed->ShowCommentPopup(title, text);
}

void OpenCommentEditor(int moveIndex, std::string_view title, std::string_view text) {
    // The item checked here stays checked until HideCommentPopup clears it; ShowCommentPopup does
    // not touch it.
    installed->SetMenuItemChecked(148, true);
    installed->OpenCommentEditor(moveIndex, title, text);
}

void HideCommentPopup() {
    installed->SetMenuItemChecked(148, false);
    installed->HideCommentPopup();
}

// --- Board display ---

void RedrawBoard(bool full, const BoardSquares* board) {
    // Copied before the minimised test, so a position that arrives while nothing can be drawn is
    // still there for the next redraw.
    if (board) {
        services.displayedBoard = *board;
        services.haveBoard = true;
    }
    // Returning here leaves drawnOnce and flipDrawn alone. A flip made while minimised therefore
    // still counts as a change later, and the first redraw after restoring is a full one.
    if (!services.haveBoard || installed->IsMinimised()) return;
    bool flipChanged = services.flipDrawn != services.flipped;
    full = full || !services.drawnOnce || flipChanged;
    if (flipChanged) installed->FlipStateChanged(services.flipped);
    services.drawnOnce = true;
    services.flipDrawn = services.flipped;
    installed->DrawBoard(full, services.displayedBoard);
}

// The pointer refers to the service's own copy, whose contents change with the next board given to
// RedrawBoard. It is null until a first board has arrived.
const BoardSquares* DisplayedBoard() {
    return services.haveBoard ? &services.displayedBoard : nullptr;
}

// Only records the wish; the display changes at the next RedrawBoard, which notices the difference
// from flipDrawn.
void SetFlipView(bool flipped) {
    services.flipped = flipped;
}
bool FlipView() {
    return services.flipped;
}

void AnimatePieceMove(const BoardSquares& board, int fromX, int fromY, int toX, int toY) {
    if (appSettings.animateMoving) installed->AnimatePieceMove(board, fromX, fromY, toX, toY);
}

void SetLastMoveHighlight(int fromX, int fromY, int toX, int toY) {
    services.lastMove = {fromX, fromY, toX, toY};
}
void ClearLastMoveHighlight() {
    services.lastMove = {};
}
void SetPremoveHighlight(int fromX, int fromY, int toX, int toY) {
    services.premove = {fromX, fromY, toX, toY};
}
void ClearPremoveHighlight() {
    services.premove = {};
}
SquareHighlight LastMoveHighlight() {
    return services.lastMove;
}
SquareHighlight PremoveHighlight() {
    return services.premove;
}

void ClearBoardInteraction() {
    installed->ClearBoardInteraction();
}
void RaiseMainWindow() {
    installed->RaiseMainWindow();
}

// --- Clocks ---

namespace {
void ShowClock(bool white, long msLeft, bool highlight) {
    if (!installed->IsMinimised()) installed->DrawClock(white, msLeft, highlight);
    // The icon follows the highlighted clock even while minimised, when the clock itself is not
    // drawn. Remembering the colour avoids a SetClockIcon call on every tick; as it starts as
    // White, a first highlighted White clock sends none.
    if (highlight && services.whiteIconShown != white) {
        services.whiteIconShown = white;
        installed->SetClockIcon(white);
    }
}
}  // namespace

void ShowWhiteClock(long msLeft, bool highlight) {
    ShowClock(true, msLeft, highlight);
}
void ShowBlackClock(long msLeft, bool highlight) {
    ShowClock(false, msLeft, highlight);
}

// --- Sounds and the ICS window ---

void PlayMoveSound() {
    installed->PlaySound(appSettings.soundMove);
}
void PlayIcsWinSound() {
    installed->PlaySound(appSettings.soundIcsWin);
}
void PlayIcsLossSound() {
    installed->PlaySound(appSettings.soundIcsLoss);
}
void PlayIcsDrawSound() {
    installed->PlaySound(appSettings.soundIcsDraw);
}
void PlayIcsUnfinishedSound() {
    installed->PlaySound(appSettings.soundIcsUnfinished);
}
void PlayAlarmSound() {
    installed->PlaySound(appSettings.soundIcsAlarm);
}

void SetIcsTextClass(int classIndex, bool silent) {
    installed->SetIcsTextClass(classIndex);
    // The front end has already received the class; silent suppresses only the sound. The range
    // test protects the textClasses index below.
    if (silent || classIndex < 0 || classIndex >= ColourClassCount) return;
    const std::string& sound = appSettings.textClasses[static_cast<size_t>(classIndex)].sound;
    if (!sound.empty()) installed->PlaySound(sound);
}

void ShowIcsWindowTitle(std::string_view text) {
    installed->ShowIcsWindowTitle("ICS Interaction: " + std::string(text));
}

void HideTypedText() {
    services.typedTextHidden = true;
    installed->SetTypedTextHidden(true);
}

void ShowTypedText() {
    services.typedTextHidden = false;
    installed->SetTypedTextHidden(false);
}

bool TypedTextHidden() {
    return services.typedTextHidden;
}

// The text is taken by its count and needs no terminating zero.
void ShowIcsOutput(const char* text, int count, bool fromUser) {
    if (!text || count <= 0) return;
    installed->ShowIcsOutput(std::string_view(text, static_cast<size_t>(count)), fromUser);
}

// --- System and exit ---

namespace {
void FillName(char (&buffer)[513], bool known, const std::string& name, const char* fallback) {
    // Both branches yield a string by value, and binding it to the const reference keeps that
    // temporary alive until the function ends.
    const std::string& use = known && !name.empty() ? name : std::string(fallback);
    std::strncpy(buffer, use.c_str(), 512);
    // strncpy writes no terminator when the name has 512 characters or more.
    buffer[512] = '\0';
}

bool PosixUserName(std::string& name) {
    // getlogin may return null, for example without a controlling terminal; the USER variable is
    // then tried.
    if (const char* login = getlogin()) name = login;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    return !name.empty();
}

bool PosixHostName(std::string& name) {
    char host[256] = {};
    // The zeroed buffer and the size reduced by one keep the name terminated even if gethostname
    // truncates it.
    if (gethostname(host, sizeof host - 1) != 0) return false;
    name = host;
    return !name.empty();
}
}  // namespace

// The front end is asked first and the system only if it declines. The result points into the
// shared state, so callers do not free it, and a later call rewrites the buffer.
const char* LocalUserName() {
    std::string name;
    bool known = installed->SystemUserName(name) || PosixUserName(name);
    FillName(services.userName, known, name, "User");
    return services.userName;
}

const char* LocalHostName() {
    std::string name;
    bool known = installed->SystemHostName(name) || PosixHostName(name);
    FillName(services.hostName, known, name, "Unknown");
    return services.hostName;
}

void SaveGameDialog() {
    std::string path;
    std::string defaultName = DefaultSaveName(appSettings.oldSaveStyle ? "gam" : "pgn");
    if (!installed->ChooseSaveFile("Save Game to File", defaultName, path)) return;
    SaveGameToPath(path.c_str(), true);
}

void FatalArgumentError(std::string_view message, std::string_view argument) {
    std::string text(message);
    text += ' ';
    text += argument;
    ShowFatalError(text, 0, 2);
}

void SaveSettingsIfWanted() {
    if (appSettings.saveSettingsOnExit && installed->SavesSettingsOnExit())
        WriteSettingsFile(appSettings.settingsFile);
}

// A plain flag, not a counter: one EndEngineWait ends the wait however many times it was begun.
void BeginEngineWait() {
    services.engineWait = true;
}
void EndEngineWait() {
    services.engineWait = false;
}
bool EngineWaitActive() {
    return services.engineWait;
}

void CloseChannelsForExit() {
    CloseAllInputWatches();
    // Long enough for the reaper's end-of-file and SIGTERM grace periods to run out.
    WaitForChildrenReaped(ExitReapWaitMs);
}

}  // namespace pavlor

// Start-up: the option checks, the server or engine connections, the start-up game and mode.
#include "controller/startup.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/analysis.h"
#include "engines/engine_commands.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/output_parser.h"
#include "ics/zippy.h"
#include "records/game_list.h"
#include "records/game_loader.h"
#include "records/position_loader.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr int BadOptionStatus = 2;
constexpr int RunTimeFailureStatus = 1;
constexpr long EngineStartWaitMs = 2000;

// For failures with no system error behind them, hence the 0 as error number. Callers that must
// not carry on return after it.
void Fatal(const std::string& message, int status) {
    ShowFatalError(message, 0, status);
}

// On a server, matches are off and an engine is used only for zippyPlay; a helper program, if
// given, takes the place of telnet. Without a server both zippy options are cleared. Later steps
// read noChessProgram, so this has to come before them.
void SettleIcsOptions() {
    AppSettings& s = appSettings;
    if (s.internetChessServerMode) {
        s.matchMode = false;
        s.matchGames = 0;
        s.noChessProgram = !s.zippyPlay;
        if (!s.icshelper.empty()) {
            s.useTelnet = true;
            s.telnetProgram = s.icshelper;
        }
    } else {
        s.zippyPlay = s.zippyTalk = false;
    }
}

void CheckTimeOptions() {
    const AppSettings& s = appSettings;
    if (!ParseTimeControlText(s.timeControl.c_str(), s.timeIncrement, s.movesPerSession))
        Fatal("bad timeControl option " + s.timeControl, BadOptionStatus);
    // Without a searchTime, searchTimeSeconds keeps the value it had.
    if (s.searchTime.empty()) return;
    int minutes = 0, seconds = 0;
    // "5:30" fills two fields and gives 330 seconds, "5" fills one and gives 300, and a text with
    // no leading number fills none and is refused.
    int fields = std::sscanf(s.searchTime.c_str(), "%d:%d", &minutes, &seconds);
    if (fields != 1 && fields != 2) {
        Fatal("bad searchTime option " + s.searchTime, BadOptionStatus);
        return;
    }
    // Kept within an int: a huge number of minutes means "as long as the engine likes".
    long long total = minutes * 60LL + (fields == 2 ? seconds : 0);
    // The sum is made in long long, so 40000000 minutes reaches 2400000000 without overflow and is
    // then cut to the largest int, 2147483647.
    controller.searchTimeSeconds = static_cast<int>(std::clamp<long long>(
        total, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CheckProtocol(EngineState& engine, int version) {
    if (version != 1 && version != 2)
        Fatal("protocol version " + std::to_string(version) + " not supported", BadOptionStatus);
    engine.protocol = version;
}

// Server games always use clocks. Otherwise a fixed search time, or having no engine, turns them
// off and clears timeMode for both engines, so the engine states must have been initialised by
// then.
void SettleClockMode() {
    AppSettings& s = appSettings;
    if (s.internetChessServerMode) {
        s.clockMode = true;
        if (s.zippyPlay || s.zippyTalk) ZippySetup();
    } else if (!s.searchTime.empty() || s.noChessProgram) {
        s.clockMode = false;
        firstEngine.timeMode = secondEngine.timeMode = 0;
    }
}

// Only checks the name and stores nothing. With a server the option is not checked at all; without
// one, three variants that need a server are refused, as are unknown names.
void CheckVariant() {
    if (appSettings.internetChessServerMode) return;
    const std::string& name = appSettings.variant;
    ChessVariant v = VariantFromName(name.c_str());
    if (v == VariantFischeRandom || v == VariantBughouse || v == VariantKriegspiel)
        Fatal("Variant " + name + " supported only in ICS mode", BadOptionStatus);
    if (v == VariantUnknown || v == VariantNormalAlt)
        Fatal("Unknown variant name " + name, BadOptionStatus);
}
}  // namespace

void BuildVersionText() {
    std::string text = "Pavlor 4.2.3";
    if (!appSettings.noChessProgram) {
        // Keeps the command's first word, so a slash among the arguments cannot be taken for part
        // of the path. With "/opt/bin/demo -x /tmp" the text ends in " + demo".
        std::string program = firstEngine.command.substr(0, firstEngine.command.find(' '));
        size_t slash = program.rfind('/');
        text += " + " + (slash == std::string::npos ? program : program.substr(slash + 1));
    }
    controller.versionText = text;
}

// The order matters: the server options decide whether there is an engine, InitEngineStates must
// run before the protocol and clock steps write into the engine states, and the version text reads
// the first engine's command.
void StartupPhase1() {
    programStartInstant = ReadClockInstant();
    ClearThinkingStats();
    thinkingStats.statusAnswered = true;
    thinkingStats.stat01Seen = false;
    ClearGameList();
    SettleIcsOptions();
    CheckTimeOptions();
    InitEngineStates();
    CheckProtocol(firstEngine, appSettings.firstProtocolVersion);
    CheckProtocol(secondEngine, appSettings.secondProtocolVersion);
    SettleClockMode();
    BuildVersionText();
    CheckVariant();
}

namespace {
void ConnectAndWatchIcs() {
    int error = ConnectToIcs();
    if (error != 0) {
        const AppSettings& s = appSettings;
        // A configured comm port takes precedence over the host in the message.
        std::string message = !s.internetChessServerCommPort.empty()
                                  ? "Could not open comm port " + s.internetChessServerCommPort
                                  : "Could not connect to host " + s.internetChessServerHost +
                                        ", port " + s.internetChessServerPort;
        ShowFatalError(message, error, RunTimeFailureStatus);
        return;
    }
    SetIcsMenus();
    icsInput = WatchInput(icsConnection, false, IcsOutputParser, &icsInput);
    WatchInput(nullptr, false, IcsKeyboardRelay, nullptr);
}

// Makes the two options agree: a positive number of games turns match mode on, and match mode
// without such a number plays one game. In server mode both were cleared earlier and stay off.
void SettleMatchOptions() {
    if (appSettings.matchGames > 0)
        appSettings.matchMode = true;
    else if (appSettings.matchMode)
        appSettings.matchGames = 1;
}
}  // namespace

void StartupPhase2() {
    DebugLog("%s\n", controller.versionText.c_str());
    if (appSettings.internetChessServerMode)
        ConnectAndWatchIcs();
    else if (appSettings.noChessProgram)
        SetNoEngineMenus();
    else
        SetNonIcsMenus();
    SettleMatchOptions();
    Reset(true);
    // With no engine there is nothing to wait for, so the last phase runs at once.
    if (appSettings.noChessProgram) {
        StartupPhase3();
        return;
    }
    BeginEngineWait();
    ShowMessage("", "Starting chess program");
    // The last phase runs later as a timed event, which gives the engine two seconds to start.
    // This function returns before any start-up file is loaded or mode entered.
    ScheduleDelayedEvent(StartupPhase3, EngineStartWaitMs);
}

namespace {
struct InitialModeName {
    const char* name;
    GameMode mode;
};

// The empty name stands for an option left unset and leads to ModeBeginning.
constexpr InitialModeName InitialModes[] = {
    {"", ModeBeginning},
    {"TwoMachines", ModeTwoMachines},
    {"AnalyzeFile", ModeAnalyzeFile},
    {"Analysis", ModeAnalysis},
    {"MachineWhite", ModeMachineWhite},
    {"MachineBlack", ModeMachineBlack},
    {"EditGame", ModeEditGame},
    {"EditPosition", ModeEditPosition},
    {"Training", ModeTraining},
};

// Letter case is ignored, so "editgame" finds ModeEditGame. For an unknown name mode is left
// unchanged and the result is false.
bool InitialModeFromName(const std::string& name, GameMode& mode) {
    for (const InitialModeName& entry : InitialModes) {
        if (CompareNoCase(name.c_str(), entry.name) == 0) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

const char* LoadGameFile() {
    return appSettings.loadGameFile.c_str();
}
const char* LoadPositionFile() {
    return appSettings.loadPositionFile.c_str();
}

// A game file takes precedence over a position file, and with neither the match starts from the
// board as Reset left it. The match flag and game number are set before loading, so both already
// hold when StartTwoMachines runs.
void StartMatch() {
    if (appSettings.noChessProgram) {
        Fatal("Can't have a match with no chess programs", BadOptionStatus);
        return;
    }
    controller.matchInProgress = true;
    controller.matchGameNumber = 1;
    if (!appSettings.loadGameFile.empty()) {
        if (!OpenAndLoadGame(LoadGameFile(), appSettings.loadGameIndex, LoadGameFile(), false))
            Fatal("Bad game file", RunTimeFailureStatus);
    } else if (!appSettings.loadPositionFile.empty()) {
        if (!OpenAndLoadPosition(LoadPositionFile(), appSettings.loadPositionIndex,
                                 LoadPositionFile()))
            Fatal("Bad position file", RunTimeFailureStatus);
    }
    StartTwoMachines();
}

// Runs before the initial mode is entered, so that the mode starts on the loaded game or position.
// If both files are given, only the game is loaded.
void LoadStartupFiles(GameMode mode) {
    if (mode == ModeAnalyzeFile && appSettings.loadGameFile.empty())
        Fatal("AnalyzeFile mode requires a game file", RunTimeFailureStatus);
    if (!appSettings.loadGameFile.empty())
        OpenAndLoadGame(LoadGameFile(), appSettings.loadGameIndex, LoadGameFile(), true);
    else if (!appSettings.loadPositionFile.empty())
        OpenAndLoadPosition(LoadPositionFile(), appSettings.loadPositionIndex, LoadPositionFile());
}

// The engine modes' two checks; false when one of them ended the program.
bool EngineModeUsable(const char* name) {
    // The name serves only to build the message, as in "Analysis mode requires a chess engine".
    std::string mode(name);
    if (appSettings.noChessProgram) {
        Fatal(mode + " mode requires a chess engine", BadOptionStatus);
        return false;
    }
    if (appSettings.internetChessServerMode) {
        Fatal(mode + " mode does not work with ICS mode", BadOptionStatus);
        return false;
    }
    return true;
}

// Expects LoadStartupFiles to have run already. ModeBeginning falls to the default case, where
// nothing more is needed.
void EnterInitialMode(GameMode mode) {
    switch (mode) {
        case ModeAnalysis:
            if (EngineModeUsable("Analysis")) EnterAnalysisMode();
            break;
        case ModeAnalyzeFile:
            SetShowThinking(true);
            EnterAnalyzeFileMode();
            RequestStatusUpdate(true);
            break;
        case ModeMachineWhite:
            if (EngineModeUsable("MachineWhite")) EngineTakesWhite();
            break;
        case ModeMachineBlack:
            if (EngineModeUsable("MachineBlack")) EngineTakesBlack();
            break;
        case ModeTwoMachines:
            if (EngineModeUsable("TwoMachines")) StartTwoMachines();
            break;
        case ModeEditGame:
            EnterEditGame();
            break;
        case ModeEditPosition:
            EnterEditPosition();
            break;
        case ModeTraining:
            // Training works through a recorded game, so it is switched on only when a game file
            // was given.
            if (appSettings.loadGameFile.empty())
                Fatal("Training mode requires a game file", BadOptionStatus);
            else
                ToggleTraining();
            break;
        default:
            break;
    }
}
}  // namespace

void StartupPhase3() {
    EndEngineWait();
    ShowMessage("", "");
    GameMode mode = ModeBeginning;
    // The name is checked even when a match is to be played, so a misspelt initialMode stops the
    // program in that case too.
    if (!InitialModeFromName(appSettings.initialMode, mode)) {
        Fatal("Unknown initialMode " + appSettings.initialMode, BadOptionStatus);
        return;
    }
    // Match mode overrides initialMode: StartMatch loads its own files and starts the engines, so
    // the mode found above is not used.
    if (appSettings.matchMode) {
        StartMatch();
        return;
    }
    LoadStartupFiles(mode);
    EnterInitialMode(mode);
}

}  // namespace pavlor

// One record per chess engine ("first" and "second") and the protocol commands sent to them.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

struct PeerLink;
struct InputWatch;

// Plain pointers and copied texts without a destructor: overwriting a record releases neither
// process nor input. The initial values here are also what InitEngineStates restores for fields it
// does not take from the settings.
struct EngineState {
    std::string label;
    bool thinkingPossible = false;
    PeerLink* process = nullptr;
    InputWatch* input = nullptr;
    // A complete command with its newline, "white\n" or "black\n".
    std::string colorCommand;
    std::string command;
    // Only the exact text "localhost" counts as local; with any other value MakeDisplayName looks
    // at the last command of a sequence and appends "@" and the host.
    std::string host;
    std::string directory;
    // Points at the other global record, not at a copy, so it stays valid for the whole run. A
    // copied record still refers to the original partner.
    EngineState* partner = nullptr;
    std::string initText;
    std::string computerText;
    int timeMode = 2;
    bool acceptsDrawOffers = true;
    bool interruptAllowed = true;
    bool terminateAllowed = true;
    int drawOfferAge = 0;
    bool keepRunning = true;
    bool knowsSetboard = false;
    bool wantsSan = false;
    bool knowsPing = false;
    int pingsSent = 0;
    int pongsReceived = 0;
    bool knowsPlayother = false;
    bool wantsColors = true;
    bool wantsUsermove = false;
    bool wantsIcsHost = false;
    bool wantsNames = false;
    bool depthCommandForm = false;
    bool levelForSearchTime = false;
    std::string displayName;  // at most 511 characters
    int matchScore = 0;
    std::string variantList;  // at most 511 characters
    int canAnalyze = 2;
    int protocol = 2;
};

extern EngineState firstEngine;
extern EngineState secondEngine;

// Fills both records with their start values from the settings (also a clean slate for tests).
void InitEngineStates();
// Tells by address, not by content, so a copy of firstEngine does not count as the first engine.
// Pass records by reference.
inline bool IsFirstEngine(const EngineState& engine) {
    return &engine == &firstEngine;
}
std::string MakeDisplayName(const std::string& command, const std::string& host);
void StartEngine(EngineState& engine);
void InitEngine(EngineState& engine);
void SendToEngine(const std::string& text, EngineState& engine);
void InterruptEngine(EngineState& engine);
void SendMoveToEngine(int ply, EngineState& engine);
void SendPositionToEngine(EngineState& engine, int ply);
void FeedGameToEngine(EngineState& engine, int upTo);
void SendLevelCommand(EngineState& engine, int movesPerSession, long sessionTimeMs,
                      long incrementMs, int searchDepth, int searchTimeSeconds);
void SendClockTimes(EngineState& engine, bool engineIsWhite);
void EnsureFirstEngine();
void StartTwoMachinesWhenReady();
void ParseEngineFeatures(std::string_view text, EngineState& engine);

}  // namespace pavlor

/*
 * Plays on the chess server for the first engine: it accepts or refuses challenges, gives the
 * engine the first board of a game, and sends the configured lines when a game starts or ends.
 * Replies go to the server through Send and to the engine through Tell. ZippySetup comes first,
 * since it lets environment variables override the options read later. ZippyFirstBoard counts the
 * games against one opponent and ZippyGameEnd notes the time; both stay in the shared zippy state,
 * where DecideChallenge uses them to make a frequent opponent wait.
 */
#include "ics/zippy.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

ZippyState zippy;

void ResetZippy() {
    // The assignment below drops the file pointer, so the file is closed first.
    if (zippy.linesFile) std::fclose(zippy.linesFile);
    zippy = ZippyState{};
}

long ZippyNow() {
    return ReadClockInstant().seconds;
}

int ZippyRandom(int n) {
    // Besides giving the one possible answer for n = 1, this keeps n = 0 from dividing by zero
    // below.
    if (n <= 1) return 0;
    if (zippy.random) return zippy.random(n);
    return std::rand() % n;
}

namespace {
void TextFromEnvironment(const char* name, std::string& option) {
    if (const char* value = std::getenv(name)) option = value;
}

void NumberFromEnvironment(const char* name, int& option) {
    if (const char* value = std::getenv(name)) option = std::atoi(value);
}

// An unset variable leaves the option as it was, while a word such as yes reads as 0 and turns it
// off.
void FlagFromEnvironment(const char* name, bool& option) {
    if (const char* value = std::getenv(name)) option = std::atoi(value) != 0;
}

void Send(const std::string& text) {
    IcsSend(text.c_str());
}

void Tell(const std::string& text) {
    SendToEngine(text, firstEngine);
}

bool EngineKnowsOpponent(const std::string& opponent) {
    for (const std::string& name : zippy.knownComputers)
        if (CompareNoCase(name.c_str(), opponent.c_str()) == 0) return true;
    return false;
}

int NonNegative(int rating) {
    return rating < 0 ? 0 : rating;
}

void CountGameAgainst(const std::string& opponent) {
    if (opponent != zippy.lastOpponent) {
        zippy.gamesInARow = 1;
        zippy.lastOpponent = opponent;
    } else {
        ++zippy.gamesInARow;
    }
}

// An engine that wants colours and is to play White gets black, the clock times, white and go, in
// that order; others get just the times and go. The times come before go so that the engine has
// them when it starts to think.
void StartThinking(bool white) {
    EngineState& engine = firstEngine;
    if (engine.wantsColors) {
        Tell(white ? "black\n" : "white\n");
        SendClockTimes(engine, white);
        Tell(white ? "white\ngo\n" : "black\ngo\n");
    } else {
        SendClockTimes(engine, white);
        Tell("go\n");
    }
    engine.thinkingPossible = true;
}

void FirstBoardAsWhite(int ply) {
    EngineState& engine = firstEngine;
    const std::string black = currentTags.black.value_or("");
    if (engine.wantsNames) Tell("name " + black + "\n");
    ics.icsHandle = currentTags.white.value_or("");
    Tell("rating " + std::to_string(NonNegative(currentTags.whiteRating)) + " " +
         std::to_string(NonNegative(currentTags.blackRating)) + "\n");
    if (appSettings.getMoveList && ply > 0) return;
    // An odd ply has Black to move, so an engine playing White must not get go yet: at ply 5 it
    // gets playother, or firstMovePending records that its first move is still due.
    if (ply % 2 == 1) {
        if (engine.knowsPlayother)
            Tell("playother\n");
        else
            controller.firstMovePending = true;
        return;
    }
    StartThinking(true);
}

void FirstBoardAsBlack(int ply) {
    EngineState& engine = firstEngine;
    const std::string white = currentTags.white.value_or("");
    if (engine.wantsNames) Tell("name " + white + "\n");
    ics.icsHandle = currentTags.black.value_or("");
    Tell("rating " + std::to_string(NonNegative(currentTags.blackRating)) + " " +
         std::to_string(NonNegative(currentTags.whiteRating)) + "\n");
    if (appSettings.getMoveList) return;
    // An even ply, such as 6, has White to move, so the engine is not told to go.
    if (ply % 2 == 0) {
        if (engine.knowsPlayother) Tell("playother\n");
        return;
    }
    StartThinking(false);
}

// Equal counts mean that the engine has answered every ping, and so has worked through what was
// sent before the last one.
bool ReadyForNewGame() {
    return firstEngine.pingsSent == firstEngine.pongsReceived;
}
}  // namespace

void ZippySetup() {
    AppSettings& s = appSettings;
    TextFromEnvironment("ZIPPYLINES", s.zippyLines);
    TextFromEnvironment("ZIPPYPINHEAD", s.zippyPinhead);
    TextFromEnvironment("ZIPPYPASSWORD", s.zippyPassword);
    TextFromEnvironment("ZIPPYPASSWORD2", s.zippyPassword2);
    TextFromEnvironment("ZIPPYWRONGPASSWORD", s.zippyWrongPassword);
    TextFromEnvironment("ZIPPYACCEPTONLY", s.zippyAcceptOnly);
    TextFromEnvironment("ZIPPYGAMEEND", s.zippyGameEnd);
    TextFromEnvironment("ZIPPYGAMESTART", s.zippyGameStart);
    TextFromEnvironment("ZIPPYVARIANTS", s.zippyVariants);
    FlagFromEnvironment("ZIPPYUSEI", s.zippyUseI);
    NumberFromEnvironment("ZIPPYBUGHOUSE", s.zippyBughouse);
    FlagFromEnvironment("ZIPPYNOPLAYCRAFTY", s.zippyNoplayCrafty);
    FlagFromEnvironment("ZIPPYADJOURN", s.zippyAdjourn);
    FlagFromEnvironment("ZIPPYABORT", s.zippyAbort);
    firstEngine.variantList = s.zippyVariants.substr(0, 511);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void DecideChallenge(const char* variantText, const char* challenger) {
    const AppSettings& s = appSettings;
    const std::string& prefix = ics.icsCommandPrefix;
    ChessVariant v = VariantFromName(variantText);
    const char* name = VariantName(v);
    if (v == VariantNormalAlt || !FindText(s.zippyVariants.c_str(), name)) {
        Send(prefix + "tell " + challenger + " This computer can't play " + variantText + " [" +
             name + "], only " + s.zippyVariants + "\n" + prefix + "decline " + challenger + "\n");
        return;
    }
    // Other challengers are passed over without a reply; upper and lower case make no difference.
    if (!s.zippyAcceptOnly.empty() && CompareNoCase(s.zippyAcceptOnly.c_str(), challenger) != 0)
        return;
    // With a limit of 3 and a timeout of 120, the opponent of the last three games is refused 50
    // seconds after the last one ended and let through at 120. A limit of 0 switches the rule off,
    // and a game against someone else restarts the count.
    bool tooMany = s.zippyMaxGames != 0 && zippy.lastOpponent == challenger &&
                   zippy.gamesInARow >= s.zippyMaxGames &&
                   ZippyNow() - zippy.lastGameEndTime < s.zippyReplayTimeout;
    if (tooMany) {
        Send(prefix + "tell " + challenger + " Sorry, you have just played " +
             std::to_string(zippy.gamesInARow) + " consecutive games against " + ics.icsHandle +
             ".  To give others a chance, please wait " + std::to_string(s.zippyReplayTimeout) +
             " seconds or until someone else has played.\n" + prefix + "decline " + challenger +
             "\n");
        return;
    }
    if (!ReadyForNewGame()) {
        Send(prefix + "tell " + challenger + " Oops, I'm not quite ready for a new game yet.\n");
        return;
    }
    Send(prefix + "accept " + challenger + "\n");
    if (s.zippyTalk) SayRandomLine("tell", challenger);
}

void ZippyGameStart(const char*, const char*) {
    if (!appSettings.zippyGameStart.empty()) Send(appSettings.zippyGameStart + "\n");
}

void ZippyGameEnd(MoveKind, const char*) {
    if (appSettings.zippyAcceptOnly.empty() && !appSettings.zippyGameEnd.empty())
        Send(appSettings.zippyGameEnd + "\n");
    // Noted even when no line is sent, because DecideChallenge measures the replay wait from here.
    zippy.lastGameEndTime = ZippyNow();
}

void ZippyHoldings(const char* white, const char* black, const char* newPiece) {
    if (gameMode != ModeIcsPlayingWhite && gameMode != ModeIcsPlayingBlack) return;
    Tell(std::string("holding [") + white + "] [" + black + "] " + newPiece + "\n");
}

void ZippyFirstBoard(int ply, int minutes, int incrementSeconds) {
    EngineState& engine = firstEngine;
    bool white = gameMode == ModeIcsPlayingWhite;
    std::string opponent = (white ? currentTags.black : currentTags.white).value_or("");
    // The variant goes out before the position, which the engine has to read under that variant's
    // rules.
    if (currentTags.variant != VariantNormal)
        Tell(std::string("variant ") + VariantName(currentTags.variant) + "\n");
    // A game from a set-up position, or one joined late without its move list, cannot be rebuilt
    // from moves, so the engine gets the board itself.
    if (controller.fromSetupPosition || (!appSettings.getMoveList && ply > 0))
        SendPositionToEngine(engine, ply);
    Tell("level 0 " + std::to_string(minutes) + " " + std::to_string(incrementSeconds) + "\n");
    CountGameAgainst(opponent);
    if (EngineKnowsOpponent(opponent)) Tell(engine.computerText);
    // Cleared before the colour is looked at, since FirstBoardAsWhite may set it again.
    controller.firstMovePending = false;
    if (white)
        FirstBoardAsWhite(ply);
    else
        FirstBoardAsBlack(ply);
}

}  // namespace pavlor

// The automatic player and talker on the chess server.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "chess/types.h"

namespace pavlor {

inline constexpr size_t ComputerNameLimit = 31;
inline constexpr size_t SpokenLineLimit = 249;

struct ZippyState {
    std::string zippyPartner;
    std::vector<std::string> knownComputers;
    int gamesInARow = 0;
    std::string lastOpponent;
    long lastGameEndTime = 0;  // seconds; 0: no game ended yet
    std::FILE* linesFile = nullptr;
    long linesFileSize = 0;
    long lastShoutTime = 0;  // seconds; 0: nothing shouted yet
    std::string lastGreeted;
    // A number from 0 to n - 1; tests put a fixed one in its place.
    int (*random)(int n) = nullptr;
};

extern ZippyState zippy;
// Closes the lines file and forgets everything.
void ResetZippy();

// Once at start-up in ICS mode when zippyPlay or zippyTalk is on.
void ZippySetup();
// Says a random entry of the lines file with the server command, to target when given.
void SayRandomLine(const char* command, const char* target);

// Recognisers with MatchPattern's calling convention; true when they handled the text (the
// position is then past it), false with the position where it was.
bool ZippyTalkParser(char* buffer, int& position);
bool ZippyChatParser(char* buffer, int& position);
bool ZippyGameParser(char* buffer, int& position);

void DecideChallenge(const char* variantText, const char* challenger);

// Hooks called by the output parser and the board reader while zippyPlay is on.
void ZippyGameStart(const char* white, const char* black);
void ZippyGameEnd(MoveKind result, const char* reason);
void ZippyHoldings(const char* white, const char* black, const char* newPiece);
void ZippyFirstBoard(int ply, int minutes, int incrementSeconds);

// Seconds on the program's clock, as the replay and shout limits count them.
long ZippyNow();
// A number from 0 to n - 1.
int ZippyRandom(int n);

}  // namespace pavlor

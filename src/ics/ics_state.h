// The ICS state shared by the controller and the ICS client.
#pragma once

#include <string>

namespace pavlor {

enum IcsServerKind { IcsKindUnknown = 0, IcsKindClub = 1, IcsKindFree = 2, IcsKindNet = 3 };

struct IcsState {
    std::string icsCommandPrefix = "$";
    int icsGameNumber = -1;
    bool moveSentToIcs = false;
    bool clockPausedByIcs = false;
    bool examCatchUpPending = false;
    int moveListState = 0;
    bool pastLogin = false;
    IcsServerKind icsServerKind = IcsKindUnknown;
    std::string icsHandle;
    // Pieces in hand shown by the drop menu, one text per side.
    std::string whiteHoldings, blackHoldings;

    // The players announced before their game's first board arrives.
    std::string pendingWhite, pendingBlack;
    int pendingWhiteRating = -1, pendingBlackRating = -1;
    // The last "{Game N (...) Creating ...}" line.
    int announcedGameNumber = -1;
    std::string announcedGameDescription;

    // Telnet echo negotiation: the server echoes, so typed text is hidden.
    bool serverEchoes = false;
    bool logonScriptSent = false;
    int keyboardEndsInARow = 0;
};

extern IcsState ics;

// Everything of the server client back to its start: shared state, parser, automatic player.
// Links are forgotten, not closed.
void ResetIcsClient();

}  // namespace pavlor

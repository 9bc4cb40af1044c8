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
};

extern IcsState ics;

}  // namespace pavlor

// The front-end services' own state, shared by their source files.
#pragma once

#include <string>

#include "frontend/services.h"

namespace pavlor {

struct ServiceState {
    std::string messageLine;
    bool moveErrorShown = false;
    int checkedModeItem = 0;
    bool pauseShown = false;
    bool clockTickPending = false;
    bool replayTickPending = false;
    bool analysisTimerRunning = false;
    // Null means that no event is pending; TimerRunning reads this field instead of a separate
    // flag.
    DelayedCallback delayedEvent = nullptr;
    SquareHighlight lastMove;
    SquareHighlight premove;
    BoardSquares displayedBoard{};
    bool haveBoard = false;
    bool drawnOnce = false;
    bool flipped = false;
    // The flip state at the last actual drawing; RedrawBoard compares it with flipped to decide
    // whether a full redraw is due.
    bool flipDrawn = false;
    bool whiteIconShown = true;
    bool typedTextHidden = false;
    bool engineWait = false;
    char userName[513] = {};
    char hostName[513] = {};
};

extern ServiceState services;

}  // namespace pavlor

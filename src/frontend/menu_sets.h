// Which menu items each situation enables or grays, and which Mode item shows the mode.
#pragma once

#include <vector>

#include "controller/game_record.h"

namespace pavlor {

enum MenuTarget { MenuItem, ActionMenu, OptionsMenuEntry, ButtonBarButtons };

struct MenuChange {
    MenuTarget target;
    int id;  // command id, or the entry's position for OptionsMenuEntry
    bool enabled;
};

using MenuSet = std::vector<MenuChange>;

MenuSet IcsMenuSet(bool zippyPlay);
MenuSet NonIcsMenuSet();
MenuSet NoEngineMenuSet();
MenuSet TrainingMenuSet(bool on);
MenuSet ThinkingMenuSet(bool engineThinking, GameMode mode);

// The Mode-menu command id that shows a mode (0 = none).
int ModeMenuItem(GameMode mode, bool icsMode, bool noEngine, bool assistTiming);

void ApplyMenuSet(const MenuSet& set);

}  // namespace pavlor

/*
 * Works out which menu entries are enabled and which mode item is checked, and passes the result
 * to the front end. The builders only return ordered lists of changes computed from their
 * arguments; ApplyMenuSet plays a list from first to last, so a later change to the same item
 * wins. ShowModeInMenu moves the check mark to the current mode's item and keeps what it last
 * showed in `services`, so that the next call can undo it.
 */
#include "frontend/menu_sets.h"

#include "engines/analysis.h"
#include "engines/blunder.h"
#include "frontend/service_state.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr int OptionsIcsEntry = 4;     // "&ICS..." counted with the separator
constexpr int OptionsSoundsEntry = 6;  // "Soun&ds..."
constexpr int AnalyzeBlunderItem = 1303;
constexpr int TrainingItem = 1293;
constexpr int LoadGameItem = 101;

// Includes 108, 109 and 110, although one of them may belong to the running mode; ThinkingMenuSet
// switches that one back on.
constexpr int ThinkingIds[] = {101,  149, 150, 151, 181, 104,  1286, 1288,
                               1287, 183, 108, 109, 110, 1291, 160};
constexpr int TrainingIds[] = {148, 116, 112, 113, 114, 115, 159, 158};

void AddItems(MenuSet& set, std::initializer_list<int> ids, bool enabled) {
    for (int id : ids) set.push_back({MenuItem, id, enabled});
}
}  // namespace

MenuSet IcsMenuSet(bool zippyPlay) {
    MenuSet set;
    AddItems(set, {108, 109, 110, 177, 178, 131, 159, 125, 166}, false);
    // Relies on order: 159, 125 and 166 were disabled just above, and these later entries override
    // that.
    if (zippyPlay) AddItems(set, {159, 125, 166}, true);
    set.push_back({MenuItem, 1402, true});
    set.push_back({OptionsMenuEntry, OptionsIcsEntry, true});
    return set;
}

MenuSet NonIcsMenuSet() {
    MenuSet set;
    AddItems(set, {126, 153, 154, 1203, 122, 156, 155, 157}, false);
    return set;
}

MenuSet NoEngineMenuSet() {
    MenuSet set;
    AddItems(set, {108, 109, 110, 177, 178, 126}, false);
    // The action menu is a single target, so the 0 is only a filler that ApplyMenuSet does not
    // read.
    set.push_back({ActionMenu, 0, false});
    AddItems(set, {157, 159, 160, 131, 125, 166}, false);
    set.push_back({OptionsMenuEntry, OptionsSoundsEntry, false});
    return set;
}

// Each entry gets the opposite of `on`: true disables the eight listed items and the button bar,
// false enables them all again.
MenuSet TrainingMenuSet(bool on) {
    MenuSet set;
    for (int id : TrainingIds) set.push_back({MenuItem, id, !on});
    set.push_back({ButtonBarButtons, 0, !on});
    return set;
}

MenuSet ThinkingMenuSet(bool engineThinking, GameMode mode) {
    MenuSet set;
    for (int id : ThinkingIds) set.push_back({MenuItem, id, !engineThinking});
    if (!engineThinking) return set;
    // Must follow the loop to take effect. A thinking engine in ModeMachineWhite gives fifteen
    // disabling entries and then one that enables 108; in modes other than these three the whole
    // list stays disabled.
    if (mode == ModeMachineWhite) set.push_back({MenuItem, 108, true});
    if (mode == ModeMachineBlack) set.push_back({MenuItem, 109, true});
    if (mode == ModeTwoMachines) set.push_back({MenuItem, 110, true});
    return set;
}

int ModeMenuItem(GameMode mode, bool icsMode, bool noEngine, bool assist) {
    switch (mode) {
        case ModeBeginning:
            // Server mode is tested first, so noEngine matters only without a server.
            return icsMode ? 126 : noEngine ? 111 : 109;
        case ModeMachineWhite:
            return 108;
        case ModeMachineBlack:
            return 109;
        case ModeAnalysis:
            return assist ? AnalyzeBlunderItem : 177;
        case ModeAnalyzeFile:
            return 178;
        case ModeTwoMachines:
            return 110;
        case ModeEditGame:
            return 111;
        case ModePlayFromFile:
            return LoadGameItem;
        case ModeEditPosition:
            return 106;
        case ModeTraining:
            return TrainingItem;
        case ModeIcsIdle:
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
        case ModeIcsObserving:
            return 126;
        default:
            // 0 means that no item belongs to the mode; ShowModeInMenu then checks nothing.
            return 0;
    }
}

void ApplyMenuSet(const MenuSet& set) {
    FrontEnd& fe = TheFrontEnd();
    for (const MenuChange& change : set) {
        switch (change.target) {
            case MenuItem:
                fe.SetMenuItemEnabled(change.id, change.enabled);
                break;
            case ActionMenu:
                fe.SetActionMenuEnabled(change.enabled);
                break;
            case OptionsMenuEntry:
                fe.SetOptionsMenuEntryEnabled(change.id, change.enabled);
                break;
            case ButtonBarButtons:
                fe.SetButtonBarEnabled(change.enabled);
                break;
        }
    }
}

namespace {
void ShowPauseState() {
    bool paused = controller.pauseActive;
    // Compares with the state last shown, so an unchanged pause sends nothing to the front end.
    if (paused == services.pauseShown) return;
    services.pauseShown = paused;
    TheFrontEnd().SetMenuItemChecked(116, paused);
    TheFrontEnd().SetPauseButtonCaption(paused ? "C" : "P");
}
}  // namespace

void ShowModeInMenu() {
    ShowPauseState();
    int item = ModeMenuItem(gameMode, appSettings.internetChessServerMode,
                            appSettings.noChessProgram, assistTiming);
    int previous = services.checkedModeItem;
    // The old mark goes before the new one is set. When both are the same item, the reverse order
    // would leave it unchecked.
    if (previous != 0) TheFrontEnd().SetMenuItemChecked(previous, false);
    if (item != 0) TheFrontEnd().SetMenuItemChecked(item, true);
    // Stored before StopBlunderAnalysis, so that code running from there already gets the new item
    // from CheckedModeItem.
    services.checkedModeItem = item;
    if (previous == AnalyzeBlunderItem && item != AnalyzeBlunderItem) StopBlunderAnalysis();
    // Training can be chosen only while a game is played from a file, or while training is already
    // on.
    TheFrontEnd().SetMenuItemEnabled(TrainingItem, item == LoadGameItem || item == TrainingItem);
}

int CheckedModeItem() {
    return services.checkedModeItem;
}

void SetIcsMenus() {
    ApplyMenuSet(IcsMenuSet(appSettings.zippyPlay));
}
void SetNonIcsMenus() {
    ApplyMenuSet(NonIcsMenuSet());
}
void SetNoEngineMenus() {
    ApplyMenuSet(NoEngineMenuSet());
}
void SetTrainingMenusOn() {
    ApplyMenuSet(TrainingMenuSet(true));
    HideCommentPopup();
}
void SetTrainingMenusOff() {
    ApplyMenuSet(TrainingMenuSet(false));
}
void SetEngineThinkingMenus() {
    // gameMode is read at this moment, so it must already hold the new mode; otherwise the wrong
    // item is left enabled.
    ApplyMenuSet(ThinkingMenuSet(true, gameMode));
}
void SetUserThinkingMenus() {
    // The mode has no effect here, because ThinkingMenuSet returns before looking at it.
    ApplyMenuSet(ThinkingMenuSet(false, gameMode));
}

}  // namespace pavlor

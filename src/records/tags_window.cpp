/*
 * Keeps the tag text and flags that the front end shows; ShowTags and OpenTagsEditor both go
 * through ShowTagsWindow.
 */
#include "records/tags_window.h"

#include "controller/game_record.h"
#include "settings/app_settings.h"

namespace pavlor {

TagsWindowState tagsWindow;

void ShowTagsWindow(std::string_view text, bool editable) {
    // Returning this early leaves the previous text and flags untouched.
    if (gameMode == ModePlayFromFile && !appSettings.loadOpenTag) return;
    tagsWindow.tagsText.assign(text);
    tagsWindow.tagsEditable = editable;
    tagsWindow.tagsUp = true;
}

void ShowTags(std::string_view text) {
    ShowTagsWindow(text, false);
}

void OpenTagsEditor(std::string_view text) {
    ShowTagsWindow(text, true);
}

void HideTagsWindow() {
    tagsWindow.tagsUp = false;
}

}  // namespace pavlor

// The tags window's state: the tag text offered to the user and whether it is shown. The window
// itself belongs to the desktop front end.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

struct TagsWindowState {
    std::string tagsText;
    bool tagsEditable = false;
    bool tagsUp = false;
};
extern TagsWindowState tagsWindow;

void ShowTagsWindow(std::string_view text, bool editable);
void ShowTags(std::string_view text);
void OpenTagsEditor(std::string_view text);
void HideTagsWindow();

}  // namespace pavlor

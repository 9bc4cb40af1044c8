// Placement arithmetic shared by the front ends' windows and dialogs.
#pragma once

#include <vector>

#include "frontend/services.h"

namespace pavlor {

struct ChildWindow {
    int id;
    WindowRect rect;
};

// The children's new rectangles after the dialog went from the old size to the new: the main
// control grows with the dialog, every other child moves by half the width change and the whole
// height change. Unchanged size: the children as they are.
std::vector<ChildWindow> ResizeDialogControls(const std::vector<ChildWindow>& children,
                                              int mainControlId, int oldWidth, int oldHeight,
                                              int newWidth, int newHeight);
// The same, moving the children through the front end in one batch.
void ApplyDialogResize(const std::vector<ChildWindow>& children, int mainControlId, int oldWidth,
                       int oldHeight, int newWidth, int newHeight);

}  // namespace pavlor

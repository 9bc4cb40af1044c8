/*
 * Works out where windows and dialog controls go. Window positions are checked against the screen
 * size, which is asked from the front end on each call. Resizing is split in two: one function
 * computes the new rectangles on a copy of the children, the other hands them to the front end.
 */
#include "frontend/window_placement.h"

#include <algorithm>

namespace pavlor {

namespace {
constexpr int ScreenMargin = 32;

WindowRect Shifted(WindowRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Returns a shift, not a position. The far edge is tested first and alone: -100 to 1100 with limit
// 1000 gives -100, which leaves the near edge at -200 for the caller to correct.
int PushInside(int low, int high, int limit) {
    if (high > limit) return limit - high;
    if (low < 0) return -low;
    return 0;
}
}  // namespace

void KeepOnScreen(int& x, int& y) {
    int width = 0, height = 0;
    TheFrontEnd().ScreenSize(width, height);
    // On a screen 1000 wide, 968 stays and 969 becomes 0. Negative positions are left as they are.
    if (x > width - ScreenMargin) x = 0;
    if (y > height - ScreenMargin) y = 0;
}

WindowRect CenterOverOwner(const WindowRect& window, const WindowRect& owner) {
    int screenWidth = 0, screenHeight = 0;
    TheFrontEnd().ScreenSize(screenWidth, screenHeight);
    int left = owner.left + (owner.Width() - window.Width()) / 2;
    int top = owner.top + (owner.Height() - window.Height()) / 2;
    WindowRect moved = Shifted(window, left - window.left, top - window.top);
    // Pushing the far edge in first keeps the near edge visible when the window is too big.
    moved = Shifted(moved, PushInside(moved.left, moved.right, screenWidth), 0);
    moved = Shifted(moved, 0, PushInside(moved.top, moved.bottom, screenHeight));
    // A window larger than the screen can still have a negative near edge here: -200 is shifted by
    // 200 to 0, and the overhang falls on the far side.
    moved = Shifted(moved, std::max(0, -moved.left), std::max(0, -moved.top));
    return moved;
}

std::vector<ChildWindow> ResizeDialogControls(const std::vector<ChildWindow>& children,
                                              int mainControlId, int oldWidth, int oldHeight,
                                              int newWidth, int newHeight) {
    if (oldWidth == newWidth && oldHeight == newHeight) return children;
    int dw = newWidth - oldWidth, dh = newHeight - oldHeight;
    std::vector<ChildWindow> moved = children;
    for (ChildWindow& child : moved) {
        WindowRect& r = child.rect;
        if (child.id == mainControlId) {
            r.right += dw;
            // The dialog may lose more height than the control has, so the bottom stops at the
            // top.
            r.bottom = std::max(r.top, r.bottom + dh);
        } else {
            r = Shifted(r, dw / 2, dh);
        }
    }
    return moved;
}

void ApplyDialogResize(const std::vector<ChildWindow>& children, int mainControlId, int oldWidth,
                       int oldHeight, int newWidth, int newHeight) {
    if (oldWidth == newWidth && oldHeight == newHeight) return;
    for (const ChildWindow& child :
         ResizeDialogControls(children, mainControlId, oldWidth, oldHeight, newWidth, newHeight))
        TheFrontEnd().MoveWindow(child.id, child.rect);
}

}  // namespace pavlor

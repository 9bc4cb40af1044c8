/*
 * Prepares text for the interaction pane without touching the pane: callers pass in text or
 * lengths and act on what comes back. Only the output conversion keeps state between calls, a
 * held-back line end, so one object must see a pane's output in order.
 */
#include "ics/interaction.h"

#include <algorithm>

#include "frontend/services.h"

namespace pavlor {

std::string IcsOutputConversion::Convert(std::string_view text, int& bells) {
    bells = 0;
    std::string out;
    // A refused call leaves a held-back line end waiting.
    if (text.empty() || text.size() > static_cast<size_t>(IcsOutputCallLimit)) return out;
    if (newlinePending) out += lineEnd;
    newlinePending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\a') {
            ++bells;
        } else if (c != '\n') {
            out += c;
        } else if (i + 1 < text.size() && text[i + 1] != '\0') {
            out += lineEnd;
        } else {
            newlinePending = true;
        }
    }
    return out;
}

PaneTrim TrimIcsPane(int length, int addedLength, int selectionStart, int selectionEnd) {
    PaneTrim trim{0, selectionStart, selectionEnd, length};
    if (length + addedLength <= IcsPaneLimit) return trim;
    // At length 99990 with 20 more to come, 1000 characters go, leaving 98990, so the next small
    // outputs need no trim. A selection starting at 500 is clamped to 0.
    trim.removed = std::max(addedLength, IcsPaneTrimMinimum);
    trim.selectionStart = std::max(0, selectionStart - trim.removed);
    trim.selectionEnd = std::max(0, selectionEnd - trim.removed);
    trim.length = std::max(0, length - trim.removed);
    return trim;
}

EnteredLine EnterIcsInputLine(std::string_view typed) {
    std::string line(typed.substr(0, IcsInputLineLimit));
    bool hidden = TypedTextHidden();
    EnteredLine entered{line + "\n", hidden ? "\n" : line + "\n", !hidden};
    return entered;
}

}  // namespace pavlor

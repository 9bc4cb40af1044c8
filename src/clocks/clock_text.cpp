// What a clock shows, and when that changes.
#include <cstdio>

#include "clocks/clocks.h"

namespace pavlor {

// Milliseconds until the shown text is due to change: 2300 gives 300, and 2000 a full 1000. Below
// zero the remainder is negative, so -300 gives 700, which ends at -1000.
long NextTickDelay(long ms) {
    long unit = ms > 0 && ms <= 1000 ? 100 : 1000;
    long r = ms % unit;
    return r > 0 ? r : unit + r;
}

namespace {
// Whole seconds rounded up, as a clock shows them.
long SecondsShown(long ms) {
    long s = ms + 999;
    // Division truncates toward zero, so a negative sum is rounded down by hand: -1500 gives -1.
    return s >= 0 ? s / 1000 : -((-s + 999) / 1000);
}
}  // namespace

std::string ClockText(long ms) {
    char text[64];
    // Tenths round up, so 850 shows 0.9; from 901 the whole-second form shows 0:01.
    if (ms > 0 && ms <= 900) {
        std::snprintf(text, sizeof text, " 0.%1ld ", (ms + 99) / 100);
        return text;
    }
    long s = SecondsShown(ms);
    const char* sign = s < 0 ? "-" : "";
    if (s < 0) s = -s;
    long days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60, seconds = s % 60;
    if (days > 0)
        std::snprintf(text, sizeof text, " %s%ld:%02ld:%02ld:%02ld ", sign, days, hours, minutes,
                      seconds);
    else if (hours > 0)
        std::snprintf(text, sizeof text, " %s%ld:%02ld:%02ld ", sign, hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, " %s%2ld:%02ld ", sign, minutes, seconds);
    return text;
}

}  // namespace pavlor
